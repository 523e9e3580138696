// Automation Variant holding text: platform stand-in (layer: platform
// stand-in). Only the two states the compilers use: Empty (never set) and a
// String, so that Empty and "" stay apart. Header only.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace automation {

class Variant {
 public:
  Variant() = default;  // Empty
  Variant(std::string text) : text_(std::move(text)) {}  // NOLINT: a String
  Variant(const char* text) : text_(std::string(text)) {}  // NOLINT

  bool IsEmpty() const noexcept { return !text_.has_value(); }
  // The text; "" while Empty, as the automation runtime converts Empty.
  const std::string& AsString() const noexcept {
    static const std::string kEmpty;
    return text_ ? *text_ : kEmpty;
  }
  void Clear() noexcept { text_.reset(); }
  // Hands the text over ("" while Empty) and leaves the Variant Empty.
  std::string Release() noexcept {
    std::string text = text_ ? std::move(*text_) : std::string();
    text_.reset();
    return text;
  }

  bool operator==(const Variant&) const = default;

 private:
  std::optional<std::string> text_;
};

}  // namespace automation
