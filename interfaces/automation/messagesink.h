// Message box sink: platform stand-in (layer: platform stand-in). Where a
// library would show a modal message box with an OK button, it hands the
// text to a sink that its host installs. Header only.
#pragma once

#include <functional>
#include <string>

namespace automation {

using MessageSink = std::function<void(const std::string& text)>;

}  // namespace automation
