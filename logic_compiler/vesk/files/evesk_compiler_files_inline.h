// Inline members of EVesk_Compiler that belong with the block-file writer
// (included at the end of evesk_compiler.h).
#pragma once

#include <cstdint>

// Every operand asks: the word areas (and no area, 0) are not bit memory.
inline bool EVesk_Compiler::isBitMemory(MoxMemoryRangeEnum area) {
  switch (static_cast<std::uint32_t>(area)) {
    case 0:
    case 0x4:
    case 0x8:
    case 0x20:
    case 0x2000:
    case 0x400000:
    case 0x800000:
    case 0x1000000:
    case 0x8000000:
    case 0x80000000u:
      return false;
    default:
      return true;
  }
}
