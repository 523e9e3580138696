// logic_compiler (library): the reasons of EBin_Compile_Helper's internal
// failures, named once for the helper's sources (ebin_compilehelper*.cpp),
// and the helper's internal-error procedure.
#pragma once

#include "base/ebin_errorreporter.h"

namespace logic_compiler::compile_helper {

// Arguments and the helper's own tables.
constexpr Fault kNoArgument{"a required argument is null"};
// Raised where m_pReporter is null, so the Fail call that carries it passes on a null reporter.
constexpr Fault kNotInitialized{"the helper is not initialised"};
// Checked before the definition cache, so even a cached id needs the instruction set.
constexpr Fault kNoInstructionSet{"the helper has no instruction set"};
// Instructions and proxies.
constexpr Fault kUnknownId{"the instruction set does not know the id"};
constexpr Fault kUnknownBinaryCode{"the instruction set knows no instruction of the code"};
// CreateInstructionProxy takes only a null pointer, since overwriting another would lose the old
// record and its operands. DestroyInstructionProxy sets the pointer back to null.
constexpr Fault kProxyExists{"the proxy is already made"};
constexpr Fault kNoProxy{"no proxy is given"};
constexpr Fault kNoDefinition{"the proxy has no instruction definition"};
constexpr Fault kNoOperand{"no operand is given"};
// The listing accepts counts from 0 up to and including kMaxProxyOperands.
constexpr Fault kOperandCountOutsideRecords{"the operand count is outside the proxy's records"};
constexpr Fault kTypeHasNoKind{"the data type has no operand kind for the operand"};
constexpr Fault kBadFunctionGroup{"the function group is outside the group table"};
constexpr Fault kNoFunctionGroups{"the block's function groups are empty"};
constexpr Fault kNotANestedHint{"the proxy is not a nested-block hint"};
// Highest references, checksums and the company field.
constexpr Fault kNoHighestReferences{"the highest-reference table is not made"};
constexpr Fault kNoHighestSlot{"the reference has no highest-reference slot"};
constexpr Fault kHighestReferenceNotKept{"the operand's highest reference is not kept"};
constexpr Fault kChecksumsNotComputed{"the checksums are not computed"};
constexpr Fault kCompanyFieldNotThreeLetters{"the company field is not three letters"};
// Addresses.
constexpr Fault kOperandRefused{"the operand is refused"};
constexpr Fault kNoReference{"the operand has no reference"};
constexpr Fault kAreaHasNoBits{"the operand's area has no bit addresses"};
constexpr Fault kOutsideAddressSpace{"the reference lies outside the address space"};
constexpr Fault kAddressNamesNoReference{"the address names no reference of an area"};
constexpr Fault kAddressNotConverted{"the word address cannot be read back as a bit"};
constexpr Fault kNotAFunctionCode{"the byte does not begin a function code"};
// The file.
constexpr Fault kFileEndsEarly{"the file ends before the data"};
// Jumps were recorded but SaveLabelPositionInPdt never succeeded; without jumps the fix-up returns
// before this check.
constexpr Fault kNoLabelTable{"the label table is not made"};
// The pass of either generation raises this when the jump tables or the label table are missing.
constexpr Fault kNoJumpTables{"the jump tables are not made"};
// Position 0 means not placed: recording label 5 first makes six entries, and 0 to 4 stay zero
// until recorded. A number past the table counts the same.
constexpr Fault kLabelNotPlaced{"a jump's label was never placed"};
// Covers a failed seek as well as a failed write; jumps fixed earlier in the pass keep their new
// targets.
constexpr Fault kJumpTargetNotWritten{"the jump's target cannot be written"};

// The helper's internal-error procedure for why; the failure value 0.
inline int Fail(EBin_ErrorReporter* reporter, Fault why, int line = __builtin_LINE()) {
  // As a default argument, __builtin_LINE() gives the line of the call to Fail, so call it right
  // where the fault is found; a wrapper would report its own line each time.
  return InternalError(reporter, 0, why, kUnitCompileHelper, line);
}

}  // namespace logic_compiler::compile_helper
