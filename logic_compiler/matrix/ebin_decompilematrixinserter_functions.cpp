// logic_compiler (library): EBin_DecompileMatrixInserter: function boxes
// (with length constant, data-initialisation buffer and instance),
// parameterised subroutine calls, and their data input and output cells.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "base/ebin_ids.h"
#include "base/ebin_language.h"
#include "data/ladder.h"
#include "data/vardecexpert.h"
#include "matrix/ebin_compilematrixwalker.h"
#include "matrix/ebin_decompilematrixinserter.h"
#include "matrix/ebin_decompilematrixinserter_faults.h"
#include "sorn/hvariable.h"
#include "sorn/sorn_ladder.h"

using logic_compiler::kMatrixLastColumn;
using logic_compiler::kMaxMatrixRows;
using namespace logic_compiler::matrix_inserter;

namespace {

using logic_compiler::ebin_ids::kMessageDefaultSubroutine;

// The parameter type code of a call's parameter record selects a data type:
// the walker's table of the same codes.
constexpr int kParamTypeCodes = logic_compiler::kParmTypeCount;
// Bound by reference, so no copy is made, and the array bound in the type stops the build if the
// walker's table ever changes length without kParamTypeCodes.
constexpr const int (&kParamTypeTable)[kParamTypeCodes] = logic_compiler::kParmTypeTable;

// Opens and joins one side of a cell: its left or its right.
void JoinSide(ELadderElementConnectable* cell, bool left) {
  // The flag means this cell's own side, so two neighbours are joined by two calls with opposite
  // flags.
  if (left) {
    cell->EnableLeftConn(1);
    cell->ConnectLeft(1);
  } else {
    cell->EnableRightConn(1);
    cell->ConnectRight(1);
  }
}

// Joins a box body to the data cell beside it (an input's cell on its left,
// an output's on its right) and puts the cell at (row, cellColumn); the
// matrix takes its cells as raw pointers and owns them.
void PlaceBeside(GMatrix& matrix, ELadderElementConnectable* body,
                 std::unique_ptr<ELadderData> cell, int row, int cellColumn, bool input) {
  // For an input the body opens its left and the cell its right; for an output it is the other way
  // round. Both facing sides have to be joined for the pair to meet.
  JoinSide(body, input);
  JoinSide(cell.get(), !input);
  matrix.ReplaceAt(row, cellColumn, cell.release());
}

// Holds the fields after reading. It is not laid over the block's bytes, since the compiler may
// pad it to a size other than the block's record size.
struct ParamRecord {
  std::int32_t typeCode;
  std::int16_t value;
};

// Record r of the caller's parameter information block.
ParamRecord ReadParamRecord(const void* info, int r) {
  // Does not check r, so callers test IsRecordInRange first. The fields are copied with memcpy
  // because a record may start at an address not aligned for a 32-bit read.
  ParamRecord rec{};
  const auto* base = static_cast<const unsigned char*>(info) +
                     logic_compiler::kParamInfoHeaderBytes +
                     logic_compiler::kParamInfoRecordBytes * r;
  std::memcpy(&rec.typeCode, base, sizeof rec.typeCode);
  std::memcpy(&rec.value, base + 4, sizeof rec.value);
  return rec;
}

// Also turns away the -1 that function boxes pass to say they have no record.
bool IsRecordInRange(int r) { return r >= 0 && r < logic_compiler::kParamInfoRecords; }

void ConnectHead(ELadderFunctionHead* head, int column, const _InstructionProxy* proxy) {
  if (proxy->connectedLeft) {
    head->EnableLeftConn(1);
    // In column 1 the left side is opened but not joined; from column 2 on it is both.
    if (column > 1) head->ConnectLeft(1);
  }
  if (proxy->connectedRight) {
    head->EnableRightConn(1);
    head->ConnectRight(1);
  }
  if (proxy->connectedTop) {
    head->EnableTopConn(1);
    head->ConnectTop(1);
  }
  if (proxy->connectedBottom) {
    head->EnableBottomConn(1);
    head->ConnectBottom(1);
  }
}

}  // namespace

