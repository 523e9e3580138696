// logic_compiler (library): the reasons of EBin_DecompileMatrixInserter's
// internal failures, named once for its sources
// (ebin_decompilematrixinserter*.cpp), and its internal-error procedure.
#pragma once

#include "base/ebin_errorreporter.h"
#include "matrix/ebin_decompilematrixinserter.h"

namespace logic_compiler::matrix_inserter {

// The inserter's own members and arguments.
constexpr Fault kNoBlock{"no block is given"};
constexpr Fault kNoArgument{"a required argument is null"};
constexpr Fault kNoMemory{"no memory for the inserter's members"};
// Covers more than the matrix, helper and variable expert: the operand steps also give it when the
// block document or the control text indexer is null.
constexpr Fault kNotInitialized{"the inserter is not initialised"};
constexpr Fault kNoBlockIndexer{"the inserter has no block indexer"};
constexpr Fault kInstructionsNotCached{"the instruction cache cannot be filled"};
constexpr Fault kNoFillProxy{"the fill proxy is not made"};
constexpr Fault kNoLog{"the insert log cannot be made"};
constexpr Fault kLogNotWritten{"the insert log cannot be written"};
// Placements.
constexpr Fault kNoProxy{"no proxy is given"};
// Given for id 0, after a message box has been shown; an id that is merely unknown gets the next
// reason instead.
constexpr Fault kNoInstruction{"the placement names no instruction"};
constexpr Fault kUnknownId{"the instruction set does not know the id"};
constexpr Fault kNoDefinition{"the proxy has no instruction definition"};
constexpr Fault kSlotOutsideRecords{"the operand slot is outside the proxy's records"};
constexpr Fault kBadRowCount{"the row-count placement is malformed"};
// Rungs, rows and cells.
constexpr Fault kRungOutOfRange{"the rung number is outside the rung table"};
constexpr Fault kRungNotStarted{"the rung has no start row"};
constexpr Fault kRungAlreadyStarted{"the rung has been started before its row count"};
constexpr Fault kRungsOutOfOrder{"the rungs start out of order"};
constexpr Fault kRowCountOutOfRange{"the rung's row count does not fit the matrix"};
constexpr Fault kRowsNotSet{"the rung's row count cannot be set"};
// Used for logical and physical rows alike, so the reason alone does not tell which of the two
// could not grow.
constexpr Fault kRowsNotInserted{"the matrix cannot grow its rows"};
// Rows are valid from 0 and columns from 1, so a placement in column 0 ends here.
constexpr Fault kCellOutsideMatrix{"the cell lies outside the matrix"};
// Elements.
constexpr Fault kNoElementToWire{"no element that takes wires stands in the cell"};
constexpr Fault kWireNotSet{"the element's wire cannot be set"};
constexpr Fault kRailElementOffRail{"a rail element stands away from the rail"};
// Follows a more specific reason, because the wire or operand step has already failed with its
// own. Look at the earlier one for the cause.
constexpr Fault kElementNotFilled{"the element's wires or operand cannot be set"};
constexpr Fault kElementTakesNoVariable{"the element takes no variable"};
constexpr Fault kNoOperand{"the placement has no operand for the element"};
// One reason for several causes: a wrong element type, a null proxy, an id other than kIdCall, or
// an operand 0 that is not an integer constant.
constexpr Fault kNotACall{"the placement is not a call with a block number"};
constexpr Fault kNotAControl{"the placement is not a control with a text number"};
// The number is used as an array index, so it is refused before the tables are touched. Zero is
// valid.
constexpr Fault kNegativeNumber{"the block or text number is negative"};
constexpr Fault kNoSubroutineTable{"the block has no subroutine table"};
// Either block content 2 is not an EControlTextContent, or one of the two tables for the control's
// kind is null.
constexpr Fault kNoControlTexts{"the block has no control texts"};
// Boxes and their operands.
constexpr Fault kBoxDoesNotFit{"the box does not fit the matrix"};
constexpr Fault kCallOperandsDoNotPair{"the call's inputs and outputs do not pair"};
constexpr Fault kHeadNotMade{"the box head cannot be made"};
constexpr Fault kHeadNotPlaced{"the box head cannot be placed"};
constexpr Fault kNoBoxBody{"no box body stands beside the operand"};
constexpr Fault kOperandHasNoArea{"the operand has no area"};
constexpr Fault kOutputAtInput{"an output operand stands at an input"};
constexpr Fault kInputAtOutput{"an input operand stands at an output"};
constexpr Fault kOutputNamesNoPlace{"the output operand names no place"};
constexpr Fault kInstanceNamesNoPlace{"the instance operand names no place"};
constexpr Fault kConstantNotPlaced{"the constant cannot be placed"};
constexpr Fault kOperandOutsideBox{"the box has no such operand"};
constexpr Fault kBadDataInitRecord{"the data-initialisation record is missing or of another kind"};
constexpr Fault kParamRecordOutOfRange{"the parameter record is outside the call's records"};
constexpr Fault kUnknownParamType{"the parameter's type code names no data type"};
// The harness text.
constexpr Fault kTextTooLarge{"the harness text is larger than the reader takes"};
constexpr Fault kElementNotPlaced{"the element cannot be placed"};

// The inserter's internal-error procedure for why; the failure value 0.
inline int Fail(EBin_ErrorReporter* reporter, Fault why, int line = __builtin_LINE()) {
  // The returned 0 lets callers report and leave in a single return statement. The default
  // argument is evaluated where Fail is called, so the line passed on is the caller's; a wrapper
  // around Fail would have to hand its own caller's line through.
  return InternalError(reporter, 0, why, kUnitMatrixInserter, line);
}

}  // namespace logic_compiler::matrix_inserter
