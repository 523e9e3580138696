// The largest inputs the newer family's commands take (VeskCommand,
// VeskCommandOnInputs): a description or IL text, and a C image. A caller
// that reads the files itself measures them by these before it reads them.
// Layer: host (logic_compiler/host), beside the description road that reads them.
#pragma once

#include <cstddef>

inline constexpr std::size_t kVeskMaxTextBytes = 1u << 20;    // a description is a few lines
inline constexpr std::size_t kVeskMaxImageBytes = 16u << 20;  // ten times the package limit and more