// Turns an operand into the index a ladder cell refers to its variable by. On false the index has
// not been set, so callers must not use it.
bool EBin_DecompileMatrixInserter::VariableOfOperand(const _OperandProxy* operand,
                                                     const void* paramInfo, int record,
                                                     HVARINDEX& index) {
  if (operand->area == MOX_PARAM) {
    // A parameter operand skips the variable table: its index is built straight from its reference
    // number.
    SornVarIndexInitForPSB(index, operand->Reference(), operand->indirect ? 1 : 0);
    return true;
  }
  HVariableEntry entry(*operand, m_pBlockDoc ? m_pBlockDoc->GetFileNameNoExt() : CString());
  // The caller's record overrides the type taken from the operand. With no block, or a record out
  // of range, the entry keeps the operand's own type.
  if (paramInfo && IsRecordInRange(record)) {
    const ParamRecord rec = ReadParamRecord(paramInfo, record);
    // Code 3 counts here only together with value 2; with another value it changes nothing. Code
    // 1, further down, leaves the type code alone and stores only the record's value as the type
    // argument. Codes not listed leave the entry as it was.
    if (rec.typeCode == 5 || rec.typeCode == 6 || (rec.typeCode == 3 && rec.value == 2))
      entry.m_typeCode = 6;
    else if (rec.typeCode == 8)
      entry.m_typeCode = 7;
    else if (rec.typeCode == 11)
      entry.m_typeCode = 9;
    else if (rec.typeCode == 1)
      entry.m_typeArgument = rec.value;
  }
  // Starts negative, so an entry that gets no number is recognised by the test after the call.
  int variable = -1;
  int bad = 0;
  m_pVarDecExpert->AddVariable(entry, variable, bad);
  if (variable < 0) return false;
  SornVarIndexInit(index, variable, operand->indirect ? 1 : 0);
  return true;
}

// Fills the cell left of the box body at (row, column), so the head must already be dropped there.
// Returns 0 to stop the whole box and 1 to go on, which includes operands that need no cell. The
// operandIndex counts in the definition's input order, while record counts in the parameter block.
int EBin_DecompileMatrixInserter::PlaceBoxInput(_OperandProxy* operand, int operandIndex,
                                                HInstructionDefinition* definition, int row,
                                                int column, void* paramInfo, int record) {
  if (operand->area == MOX_MISSING) return 1;
  if (operand->area == MOX_NONE) return Fail(m_pReporter.get(), kOperandHasNoArea);
  // May be null. It is tested only in the branches that use it, as the constant branch looks the
  // body up again for itself.
  auto* body = DYNAMIC_DOWNCAST(ELadderElementConnectable, m_pMatrix->GetAt(row, column));
  if (operand->area == MOX_WIRE) {
    // A wire gets no data cell: only the body's left side is joined, to whatever the matrix holds
    // beside it.
    if (!body) return Fail(m_pReporter.get(), kNoBoxBody);
    JoinSide(body, true);
    return 1;
  }
  if (operand->output) return Fail(m_pReporter.get(), kOutputAtInput);
  if (operand->area == MOX_CONST) {
    // The callee is given the data cell's column, not the body's, and adds 1 to get back to the
    // body.
    if (!SetConstantInputOperand(operand, operandIndex, definition, row, column - 1, paramInfo))
      return Fail(m_pReporter.get(), kConstantNotPlaced);
    return 1;
  }
  HVARINDEX index = 0;
  if (!VariableOfOperand(operand, paramInfo, record, index)) return 1;
  if (!body) return Fail(m_pReporter.get(), kNoBoxBody);
  auto input = std::make_unique<ELadderDataInput>();
  input->SetDeclIndex(index);
  PlaceBeside(*m_pMatrix, body, std::move(input), row, column - 1, true);
  return 1;
}

