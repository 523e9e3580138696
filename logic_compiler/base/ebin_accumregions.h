// ebin_accumregions.h - the units an IL block's accumulator regions take and
// the units an operand covers, measured one way for the list compiler (which
// refuses a block's operand in a region) and the list inserter (which takes
// a file holding one as damaged: no compile wrote it).
// Layer: library (logic_compiler), base/.
#pragma once

#include <cstdint>

#include "base/ebin_addresstables.h"
#include "base/ebin_proxy.h"

namespace logic_compiler::accum {

// A run of units (bits of a bit area, registers of a register area) of one
// area, first to last.
struct Units {
  MoxMemoryRangeEnum area = MOX_NONE;
  std::uint32_t first = 0, last = 0;
  bool Meets(const Units& other) const {
    return area != MOX_NONE && area == other.area && first <= other.last && other.first <= last;
  }
};

inline bool IsBitArea(MoxMemoryRangeEnum area) {
  return logic_compiler::address::HasBitBase(area);
}

// The units an operand covers: a bit string of its size (at least one), a
// word of a bit area as its bits, a register area by whole registers.
inline Units OperandUnits(const _OperandProxy& op) {
  Units u;
  if (op.area == MOX_CONST || op.area == MOX_WIRE || op.area == MOX_NONE ||
      op.area == MOX_MISSING)
    return u;
  u.area = static_cast<MoxMemoryRangeEnum>(op.area);
  u.first = op.value & 0xFFFF;
  const std::uint32_t size = op.size & 0xFFFF;
  if (IsBitArea(u.area))
    u.last = op.kind == PROXY_OP_BOOL ? u.first + (size ? size : 1) - 1
                                      : u.first + 8 * (size ? size : 2) - 1;
  else
    u.last = u.first + ((size < 2 ? 2 : size) + 1) / 2 - 1;
  return u;
}

// The boolean region: ENO at its start (withEno), then a bit for each
// nesting level and the one above the deepest (the XOR and NOT sequences
// take it).
inline Units BooleanRegion(MoxMemoryRangeEnum area, std::uint32_t start, std::uint32_t nesting,
                           bool withEno) {
  return {area, withEno ? start : start + 1, start + nesting + 1};
}

// The integer region: a word for each nesting level (in a bit area, the
// last level's 16 bits).
inline Units IntegerRegion(MoxMemoryRangeEnum area, std::uint32_t start,
                           std::uint32_t nesting) {
  return {area, start, start + nesting - 1 + (IsBitArea(area) ? 15u : 0u)};
}

}  // namespace logic_compiler::accum
