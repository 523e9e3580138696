// ebin_accumregions.h - the units an IL block's accumulator regions take and
// the units an operand covers, measured one way for the list compiler (which
// refuses a block's operand in a region) and the list inserter (which takes
// a file holding one as damaged: no compile wrote it). Both measures are the
// operand contract's (ReachOf, IntegerRegionUnits).
// Layer: library (logic_compiler), base/.
#pragma once

#include <cstdint>

#include "base/ebin_addresstables.h"
#include "base/ebin_operandcontract.h"
#include "base/ebin_proxy.h"

namespace logic_compiler::accum {

// A run of units (bits of a bit area, registers of a register area) of one
// area, first to last.
using Units = logic_compiler::UnitRange;

inline bool IsBitArea(MoxMemoryRangeEnum area) {
  return logic_compiler::address::HasBitBase(area);
}

// The units an operand covers, as its code addresses them.
inline Units OperandUnits(const _OperandProxy& op) { return logic_compiler::ReachOf(op); }

// The boolean region: ENO at its start (withEno), then a bit for each
// nesting level and the one above the deepest (the XOR and NOT sequences
// take it).
inline Units BooleanRegion(MoxMemoryRangeEnum area, std::int64_t start, std::int64_t nesting,
                           bool withEno) {
  return {area, withEno ? start : start + 1, start + nesting + 1};
}

// The integer region: a word for each level from 0 to the nesting and the
// high word of a 32-bit value at the deepest (in a bit area, 16 bits a word).
inline Units IntegerRegion(MoxMemoryRangeEnum area, std::int64_t start, int nesting) {
  return logic_compiler::IntegerRegionUnits(area, start, nesting);
}

}  // namespace logic_compiler::accum