// The mirror of PlaceBoxInput: the cell goes to column + 1. That is why both box methods refuse
// outputs when the box stands in the last column or beyond.
int EBin_DecompileMatrixInserter::PlaceBoxOutput(_OperandProxy* operand, int row, int column,
                                                 const void* paramInfo, int record) {
  if (operand->area == MOX_MISSING) return 1;
  if (operand->area == MOX_NONE || operand->area == MOX_CONST)
    return Fail(m_pReporter.get(), kOutputNamesNoPlace);
  auto* body = DYNAMIC_DOWNCAST(ELadderElementConnectable, m_pMatrix->GetAt(row, column));
  if (operand->area == MOX_WIRE) {
    if (!body) return Fail(m_pReporter.get(), kNoBoxBody);
    JoinSide(body, false);
    return 1;
  }
  if (!operand->output) return Fail(m_pReporter.get(), kInputAtOutput);
  HVARINDEX index = 0;
  if (!VariableOfOperand(operand, paramInfo, record, index)) return 1;
  if (!body) return Fail(m_pReporter.get(), kNoBoxBody);
  auto output = std::make_unique<ELadderDataOutput>();
  output->SetDeclIndex(index);
  PlaceBeside(*m_pMatrix, body, std::move(output), row, column + 1, false);
  return 1;
}

// Shared entry test of both box methods. The proxy is tested first because the last test reads
// through it. The block document is not tested here: the call method does that itself, and
// VariableOfOperand copes without one.
int EBin_DecompileMatrixInserter::ReadyToPlace(const _InstructionProxy* proxy) {
  if (!proxy) return Fail(m_pReporter.get(), kNoProxy);
  if (!m_pMatrix || !m_pVarDecExpert) return Fail(m_pReporter.get(), kNotInitialized);
  if (!proxy->definition) return Fail(m_pReporter.get(), kNoDefinition);
  return 1;
}

