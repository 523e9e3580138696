// evesk_hostmodel.h - the host's block model as the newer family reads it:
// the block types, the parameter types of a block's header, the memory
// areas that count bits, and how deep one operand may nest in another.
// The compiler object (vesk/evesk_compiler.h) and the text readers
// (text/) name them from here.
// Layer: library (logic_compiler), vesktypes/.
#pragma once

#include <cstdint>

#include "sorn/sorn_types.h"

// Block types of EBasicProp::GetBlockType as the newer family sees them.
enum blockType : int {
  VESK_BLOCK_LADDER = 1,
  VESK_BLOCK_EXTERNAL_C = 3,
  VESK_BLOCK_TYPE_8 = 8,
  VESK_BLOCK_TYPE_9 = 9,
};

// Parameter types of the host's block model (EBlockParmType's input and
// output types), which the table's types are converted from.
enum HostParameterType : std::uint8_t {
  HOST_PARAM_NONE = 0,  // no parameter on that side (a power flow)
  HOST_PARAM_BOOL = 1,
  HOST_PARAM_WORD = 2,
  HOST_PARAM_TYPE_3 = 3,  // taken as a WORD
  HOST_PARAM_BYTE = 4,
  HOST_PARAM_DINT = 5,
  HOST_PARAM_DWORD = 6,
  HOST_PARAM_INT = 7,
  HOST_PARAM_REAL = 8,
  HOST_PARAM_UINT = 9,
  HOST_PARAM_STRUCTURE = 10,  // a structure or function-block type, by name
  HOST_PARAM_LREAL = 11,
  HOST_PARAM_ENUMERATION = 12,  // an enumeration, by its GUID
  HOST_PARAM_TYPE_COUNT = 13,
};

namespace logic_compiler::vesk {

// Operands compiled inside one another: a declaration chain deeper than
// this is refused as too complex. Each level writes a group of at least
// seven bytes into the 257-byte staging buffer, whose overflow refuses a
// chain long before this bound (which only limits the recursion).
inline constexpr int kMaxOperandNesting = 40;

// Every operand asks: the word areas (and no area, 0) are not bit memory.
inline bool IsBitMemoryArea(MoxMemoryRangeEnum area) {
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

}  // namespace logic_compiler::vesk
