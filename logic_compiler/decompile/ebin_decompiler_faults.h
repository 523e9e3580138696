// ebin_decompiler_faults.h - why a decoder of the older family cannot go
// on: the states no input should bring about that EBin_DeCompiler and
// EBin2_DeCompiler meet (what a damaged file brings about is error 8271,
// base/ebin_blockfile_damage.h), named once for both files.
// Layer: library (logic_compiler), decompile/: internal.
#pragma once

#include "base/ebin_errorreporter.h"

namespace logic_compiler::decoder_faults {

inline constexpr Fault kNoHelper{"the decoder has no compile helper"};
inline constexpr Fault kHelperNotInitialised{"the compile helper is not initialised"};
inline constexpr Fault kAlreadyBound{"the decoder is bound to an input already"};
inline constexpr Fault kNoInput{"no input to decode"};
inline constexpr Fault kNotBound{"the decoder is not bound to an input"};
inline constexpr Fault kInputNotPositioned{"the input cannot be measured or positioned"};
inline constexpr Fault kPositionUnknown{"the read position cannot be taken"};
inline constexpr Fault kPositionOutsideInput{"the read position lies outside the input"};
inline constexpr Fault kReadFailed{"a read of bytes the input holds failed"};
inline constexpr Fault kNoTimerCodes{"the timer and counter codes are not in the instruction set"};
inline constexpr Fault kNoProxy{"no instruction proxy"};
inline constexpr Fault kNoOperand{"an operand proxy is missing"};
inline constexpr Fault kNoDefinitionForId{"the instruction set has no definition for the id"};
inline constexpr Fault kNoBitInstruction{"no bit instruction has this code"};

}  // namespace logic_compiler::decoder_faults