// Places a box with its head at row, its data inputs from row + 1 down and its outputs from row +
// firstOut down. The inputs are expected in the order instance, data, length, buffer, and the
// outputs follow at nIn. The head has to be dropped before the operand cells, because these are
// joined to the body cells it leaves in the matrix.
int EBin_DecompileMatrixInserter::SetFunctionElementFromInstructionProxy(int row, int column,
                                                                         _InstructionProxy* proxy) {
  if (row < 0 || column < 1) return Fail(m_pReporter.get(), kCellOutsideMatrix);
  if (!ReadyToPlace(proxy)) return 0;
  HInstructionDefinition* def = proxy->definition;
  const int nIn = def->GetInputOperandCount();
  const int nOut = def->GetOutputOperandCount();
  const bool hasLength = def->GetZeroBasedIndexOfInputLengthOperand() >= 0;
  const bool hasInstance = def->GetInstanceSize() != 0;
  const bool hasBuffer = def->HasInternalDataBuffer() != 0;
  const int firstOut = def->IsOutputOperandDownOne() ? 2 : 1;
  // Only plain data inputs get a cell of their own. For example, 5 inputs including a length and a
  // buffer leave 3.
  const int nData = nIn - (hasInstance ? 1 : 0) - (hasLength ? 1 : 0) - (hasBuffer ? 1 : 0);
  // Rows below the head's row. With 3 data inputs and 1 output starting at 2 this is max(3, 2) =
  // 3; with 3 such outputs it is max(3, 4) = 4.
  const int height = std::max(nData, nOut > 0 ? nOut + firstOut - 1 : 0);
  // A box must fit: its operands into the proxy's records, its output
  // cells into the last column, its body into the largest matrix.
  if (nData < 0 || nIn + nOut > kMaxProxyOperands || (nOut > 0 && column >= kMatrixLastColumn) ||
      row + height + 1 >= kMaxMatrixRows)
    return Fail(m_pReporter.get(), kBoxDoesNotFit);

  // Keeps one spare row below the box. A box at row 4 with height 3 fills rows 4 to 7 and needs 9
  // rows, so a matrix of 8 gets 1 more.
  if (m_pMatrix->GetRows() <= row + height + 1 &&
      !m_pMatrix->InsertRow(m_pMatrix->GetRows(), row + height + 2 - m_pMatrix->GetRows()))
    return Fail(m_pReporter.get(), kRowsNotInserted);
  // The spare row is not counted, since a new rung starts at m_nLastRow + 1. The maximum keeps a
  // box placed higher up from lowering the mark.
  m_nLastRow = std::max(m_nLastRow, row + height);

  // Owns the head until Drop succeeds, so the returns before that delete it.
  std::unique_ptr<ELadderFunctionHead> owned;
  try {
    if (hasBuffer)
      owned = std::make_unique<ELadderDataInitFunctionHead>();
    else
      owned = std::make_unique<ELadderFunctionHead>();
    owned->Create(def);
  } catch (...) {
    return Fail(m_pReporter.get(), kHeadNotMade);
  }
  // Stays usable after the release below; the length, buffer and instance are set through it once
  // the matrix owns the head.
  ELadderFunctionHead* head = owned.get();
  ConnectHead(head, column, proxy);
  // CPoint takes x first, so column comes before row here, unlike in GetAt and ReplaceAt.
  if (!head->Drop(m_pMatrix.get(), CPoint(column, row)))
    return Fail(m_pReporter.get(), kHeadNotPlaced);
  // The head is in the matrix now, which takes its cells as raw pointers and owns them.
  owned.release();

  const _OperandProxy* lengthOperand = nullptr;
  if (hasLength) {
    // The length is the last input, or the one before it when a buffer follows. With 5 inputs and
    // a buffer, the length is operand 3 and the buffer operand 4.
    const int idx = hasBuffer ? nIn - 2 : nIn - 1;
    if (idx < 0) return Fail(m_pReporter.get(), kOperandOutsideBox);
    lengthOperand = proxy->operands[idx];
    CString text;
    text.Format("%u", static_cast<unsigned>(static_cast<std::int32_t>(lengthOperand->Reference())));
    ELadderConstant constant;
    constant.SetSize(2);
    constant.Init(text, 2, 0, kConstFormatDecimal, nullptr);
    head->SetLengthConstant(&constant);
  }

  if (hasBuffer) {
    const int idx = nIn - 1;
    if (idx < 0) return Fail(m_pReporter.get(), kOperandOutsideBox);
    _OperandProxy* op = proxy->operands[idx];
    // The record stays the caller's (the proxy owns nothing it points at):
    // the head takes a copy.
    const auto* record = static_cast<const HDataInitRecord*>(op->buffer);
    // The instruction, not the record, decides which kind is wanted; 0 is refused below along with
    // a kind that differs.
    const int kind = SornDataInitKind(proxy->id);
    // The record must be there and be the kind the instruction takes.
    if (op->kind != PROXY_OP_INTERNAL_BUFFER || !record || kind == 0 || record->GetKind() != kind)
      return Fail(m_pReporter.get(), kBadDataInitRecord);
    std::unique_ptr<HDataInitRecord> copy = record->Clone();
    if (kind == HDataInitRecord::kAscii) {
      auto* ascii = static_cast<_HDATAINITASCII*>(copy.get());
      // A record length of 0 or 1 gives way to a positive constant length operand: 0 with a
      // constant of 12 becomes 12, while a record length of 8 stays 8. Only the copy is changed.
      if (ascii->length <= 1 && lengthOperand && lengthOperand->area == MOX_CONST &&
          lengthOperand->Reference() > 0)
        ascii->length = static_cast<WORD>(lengthOperand->Reference());
    }
    // The cast holds because the same hasBuffer flag made the head an ELadderDataInitFunctionHead
    // above.
    static_cast<ELadderDataInitFunctionHead*>(head)->GetBuffer()->SetRecord(std::move(copy));
  }

  if (hasInstance) {
    const _OperandProxy* op = proxy->operands[0];
    if (op->area == MOX_CONST || op->area == MOX_NONE || op->area == MOX_WIRE ||
        op->area == MOX_MISSING)
      return Fail(m_pReporter.get(), kInstanceNamesNoPlace);
    HVARINDEX index = 0;
    // The null block and -1 keep the instance's own type. Without a variable the head simply gets
    // no index and placing goes on.
    if (VariableOfOperand(op, nullptr, -1, index)) head->SetDeclIndex(index);
  }

  const int first = hasInstance ? 1 : 0;
  // Starts after the instance and stops at the operands the proxy really has, so a short list
  // leaves the remaining inputs without cells. With an instance, operands 1 and 2 go to row + 1
  // and row + 2.
  for (int k = 0; k < nData && first + k < proxy->operandCount; ++k)
    if (!PlaceBoxInput(proxy->operands[first + k], first + k, def, row + 1 + k, column, nullptr,
                       -1))
      return 0;
  // Outputs are found at nIn, past the length and buffer too. With 4 inputs and firstOut 2,
  // operand 4 goes to row + 2 and operand 5 to row + 3.
  for (int j = 0; j < nOut && nIn + j < proxy->operandCount; ++j)
    if (!PlaceBoxOutput(proxy->operands[nIn + j], row + firstOut + j, column, nullptr, -1))
      return 0;
  return 1;
}

