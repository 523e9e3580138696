// script_compiler (library), base layer: the source position every layer of
// the compiler stores with its tokens, symbols and diagnostics.
// Includes nothing of the compiler.
#pragma once

#include <cstdint>

namespace pvrc {

// A position in the sources of one compile: index into the file-name table
// (SourceFiles), column counted from 0, line counted from 1. The line is the
// true one however long the source: diagnostics name it; only the debug
// section's 16-bit line field stops at 65535.
struct SourcePos {
  uint16_t file = 0;
  uint16_t column = 0;
  uint32_t line = 0;
};

}  // namespace pvrc
