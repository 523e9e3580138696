// ebin_compilelistwalker_faults.h - why the list walker and its LD-to-IL
// conversion stop with an internal error: one reason for each state a walk
// should never meet, shared by every file of the two units.
// `return InternalError(kNoProxy);` names the walker's unit,
// `return ConversionError(kPositionLists);` the conversion's.
// Layer: library (logic_compiler).
#pragma once

#include "base/ebin_errorreporter.h"

namespace logic_compiler::list_faults {

// ---- the walker's parts ----------------------------------------------------------
inline constexpr Fault kNoDocuments{"the walker was made without its documents"};
inline constexpr Fault kNotSetUp{"the walker's documents, helper, encoder or files are not made"};
inline constexpr Fault kProxyLeftOpen{"an instruction proxy outlived the walker"};
inline constexpr Fault kNoProxy{"no instruction proxy with its definition is open"};
inline constexpr Fault kNoInstruction{"no current instruction with its definition"};
inline constexpr Fault kNoSlot{"an operand slot is missing"};
inline constexpr Fault kChecksumsNotMade{"the checksums are not computed"};

// ---- the block and its list ------------------------------------------------------
inline constexpr Fault kBlockProperty{"the block lacks a property it must have"};
inline constexpr Fault kLanguageNotKnown{"the block's language is not one the walker compiles"};
inline constexpr Fault kNoFileName{"the block file has no name"};
inline constexpr Fault kNoItem{"the block's list has no item where one must be"};
inline constexpr Fault kItemNotTaken{"the list holds an item the walk does not take"};
inline constexpr Fault kRungNotInList{"the rung is not in the block's list"};
inline constexpr Fault kRungMapDamaged{"the rung map does not match the block file"};
inline constexpr Fault kException{"the compile stopped on an exception"};
inline constexpr Fault kNotExternalC{"the block is not an external C block"};
inline constexpr Fault kImageEmpty{"the external image is empty"};
inline constexpr Fault kImageHeader{"the external image's header does not describe it"};
inline constexpr Fault kImageCut{"the external image is shorter than its header says"};

// ---- instructions and operands ---------------------------------------------------
inline constexpr Fault kIdNotInSet{"the instruction set has no definition for the id"};
inline constexpr Fault kIdNotHandled{"the builder does not know the instruction or its form"};
inline constexpr Fault kTypeNotHandled{"the builder does not take the instruction's data type"};
inline constexpr Fault kHintNotKnown{"a hint the walker does not know"};
inline constexpr Fault kNotIlCompile{"an IL form outside an IL compile"};
inline constexpr Fault kOperandNotFilled{"an operand could not be filled in from the instruction"};
inline constexpr Fault kNoContractSlot{"the operand contract has no slot for the operand"};
inline constexpr Fault kContractWithoutNumber{"a contract refusal has no message number"};
inline constexpr Fault kSplitWithoutArea{"a DINT or REAL operand to split has no area"};
inline constexpr Fault kNoLabelLeft{"no label number is left for the block"};

// ---- accumulators ----------------------------------------------------------------
inline constexpr Fault kNoAccumulator{"the accumulator regions are not declared"};
inline constexpr Fault kNoIntegerLoaded{"no integer is loaded in the accumulator"};
inline constexpr Fault kNoOuterNesting{"no enclosing integer nesting is open"};

// ---- what a step met ---------------------------------------------------------------
// A step of the build (one of the walker's own) failed: it has reported
// why, as a numbered error or an internal error of its own.
inline constexpr Fault kStepFailed{"a step of the build failed"};
// Refused with the numbered error just reported.
inline constexpr Fault kRefused{"refused with a numbered error"};
inline constexpr Fault kEncoderFailed{"the encoder did not write the code"};
inline constexpr Fault kHelperRefused{"the compile helper refused a setting"};
inline constexpr Fault kFileFailed{"a block file or rung map could not be read or written"};

// ---- the LD-to-IL conversion -----------------------------------------------------
inline constexpr Fault kNoTempRegion{"the conversion's temporaries have no region"};
inline constexpr Fault kTempNotTaken{"a conversion temporary is freed that was not taken"};
inline constexpr Fault kPositionLists{"the conversion's position lists do not pair"};
inline constexpr Fault kMarkerNotKnown{"a conversion marker the second pass does not know"};

}  // namespace logic_compiler::list_faults