// Builds a constant from the operand's kind and value and places it at (row, column), which is the
// data cell itself; the body is one column to the right.
int EBin_DecompileMatrixInserter::SetConstantInputOperand(_OperandProxy* operand, int operandIndex,
                                                          HInstructionDefinition* definition,
                                                          int row, int column, void* paramInfo) {
  if (!definition || !operand) return Fail(m_pReporter.get(), kNoArgument);
  if (!m_pMatrix) return Fail(m_pReporter.get(), kNotInitialized);
  EDataType type = DT_UNRESOLVED;
  // Returns without a report of its own; PlaceBoxInput reports the constant as not placed.
  if (!definition->GetInputOperandDataType(operandIndex, type)) return 0;
  // Without a parameter block the type stays DT_FROM_CALLED_BLOCK, and integer constants are then
  // never marked signed below.
  if (type == DT_FROM_CALLED_BLOCK && paramInfo) {
    if (!IsRecordInRange(operandIndex)) return Fail(m_pReporter.get(), kParamRecordOutOfRange);
    const ParamRecord rec = ReadParamRecord(paramInfo, operandIndex);
    // Type codes beyond the table name no data type.
    if (rec.typeCode < 0 || rec.typeCode >= kParamTypeCodes)
      return Fail(m_pReporter.get(), kUnknownParamType);
    type = static_cast<EDataType>(kParamTypeTable[rec.typeCode]);
  }
  const int t = static_cast<int>(type);
  ELadderConstant constant;
  switch (operand->kind) {
    case PROXY_OP_INT_CONST:
    case PROXY_OP_BYTE_CONST: {
      const std::int16_t v = operand->Reference();
      constant.SetSize(t == DT_BYTE ? 1 : 2);
      // Going through the unsigned 16-bit type keeps the sign from spreading into higher bits: -1
      // is stored as 65535, and the signed flag alone tells the two apart.
      constant.SetData(static_cast<std::uint16_t>(v));
      constant.SetSigned(v < 0 && t != DT_WORD && t != DT_UINT && t != DT_BIT && t != DT_FROM_CALLED_BLOCK);
      break;
    }
    case PROXY_OP_DINT_CONST:
      constant.SetSize(4);
      constant.SetData(static_cast<std::uint32_t>(operand->value));
      constant.SetSigned(operand->value < 0 && t != DT_DWORD && t != DT_FROM_CALLED_BLOCK);
      break;
    case PROXY_OP_REAL_CONST: {
      float f = 0;
      const auto bits = static_cast<std::uint32_t>(operand->value);
      // Copies the bit pattern instead of converting the number, so 0x3F800000 is read as 1.0. The
      // float serves only to find the sign; the constant is given the raw bits.
      std::memcpy(&f, &bits, sizeof f);
      constant.SetSize(4);
      constant.SetFormat(kConstFormatReal);
      constant.SetData(bits);
      constant.SetSigned(f < 0.0f);
      break;
    }
    case PROXY_OP_LREAL_CONST: {
      double d = 0;
      const std::uint64_t bits = operand->Value64();
      std::memcpy(&d, &bits, sizeof d);
      constant.SetSize(8);
      constant.SetFormat(kConstFormatLReal);
      constant.SetData(bits);
      constant.SetSigned(d < 0.0);
      break;
    }
    default:
      break;
  }
  auto* body = DYNAMIC_DOWNCAST(ELadderElementConnectable, m_pMatrix->GetAt(row, column + 1));
  if (!body || !m_pMatrix->Contains(row, column)) return Fail(m_pReporter.get(), kNoBoxBody);
  auto input = std::make_unique<ELadderDataInput>();
  input->SetConstant(&constant, false);
  PlaceBeside(*m_pMatrix, body, std::move(input), row, column, true);
  return 1;
}

