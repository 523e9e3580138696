// ebin_lowword.h - the low 16 bits of an operand proxy's value, where the
// compile helper, the encoders and the list inserter's builders keep a
// reference number or a constant of one word of the block file.
// Layer: library (logic_compiler), base/.
#pragma once

#include <cstdint>

#include "base/ebin_compilehelper.h"

namespace logic_compiler::lowword {

// The value's low 16 bits as the signed word the file holds.
inline std::int16_t Low16(const _OperandProxy* op) {
  return static_cast<std::int16_t>(op->value & 0xFFFF);
}

// Replaces the value's low 16 bits by v's, keeping the high ones.
inline void SetLow16(_OperandProxy* op, int v) {
  op->value = static_cast<std::int32_t>((static_cast<std::uint32_t>(op->value) & 0xFFFF0000u) |
                                        (static_cast<std::uint32_t>(v) & 0xFFFFu));
}

}  // namespace logic_compiler::lowword
