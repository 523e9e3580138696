// The largest inputs of the newer family's described-block road: a
// description or IL text, and a C image. A caller that reads the files
// itself measures them by these before it reads them.
// Layer: library (logic_compiler), text/, beside the readers that take them.
#pragma once

#include <cstddef>

inline constexpr std::size_t kVeskMaxTextBytes = 1u << 20;    // a description is a few lines
inline constexpr std::size_t kVeskMaxImageBytes = 16u << 20;  // ten times the package limit and more