// Places a subroutine call. Operand 0 is the subroutine's number and gets no cell; the other
// inputs pair with the outputs row by row, starting at row + 1.
int EBin_DecompileMatrixInserter::SetParameterizedCallFromInstructionProxy(int row, int column,
                                                                           _InstructionProxy* proxy,
                                                                           void* paramInfo) {
  if (!ReadyToPlace(proxy)) return 0;
  HInstructionDefinition* def = proxy->definition;
  const int nIn = def->GetInputOperandCount();
  const int nOut = def->GetOutputOperandCount();
  // Sets the full count whatever the caller had, so both loops at the end visit every operand.
  // Those not supplied must already be marked MOX_MISSING, as CheckHarnessElement does.
  proxy->operandCount = nIn + nOut;
  if (nIn - 1 != nOut || nIn + nOut > kMaxProxyOperands)
    return Fail(m_pReporter.get(), kCallOperandsDoNotPair);
  if ((nOut > 0 && column >= kMatrixLastColumn) || row + nIn + 1 >= kMaxMatrixRows)
    return Fail(m_pReporter.get(), kBoxDoesNotFit);
  // Without a parameter information block (the harness gives none) the
  // variables of a call keep the types of their operands.

  if (m_pMatrix->GetRows() <= row + nIn &&
      !m_pMatrix->InsertRow(m_pMatrix->GetRows(), row + nIn + 1 - m_pMatrix->GetRows()))
    return Fail(m_pReporter.get(), kRowsNotInserted);
  // Input i stands at row + i, so the last one used is row + nIn - 1. With 8 inputs at row 3 that
  // is row 10, and the matrix is grown to 12 rows.
  m_nLastRow = std::max(m_nLastRow, row + nIn - 1);
  // Physical rows are counted apart from the logical ones, so they are brought to the same minimum
  // separately.
  if (m_pMatrix->GetPhysicalRows() <= row + nIn &&
      !m_pMatrix->InsertPhysicalRow(m_pMatrix->GetPhysicalRows(),
                                    row + nIn + 1 - m_pMatrix->GetPhysicalRows()))
    return Fail(m_pReporter.get(), kRowsNotInserted);

  std::unique_ptr<ELadderParamFunctionHead> head;
  try {
    head = std::make_unique<ELadderParamFunctionHead>();
  } catch (const std::bad_alloc&) {
    logic_compiler::ReportOutOfMemory(m_pReporter.get());
    return 0;
  }
  const int n = proxy->operands[0]->Reference();
  if (!m_pBlockIndexer) return Fail(m_pReporter.get(), kNoBlockIndexer);
  if (!m_pBlockDoc) return Fail(m_pReporter.get(), kNotInitialized);
  if (n < 0) return Fail(m_pReporter.get(), kNegativeNumber);
  // Has to come before the table is read, so that an entry added for n is there for the size test
  // and the name lookup.
  m_pBlockIndexer->CreateSubroutineControlEntry(m_pBlockDoc, n);
  auto* content = dynamic_cast<EControlTextContent*>(m_pBlockDoc->GetBlockContent(2));
  CStringArray* subs = content ? content->GetSubs() : nullptr;
  if (!subs) return Fail(m_pReporter.get(), kNoSubroutineTable);
  CString name;
  // A number past the table's end gets a default name only under the test harness; otherwise the
  // name stays empty.
  if (n < subs->GetSize())
    name = subs->GetAt(n);
  else if (m_nDecompTestHarness)
    name = logic_compiler::FormatModuleMessage(kMessageDefaultSubroutine, "SUBROUTINE%d", "i", n);
  head->Create(def, name, false);
  ConnectHead(head.get(), column, proxy);
  // Drop replaces (and deletes) what the head's cells held.
  if (!head->Drop(m_pMatrix.get(), CPoint(column, row)))
    return Fail(m_pReporter.get(), kHeadNotPlaced);
  head.release();  // the matrix holds it now

  for (int i = 1; i < nIn && i < proxy->operandCount; ++i)
    if (!PlaceBoxInput(proxy->operands[i], i, def, row + i, column, paramInfo, i)) return 0;
  // Output records are read backwards from 14. At most 7 outputs fit, which use records 14 down to
  // 8, while their 7 paired inputs use 1 to 7, so the two never overlap.
  for (int j = 0; j < nOut && nIn + j < proxy->operandCount; ++j)
    if (!PlaceBoxOutput(proxy->operands[nIn + j], row + 1 + j, column, paramInfo, 14 - j)) return 0;
  return 1;
}
