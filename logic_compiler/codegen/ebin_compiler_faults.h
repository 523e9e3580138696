// ebin_compiler_faults.h - why an encoder of the older family cannot go on:
// the states no input should bring about that EBin_Compiler and
// EBin2_Compiler meet, named once for the three files of the unit.
// Layer: library (logic_compiler), codegen/: internal.
#pragma once

#include "base/ebin_errorreporter.h"

namespace logic_compiler::encoder_faults {

// Binding and the objects the encoder works with.
inline constexpr Fault kNoHelper{"the encoder has no compile helper"};
// Separate from kNoHelper because a helper can exist and still not be ready: constructing it and
// calling Initialize are two steps, as the list inserter's constructor shows.
inline constexpr Fault kHelperNotInitialised{"the compile helper is not initialised"};
inline constexpr Fault kNoLogicFile{"no logic file is attached"};
inline constexpr Fault kNoReporter{"the encoder has no error reporter"};
inline constexpr Fault kNoWriter{"the logic file's writer is not open"};
inline constexpr Fault kWriteFailed{"the logic file could not be written"};

// The instruction and its operands.
inline constexpr Fault kNoProxy{"no instruction proxy"};
inline constexpr Fault kNoOperand{"an operand proxy is missing"};
inline constexpr Fault kNoDefinition{"the proxy has no instruction definition"};
inline constexpr Fault kNoBinaryCode{"the instruction has no binary code"};
inline constexpr Fault kNoFunctionGroup{"the instruction's function group is not known"};
inline constexpr Fault kOtherGenerationCode{"the instruction's code is of the other generation"};
inline constexpr Fault kNoEncodingForId{"the instruction has no encoding of this form"};
inline constexpr Fault kWrongOperands{"the operands do not fit the instruction's form"};
inline constexpr Fault kNotAConstant{"an operand that must be a constant is not one"};
inline constexpr Fault kTimerWithoutType{"the timer or counter has no timer type"};
inline constexpr Fault kAddressNotEncoded{"the operand's address cannot be encoded"};
// Cutting a value down to its field would silently give another one: in an 8-bit field, address
// 256 would become 0.
inline constexpr Fault kAddressTooWide{"the address does not fit its field of the code"};
inline constexpr Fault kConstantTooWide{"the constant does not fit its field of the code"};
inline constexpr Fault kOperandRefused{"an operand was refused"};
inline constexpr Fault kOperandNotEncoded{"an operand was not encoded"};
inline constexpr Fault kInstructionNotEncoded{"the instruction was not encoded"};
inline constexpr Fault kLabelNotKept{"the label's position was not kept"};
// A forward jump comes before its label, so its distance is unknown when it is met; resolving it
// later takes both this position and the label's.
inline constexpr Fault kJumpNotKept{"the jump's position was not kept"};
inline constexpr Fault kJumpNotCounted{"the jump or MCR was not counted"};
inline constexpr Fault kNoCodeBeforeOperand{"an operand is written before its instruction's code"};
inline constexpr Fault kNoExtensionRecord{"no extension record of this number in this generation"};
inline constexpr Fault kJumpNotThroughLabel{
    "a jump of this code is not read back through its label"};

// The block file and its rung map.
inline constexpr Fault kMagicNotFourCharacters{"the magic is not four characters"};
inline constexpr Fault kUnknownLanguage{"the block language is none of LD, IL and external C"};
inline constexpr Fault kPlcTypeNotAttached{"no PLC type is attached"};
// The lock record holds three password bytes, which GetLockStatus reads directly after the status
// byte.
inline constexpr Fault kNoPassword{"the compile helper has no password bytes"};
inline constexpr Fault kPreambleNotWritten{"the preamble was not written"};
inline constexpr Fault kNoRungMapWriter{"no rung-map writer"};
inline constexpr Fault kRungMapNotWritten{"the rung map could not be written"};
// GetLockStatus finds the lock fields relative to the software header: status at +30, password at
// +31, time stamp at +60. With a header at 100, the status is byte 130.
inline constexpr Fault kNoHeaderPosition{"the block header has no position"};
inline constexpr Fault kFixupFailed{"the jump and label fix-up failed"};
// Reading has a limit too: SetUpInputMemFile refuses a file above kMaxBlockFileSize before loading
// it.
inline constexpr Fault kBlockTooLarge{"the block is larger than its limit"};
inline constexpr Fault kNoCompanyField{"the compile helper has no three-character company field"};
inline constexpr Fault kNoHighestReferences{"the compile helper has no highest-reference table"};
// The checksums are a byte and a word; GetCheckSums takes both being zero to mean none were read.
inline constexpr Fault kChecksumRange{"the checksum range lies outside the logic file"};

}  // namespace logic_compiler::encoder_faults
