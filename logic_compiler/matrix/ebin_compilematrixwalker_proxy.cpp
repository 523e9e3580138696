// logic_compiler (library): EBin_CompileMatrixWalker, element to proxy: a
// matrix cell to an instruction proxy (contacts, coils, boxes with their
// operands, data cells, wires, controls), a declared element or constant
// to an operand proxy, the type and length rule of box operands, the DO-IO
// fix and the parameter types of called blocks.
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "data/ladder.h"
#include "matrix/ebin_compilematrixwalker.h"
#include "matrix/ebin_compilematrixwalker_kinds.h"
#include "mfc/afxres.h"
#include "sorn/hvariable.h"
#include "sorn/sorn.h"
#include "sorn/sorn_ladder.h"
#include "base/ebin_datatypes.h"
#include "base/ebin_ids.h"

using logic_compiler::kParmTypeCount;
using logic_compiler::kParmTypeTable;

namespace {

// A box whose operands outnumber the proxy's records (a line of the walker's
// own: its table names none for this check).
constexpr logic_compiler::Fault kMoreOperandsThanRecords{
    "the box has more operands than the proxy holds"};

// The element is a declared one (data/ladder.h): the kinds of the declared
// element classes say so at once, any other is asked for its class.
bool IsDeclaredElement(const ELadderElement& element) {
  // The kind table answers first, so the runtime class is looked up just for kinds the table does
  // not mark as declared.
  return logic_compiler::matrix_kinds::IsDeclaredKind(element.GetKind()) ||
         element.IsKindOf(RUNTIME_CLASS(ELadderElementDeclared));
}

// Instruction ids with a fixed meaning for cells.
constexpr MoxInstrId kIdNone = 0;
using namespace logic_compiler::ebin_ids;

// Operand areas written here.
constexpr MoxMemoryRangeEnum kAreaConst = MOX_CONST;      // 16384
// The operand comes over a wire: the box has no data cell at that position, but a wire was found
// there.
constexpr MoxMemoryRangeEnum kAreaWire = MOX_WIRE;        // 0x1000000
// Nothing fills the operand. Builders often write this area first and replace it once a
// declaration, constant or index is found, so it also marks what stayed unresolved.
constexpr MoxMemoryRangeEnum kAreaMissing = MOX_MISSING;  // 0x2000000
// The operand refers to a parameter. Its value is then a parameter index or a whole variable
// index, told apart by fbReference.
constexpr MoxMemoryRangeEnum kAreaParam = MOX_PARAM;      // 0x4000000

// The proxy's records are filled again for one cell after another, so a builder clears a record
// before use or it keeps the last cell's flags. The reset covers every field, so output, area and
// size have to be set after it.
void ZeroOperand(_OperandProxy* op) { *op = _OperandProxy{}; }

// Seconds and milliseconds of now.
struct Stamp {
  // Both fields stay zero when timings are off, as the clock is then not read.
  std::time_t seconds = 0;
  unsigned millis = 0;
};
Stamp Now() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  // Microseconds run from 0 to 999999, so the division gives 0 to 999 and fits the three digits
  // the timing text prints.
  return Stamp{tv.tv_sec, static_cast<unsigned>(tv.tv_usec / 1000)};
}
// The standard date-and-time text ("Www Mmm dd hh:mm:ss yyyy").
std::string DateTimeText(std::time_t t) {
  // ctime_r needs at least 26 bytes: 24 characters, a newline and the terminator. The zeroed
  // buffer gives an empty string should the conversion fail.
  char buf[32] = {};
  ctime_r(&t, buf);
  return buf;
}

// The operand of an index a lookup found (a block's, a label's, an MCR's, a
// comment's): the index as an integer constant; none found leaves it.
void SetFoundIndex(_OperandProxy* operand, int index) {
  // Both start values of the lookups, -1 and -2, are negative, so a lookup that stores nothing
  // leaves the operand's area as the caller set it.
  if (index < 0) return;
  operand->area = kAreaConst;
  operand->kind = PROXY_OP_INT_CONST;
  // The low 16 bits are kept, as the compiler treats the index as a word: 5 stays 5.
  operand->value = index & 0xFFFF;
}

// A control's text; a text's lookup starts at -2 with the operand in no
// area (-1 and the area as it is without one).
CString ControlText(ELadderElement* element, _OperandProxy* operand, int& index) {
  // An element that is no control gives an empty text and is handled like a control without one.
  auto* control = DYNAMIC_DOWNCAST(ELadderElementControl, element);
  const CString text = control ? control->GetText() : CString();
  index = -1;
  if (!text.IsEmpty()) {
    // -2 with area none means that a text exists but is not resolved yet; -1 means there was no
    // text to look up. Callers pass the index on to the lookup, which may replace it.
    index = -2;
    operand->area = MOX_NONE;
  }
  return text;
}

}  // namespace

// Bounds-checked access to an operand record. A null proxy, an index outside 0 to
// kMaxProxyOperands - 1 or an empty slot is reported under the caller's own line, so the caller
// just tests for null and returns 0.
_OperandProxy* EBin_CompileMatrixWalker::OperandAt(_InstructionProxy* proxy, int index, int line) {
  if (!proxy || index < 0 || index >= kMaxProxyOperands || !proxy->operands[index]) return Fail<_OperandProxy*>(nullptr, line);
  return proxy->operands[index];
}

// ---- the cell -------------------------------------------------------------

int EBin_CompileMatrixWalker::GetInstructionProxyForElement(int rung, int row, int column,
                                                            _InstructionProxy*& proxy) {
  // Builds the proxy for one cell, with row counted from the rung's first row. The proxy starts as
  // an empty cell, then the element's kind picks the builder. It returns 1 on success, also for an
  // empty cell, and 0 with a failure line otherwise.
  if (!m_pMatrix) return Fail(0, 488);
  if (!m_pHelper) return Fail(0, 490);
  if (!m_pCellProxy) return Fail(0, 492);
  Stamp started;
  if (m_nTimings) started = Now();

  // The caller's pointer is aimed at the walker's one cell proxy, so its contents last until the
  // next call that builds a cell. A caller that needs them longer has to copy them.
  proxy = m_pCellProxy;
  proxy->connectedLeft = proxy->connectedRight = proxy->connectedTop = proxy->connectedBottom = 0;
  proxy->operandCount = 0;
  // This id is the default result: a cell without an element, or one whose builder is not reached,
  // is answered with it.
  if (!m_pHelper->SetThisInstructionProxyForThisId(kIdEmptyCell, proxy)) return Fail(0, 517);
  const int first = GetBeginningRowForRung(rung);
  if (first < 0) return Fail(0, 522);
  // With a rung starting at matrix row 12, row 2 becomes matrix row 14. The builders work on
  // matrix rows, while the log entries and failure texts keep the rung's own row.
  const int matrixRow = first + row;

  ELadderElement* cell = CellAt(matrixRow, column);
  if (cell) {
    if (!cell->IsKindOf(RUNTIME_CLASS(ELadderElement))) return Fail(0, 532);
    const int t = cell->GetKind();
    // A builder, then its log entry; the failure line tells which failed.
    auto run = [&](int built, int bothFailed, int builderFailed, int logFailed) {
      // The builder has already run as an argument of this call, so the log entry is written for a
      // failed build too. For a contact, 546 says both failed, 548 the builder alone and 554 the
      // log alone.
      const int logged = MakeLogFileEntry(rung, row, column, proxy);
      if (!built) return Fail(0, logged ? builderFailed : bothFailed);
      if (!logged) return Fail(0, logFailed);
      return 1;
    };
    if (IsContactKind(t) || IsCoilKind(t)) {
      if (!run(GetInstructionProxyForCoilContact(cell, matrixRow, column, proxy), 546, 548, 554)) return 0;
    } else if (t == LADDER_FUNCTION_HEAD) {
      if (!run(GetInstructionProxyForFunction(cell, matrixRow, column, proxy), 580, 582, 588)) return 0;
    } else if (t == LADDER_FUNCTION_SEGMENT) {
      // A segment row is logged just when it turned out to carry a right wire; otherwise it passes
      // silently with the id it was given.
      if (!GetFunctionSegmentRightWireInstructionConnections(cell, matrixRow, column, proxy)) return Fail(0, 616);
      if (proxy->id == kIdRightWire && !MakeLogFileEntry(rung, row, column, proxy)) return Fail(0, 623);
    } else if (IsWireKind(t)) {
      if (!run(GetInstructionProxyForWire(cell, matrixRow, column, proxy), 652, 654, 660)) return 0;
    } else if (IsControlKind(t)) {
      if (!run(GetInstructionProxyForControl(cell, matrixRow, column, proxy), 688, 690, 696)) return 0;
    } else if (IsDataKind(t)) {
      // Set once a neighbouring box accounts for the data cell; a cell still not done at the end
      // becomes a free-standing data cell.
      bool done = false;
      ELadderElement* left = CellAt(matrixRow, column - 1);
      if (left && cell->IsKindOf(RUNTIME_CLASS(ELadderDataOutput))) {
        if (!left->IsKindOf(RUNTIME_CLASS(ELadderElement))) return Fail(0, 749);
        const int k = left->GetKind();
        // The head is let through to the data cell case below, because a box's outputs lie beside
        // its segments, at least one row under the head.
        if (IsFunctionKind(k) && k != LADDER_FUNCTION_HEAD) {
          if (k != LADDER_FUNCTION_SEGMENT) return Fail(0, 767);
          auto* segment = DYNAMIC_DOWNCAST(ELadderFunctionSegment, left);
          // The output cell continues a wire just where the segment is connected on its right and
          // has an output operand in that row. Without either, it falls through to the plain data
          // cell.
          if (segment && segment->RightConnExist() && segment->GetOutputOperandDetails()) {
            if (!GetFunctionOutputRightWireInstructionConnections(cell, matrixRow, column, proxy))
              return Fail(0, 787);
            if (proxy->id == kIdRightWire && !MakeLogFileEntry(rung, row, column, proxy)) return Fail(0, 794);
            done = true;
          }
        }
      }
      ELadderElement* right = CellAt(matrixRow, column + 1);
      // An input cell directly left of a box keeps the empty cell id and gets no log entry; the
      // box's builder reads the same cell through GetNthFunctionInputOperandAtPosition.
      if (!done && right && cell->IsKindOf(RUNTIME_CLASS(ELadderDataInput))) {
        if (!right->IsKindOf(RUNTIME_CLASS(ELadderElement))) return Fail(0, 845);
        if (IsFunctionKind(right->GetKind())) done = true;  // the box reads it as its operand
      }
      // A data cell that no box claims gets an id of its own, so that it can be told from an empty
      // cell.
      if (!done) {
        if (!m_pHelper->SetThisInstructionProxyForThisId(kIdDataCell, proxy)) return Fail(0, 891);
        if (!MakeLogFileEntry(rung, row, column, proxy)) return Fail(0, 896);
      }
    }
    // Any other type code keeps id 352.
  }

  // The failure returns above skip this, so a timing line is written for cells that were built
  // without error.
  if (m_nTimings) {
    const Stamp ended = Now();
    CString text;
    // The precision of 19 keeps the text up to the seconds, as in "Mon Jan  1 12:30:45", so that
    // the milliseconds can follow; it cuts off the year and the newline.
    text.Format("Rung # %i, Row # %i, Column # %i \n       ended   at %.19s.%03u \n       started at %.19s.%03u",
                rung, row, column, DateTimeText(ended.seconds).c_str(), ended.millis,
                DateTimeText(started.seconds).c_str(), started.millis);
    SornConsoleOutput(text, 1, -1);
  }
  return 1;
}

// ---- contacts and coils ---------------------------------------------------

int EBin_CompileMatrixWalker::GetInstructionProxyForCoilContact(ELadderElement* element, int row, int column,
                                                                _InstructionProxy*& proxy) {
  // Builds a contact or coil: the id is checked against the list for its kind, the connection
  // words are filled, then operand 0 is resolved as one bit. Continuation elements stop after the
  // words, since they carry no operand.
  if (!element || !element->IsKindOf(RUNTIME_CLASS(ELadderElement))) return Fail(0, 1567);
  proxy->operandCount = 0;
  MoxInstrId id = element->GetInstructionIndex();
  // The two store ids are folded into the coil ids before the proxy is set up, because the coil
  // list below is written in terms of the coil ids.
  if (id == kIdStore) id = kIdCoil;
  if (id == kIdStoreNot) id = kIdCoilNot;
  _OperandProxy* op0 = proxy->operands[0];
  ZeroOperand(op0);
  // Operand 0 starts as a missing operand of size 1. The size stays 1 for contacts and coils, as
  // resolving a declaration does not write it.
  op0->area = kAreaMissing;
  op0->size = 1;
  if (!m_pHelper->SetThisInstructionProxyForThisId(id, proxy)) return Fail(0, 1594);
  const int t = element->GetKind();
  if (IsContactKind(t)) {
    // A continuation contact returns before the id check and before operandCount becomes 1.
    if (element->IsKindOf(RUNTIME_CLASS(ELadderContactContinue))) {
      if (!FillLeftAndRightWords(element, row, column, proxy, 1612)) return 0;
      return 1;
    }
    static constexpr MoxInstrId kContactIds[] = {
        kIdFaultContact,           kIdNoFaultContact, kIdHighAlarmContact,
        kIdLowAlarmContact,        kIdContact,        kIdContactNot,
        kIdRisingContact,          kIdFallingContact, kIdIecTransitionContact,
        kIdIecTransitionContactNot};
    // An id that does not belong to a contact is refused here, even though the element's kind said
    // contact.
    if (std::find(std::begin(kContactIds), std::end(kContactIds), id) == std::end(kContactIds)) return Fail(0, 1635);
    proxy->operandCount = 1;
  } else if (IsCoilKind(t)) {
    if (element->IsKindOf(RUNTIME_CLASS(ELadderCoilContinue))) {
      if (!FillLeftAndRightWords(element, row, column, proxy, 1655)) return 0;
      return 1;
    }
    // Marks the coil's operand as written to. It can be set before the operand is resolved,
    // because GetOperandProxyForOperand leaves the output flag alone.
    op0->output = 1;
    static constexpr MoxInstrId kCoilIds[] = {kIdCoil,
                                              kIdCoilNot,
                                              kIdSet,
                                              kIdReset,
                                              kIdStoreRising,
                                              kIdStoreFalling,
                                              kIdIecTransitionCoil,
                                              kIdIecTransitionCoilNot};
    if (std::find(std::begin(kCoilIds), std::end(kCoilIds), id) == std::end(kCoilIds)) return Fail(0, 1678);
    proxy->operandCount = 1;
  } else {
    // An element that is neither contact nor coil is no error: it leaves with the id for none.
    if (!m_pHelper->SetThisInstructionProxyForThisId(kIdNone, proxy)) return Fail(0, 1716);
    return 1;
  }
  if (auto* declared = DYNAMIC_DOWNCAST(ELadderElementDeclared, element)) {
    if (!FillLeftAndRightWords(element, row, column, proxy, 1696)) return 0;
    if (!GetOperandProxyForOperand(declared, op0)) return Fail(0, 1704);
    // This must come after the resolving, which writes the declaration's own kind, or none for a
    // parameter. A contact or coil works on a single bit whatever its variable was declared as.
    op0->kind = PROXY_OP_BOOL;
  }
  return 1;
}

// ---- boxes ----------------------------------------------------------------

int EBin_CompileMatrixWalker::GetInstructionProxyForFunction(ELadderElement* element, int row, int column,
                                                             _InstructionProxy*& proxy) {
  // Lays out a box's operands in the order instance, inputs, length, outputs, where the instance
  // and the length count as inputs of the definition. The cells are read downwards from the row
  // under the head, inputs on its left and outputs on its right. Any other kind is left alone and
  // counts as success.
  if (element->GetKind() != LADDER_FUNCTION_HEAD) return 1;
  auto* head = DYNAMIC_DOWNCAST(ELadderFunctionHead, element);
  if (!head) return Fail(0, 1730);
  if (!m_pMatrix) return Fail(0, 1732);
  if (!proxy) return Fail(0, 1744);
  if (!m_pHelper->SetThisInstructionProxyForThisId(head->GetInstructionIndex(), proxy)) return Fail(0, 1749);
  // The definition belongs to the id just set, so it can be read after that call and not before.
  HInstructionDefinition* def = proxy->definition;
  if (!def) return Fail(0, 1749);
  // Data initialisation and parameterised calls arrange their operands differently and have
  // builders of their own; the layout below does not hold for them.
  if (def->HasInternalDataBuffer()) return GetInstructionProxyForDataInit(element, row, column, proxy);
  if (def->IsParameterizedCall()) return GetInstructionProxyForParamCall(element, row, column, proxy);

  const int nIn = def->GetInputOperandCount();
  const int nOut = def->GetOutputOperandCount();
  // Every operand needs one of the proxy's sixteen records.
  if (nIn + nOut > kMaxProxyOperands) return Fail(0, kMoreOperandsThanRecords);
  proxy->operandCount = nIn + nOut;
  if (!FillLeftAndRightWords(element, row, column, proxy, 1785)) return 0;

  // next is the one-based number of the next operand, so its record is next - 1. remaining counts
  // the inputs that are still to be read from cells.
  int next = 1;
  int remaining = nIn;
  unsigned long length = 1;
  // The instance takes operand 0, and the inputs from cells move up by one. With three inputs, the
  // cells in the first two rows under the head go to operands 1 and 2.
  if (head->RequiresInstance()) {
    _OperandProxy* op0 = OperandAt(proxy, 0, 1833);
    if (!op0) return 0;
    ZeroOperand(op0);
    const HVARINDEX vi = head->GetDeclIndex();
    const int index = SornVarIndexGetSignedIndex(vi);
    if (SornVarIndexIsPSBRef(vi)) {
      op0->area = kAreaParam;
      // A UDFB reference keeps the whole variable index, flag bits included, and any other
      // parameter just the low 16 bits of its index. fbReference tells a reader which of the two
      // it holds.
      if (SornVarIndexIsUDFBRef(vi)) {
        op0->value = static_cast<std::int32_t>(vi);
        op0->fbReference = 1;
      } else {
        op0->value = SornVarIndexGetIndex(vi) & 0xFFFF;
        op0->fbReference = 0;
      }
      op0->kind = PROXY_OP_WORD;
      op0->size = def->GetInstanceSize();
      op0->indirect = SornVarIndexIsIndirectReference(vi) ? 1 : 0;
    } else if (index >= 0) {
      op0->indirect = SornVarIndexIsIndirectReference(vi) ? 1 : 0;
      GetOperandProxyForOperand(index, op0);
      // Kind and size come from the instruction here, so they are written after the declaration
      // lookup, which would overwrite the kind.
      op0->kind = PROXY_OP_WORD;
      op0->size = def->GetInstanceSize();
    } else {
      op0->area = kAreaMissing;
    }
    next = 2;
    remaining = nIn - 1;
  }
  bool hasLength = false;
  // The length is resolved before the cells are read, because the sizes of the other operands are
  // multiplied by it. Without a length constant it stays 1.
  if (head->RequiresArrayLength()) {
    // The length is the last input; a box without inputs has none.
    _OperandProxy* len = OperandAt(proxy, nIn - 1, 1864);
    if (!len) return 0;
    ZeroOperand(len);
    if (const ELadderConstant* constant = head->GetLengthConstant()) {
      if (!GetOperandProxyForConstantOperand(constant, len)) return Fail(0, 1864);
      length = static_cast<unsigned long>(len->value & 0xFFFF);
    } else {
      len->area = kAreaMissing;
    }
    // The length has no cell of its own. With three inputs, the cells fill operands 0 and 1 and
    // the length stands in operand 2.
    --remaining;
    hasLength = true;
  }
  for (int i = 1; i <= remaining; ++i) {
    // Input i lies i rows under the head in the column to its left.
    if (!GetNthFunctionInputOperandAtPosition(row + i, column - 1, length, next - 1, proxy)) return Fail(0, 1891);
    ++next;
  }
  // The correction compares the references of operands 0 and 1, so it has to wait until the inputs
  // are resolved.
  if (proxy->id == kIdDoIo && !CorrectDoIoOperands(proxy)) return Fail(0, 1901);
  // Steps over the length's record. With three inputs, one being the length, next goes from 3 to
  // 4, and the first output lands in operand 3.
  if (hasLength) ++next;
  // The first output lies one row under the head, or two where the definition moves its outputs
  // down.
  const int down = def->IsOutputOperandDownOne() ? 2 : 1;
  for (int j = 0; j < nOut; ++j)
    if (!GetNthFunctionOutputOperandAtPosition(row + down + j, column + 1, length, j, nOut, next - 1 + j, proxy))
      return Fail(0, 1929);
  return 1;
}

// Fills one input from the cell beside the box. A data input is resolved and then typed by the
// definition; with no such cell the operand becomes a wire or a missing one, which is still
// success. It returns 0 when the record is not there or when resolving or typing fails.
int EBin_CompileMatrixWalker::GetNthFunctionInputOperandAtPosition(int row, int column, unsigned long length,
                                                                   int operandIndex, _InstructionProxy*& proxy) {
  _OperandProxy* op = OperandAt(proxy, operandIndex, 2078);
  if (!op) return 0;
  ZeroOperand(op);
  ELadderElement* cell = CellAt(row, column);
  // The class and kind checks together are what permits the static cast below.
  if (cell && cell->IsKindOf(RUNTIME_CLASS(ELadderDataInput)) && cell->GetKind() == LADDER_DATA_INPUT) {
    if (!GetOperandProxyForOperand(static_cast<ELadderElementDeclared*>(cell), op)) return Fail(0, 2078);
    // An input without operand details makes the typing step refuse it, while an output without
    // details is accepted as it is.
    const HOperandDetails* details = proxy->definition ? proxy->definition->GetInputOperandDetails(operandIndex) : nullptr;
    if (!SetOperandProxyTypeAndLength(length, details, operandIndex, proxy)) return Fail(0, 2085);
    return 1;
  }
  op->area = HaveAnInputWireOperand(cell) ? kAreaWire : kAreaMissing;
  return 1;
}

// The counterpart for outputs, with outputNumber counted from zero and operandIndex the record to
// fill. A data output is resolved, a wire is noted, and anything else is left as missing; all
// three return 1. Type and size follow from the definition's details where it has them.
int EBin_CompileMatrixWalker::GetNthFunctionOutputOperandAtPosition(int row, int column, unsigned long length,
                                                                    int outputNumber, int outputCount,
                                                                    int operandIndex, _InstructionProxy*& proxy) {
  _OperandProxy* op = OperandAt(proxy, operandIndex, 1976);
  if (!op) return 0;
  ZeroOperand(op);
  // Set after the reset, which would clear it, and before the cell is looked at, so that wires and
  // missing outputs carry the flag too.
  op->output = 1;
  ELadderElement* cell = CellAt(row, column);
  const bool counted = outputNumber <= outputCount;
  if (counted && cell && cell->IsKindOf(RUNTIME_CLASS(ELadderDataOutput)) && cell->GetKind() == LADDER_DATA_OUTPUT) {
    if (!GetOperandProxyForOperand(static_cast<ELadderElementDeclared*>(cell), op)) return Fail(0, 1976);
  } else if (counted && HaveAnOutputWireOperand(cell)) {
    op->area = kAreaWire;
  } else {
    if (counted) op->area = kAreaMissing;
    return 1;
  }
  const HOperandDetails* details = proxy->definition ? proxy->definition->GetOutputOperandDetails(outputNumber) : nullptr;
  if (!details) return 1;
  if (!SetOperandProxyTypeAndLength(length, details, operandIndex, proxy)) return Fail(0, 2029);
  // For these ids the second output covers seven times the size its details give, for example 14
  // bytes in place of 2. An indirect operand keeps its 2 bytes, since they are the size of the
  // reference and not of the data.
  if (outputNumber == 1 && !op->indirect) {
    switch (proxy->id) {
      case 263: case 264: case 265: case 399: case 400: case 401:
        op->size *= 7;
        break;
      default:
        break;
    }
  }
  return 1;
}

// Gives a resolved operand the kind and size that the definition asks for, scaled by length where
// the details say so. It reads the operand's area and indirect flag, so the operand has to be
// resolved first.
int EBin_CompileMatrixWalker::SetOperandProxyTypeAndLength(unsigned long length, const HOperandDetails* details,
                                                           int operandIndex, _InstructionProxy*& proxy) {
  if (!details || !proxy) return Fail(0, 2502);
  _OperandProxy* op = OperandAt(proxy, operandIndex, 2507);
  if (!op) return 0;
  // These areas have no memory range to size. A constant in particular keeps the kind and size
  // taken from its own value.
  if (op->area == kAreaConst || op->area == kAreaWire || op->area == kAreaMissing || op->area == MOX_NONE) return 1;
  // An indirect operand names the word that holds the reference, so the length and type of the
  // data behind it do not matter here.
  if (op->indirect) {
    op->kind = PROXY_OP_WORD;
    op->size = 2;
    return 1;
  }
  int dt = details->GetDataType();
  const bool byLen = details->ArrayLengthCheckBasedOnLen();
  const bool bitArea = EBin_Compile_Helper::IsThisMemoryAreaBitAddressable(op->area) != 0;
  bool setKind = true;
  if (dt == DT_FROM_CALLED_BLOCK) {
    // The called block's index is read from operand 0, so that operand must be filled before any
    // parameter is typed. The low 16 bits are taken as signed: 0xFFFF becomes -1.
    const int block = static_cast<std::int16_t>(proxy->operands[0]->value & 0xFFFF);
    const int dt2 = ResolveSubrParamDataType(block, details->GetIdentifier());
    if (dt2 != DT_UNRESOLVED) {
      // Where the parameter's type differs from the operand's own kind, the operand keeps its kind
      // and takes just the size from the parameter's type.
      if (dt2 != static_cast<int>(op->kind)) setKind = false;
      dt = dt2;
    }
  }
  auto set = [&](EProxyOperandType kind, unsigned long size) {
    if (setKind) op->kind = kind;
    op->size = static_cast<std::uint32_t>(size);
  };
  const auto* row = logic_compiler::datatypes::Find(dt, logic_compiler::datatypes::kLadderReference);
  // A data type without a row in the table leaves kind and size as they were and is not an error.
  if (!row) return 1;
  if (row->reference == PROXY_OP_FUNC_BIT_OR_WORD) {
    // Bit areas count in bits, the others in bytes rounded up to whole words. A length of 20 gives
    // size 20 in a bit area; elsewhere it is raised to 32 bits, which is 4 bytes, while a length
    // of 16 gives 2.
    unsigned long size = 0;
    if (bitArea)
      size = byLen ? length : 1;
    else if (!byLen)
      size = row->bytes;
    else
      size = (length % 16 == 0 ? length : (length / 16 + 1) * 16) / 8;
    set(PROXY_OP_FUNC_BIT_OR_WORD, size);
  } else if (row->reference == PROXY_OP_BOOL) {
    set(PROXY_OP_BOOL, byLen ? length : 1);  // counted in bits
  } else {
    set(row->reference, byLen ? row->bytes * length : row->bytes);
  }
  return 1;
}

// Turns a constant into an operand. The format decides first for the real formats; any other
// format is treated as an integer whose size, and for 2 and 4 bytes also its sign and magnitude,
// choose the kind.
int EBin_CompileMatrixWalker::GetOperandProxyForConstantOperand(const ELadderConstant* constant,
                                                                _OperandProxy*& operand) {
  if (!constant || !operand) return Fail(0, 1409);
  operand->area = kAreaConst;
  operand->kind = PROXY_OP_INT_CONST;
  operand->size = static_cast<std::uint32_t>(constant->GetSize());
  const std::uint64_t data = constant->GetData();
  const int format = constant->GetFormat();
  // The 64 bits are split into two halves without converting the number: 0x0000000100000002 gives
  // low 2 and high 1. An LREAL needs both halves, the other kinds just the low one.
  const auto low32 = static_cast<std::int32_t>(static_cast<std::uint32_t>(data));
  const auto high32 = static_cast<std::int32_t>(static_cast<std::uint32_t>(data >> 32));
  // This format leaves the width to the size: 4 bytes make a REAL, any other size an LREAL.
  if (format == kConstFormatRealBySize) {
    if (constant->GetSize() == 4) {
      operand->kind = PROXY_OP_REAL_CONST;
      operand->value = low32;
    } else {
      operand->kind = PROXY_OP_LREAL_CONST;
      operand->value = low32;
      operand->valueHigh = high32;
    }
    return 1;
  }
  if (format == kConstFormatReal) {
    operand->kind = PROXY_OP_REAL_CONST;
    operand->value = low32;
    return 1;
  }
  if (format == kConstFormatLReal) {
    operand->kind = PROXY_OP_LREAL_CONST;
    operand->value = low32;
    operand->valueHigh = high32;
    return 1;
  }
  switch (constant->GetSize()) {
    case 1:
      operand->kind = PROXY_OP_BYTE_CONST;
      operand->value = static_cast<std::int32_t>(data & 0xFFFF);
      return 1;
    case 2:
      operand->value = static_cast<std::int32_t>(data & 0xFFFF);
      // An unsigned 40000 does not fit a signed word and becomes a WORD constant. 32767 and below,
      // or a signed constant, keeps the INT kind set at the top.
      if (static_cast<std::uint32_t>(data) > 32767u && !constant->IsSigned()) operand->kind = PROXY_OP_WORD_CONST;
      return 1;
    case 4:
      operand->value = low32;
      // The same rule for 4 bytes: an unsigned 0x80000000 becomes a DWORD, while 0x7FFFFFFF and
      // anything signed becomes a DINT.
      operand->kind = !constant->IsSigned() && static_cast<std::uint32_t>(data) > 0x7FFFFFFFu ? PROXY_OP_DWORD_CONST
                                                                                              : PROXY_OP_DINT_CONST;
      return 1;
    // An integer of any other size, 8 bytes included, is refused. The area, kind and size are
    // already written by then, so the operand must not be used after the failure.
    default:
      return Fail(0, 1409);
  }
}

// Resolves a declared element to area, value, bit and kind. A constant cell is done first and
// returns; then come parameter references, data cells, and contacts and coils, and a bit modifier
// is applied last. Except for constants, the size is left to the caller.
int EBin_CompileMatrixWalker::GetOperandProxyForOperand(ELadderElementDeclared* element, _OperandProxy*& operand) {
  if (!element || !operand || !IsDeclaredElement(*element)) return Fail(0, 1440);
  operand->fbFlag = element->GetFBFlag();
  // Data cells are the declared elements of the data kinds (data/ladder.h):
  // the class of any other is not looked up.
  const int elementKind = element->GetKind();
  const bool dataKind = elementKind == LADDER_DATA_INPUT || elementKind == LADDER_DATA_OUTPUT;
  auto* data = dataKind ? DYNAMIC_DOWNCAST(ELadderData, element) : nullptr;
  if (data && data->IsConstant()) {
    if (!GetOperandProxyForConstantOperand(data->GetConstant(), operand)) return Fail(0, 1453);
    return 1;
  }
  const HVARINDEX vi = element->GetDeclIndex();
  const int index = SornVarIndexGetSignedIndex(vi);
  if (SornVarIndexIsPSBRef(vi)) {
    operand->area = kAreaParam;
    // A parameter has no kind of its own here. The caller supplies it: a contact or coil sets
    // BOOL, a box operand goes through SetOperandProxyTypeAndLength.
    operand->kind = PROXY_OP_NONE;
    operand->indirect = SornVarIndexIsIndirectReference(vi) ? 1 : 0;
    if (SornVarIndexIsUDFBRef(vi)) {
      operand->value = static_cast<std::int32_t>(vi);
      operand->fbReference = 1;
    } else {
      operand->value = SornVarIndexGetIndex(vi) & 0xFFFF;
      operand->fbReference = 0;
    }
  } else if (data) {
    operand->indirect = SornVarIndexIsIndirectReference(vi) ? 1 : 0;
    EVarDecDoc* vars = m_pFillPtrs ? m_pFillPtrs->pVarDecDoc : nullptr;
    DWORD offset = 0;
    int bit = -1;
    const int kind = vars ? vars->GetMemoryAreaOffset(index, operand->area, offset, bit) : 0;
    operand->kind = static_cast<EProxyOperandType>(kind);
    operand->value = static_cast<std::int32_t>(offset);
    // Stored as bit + 1 so that 0 can mean no bit: -1 gives 0, bit 0 gives 1 and bit 15 gives 16.
    operand->bitIndex = static_cast<std::int8_t>(bit + 1);
    // Kind 0 means the declarations gave no memory place. That is accepted for an entry that could
    // be symbolic, or whose name reads as a symbolic or member address. Anything else returns 0
    // without a failure line here; the caller reports its own.
    if (kind == 0) {
      const HVariableEntry* entry = vars ? vars->GetVariableEntry(index) : nullptr;
      if (!entry) return 0;
      HReferenceAddress address;
      SornInitRefAddress(address, entry->m_name);
      if (!entry->CouldBeSymbolic() && !(address.m_flags & (kRefAddressSymbolic | kRefAddressMember))) return 0;
    }
  } else {
    // Missing is written first, and the lookup by index replaces it. It therefore stands when the
    // element has no declaration or the walker has no variable document.
    operand->area = kAreaMissing;
    operand->indirect = index == -1 ? 0 : (SornVarIndexIsIndirectReference(vi) ? 1 : 0);
    if (index >= 0) GetOperandProxyForOperand(index, operand);
  }
  // The modifier picks one bit of the variable, so it overrides the bit and kind found above and
  // must stay the last step. Bit 3 of a word is stored as 4.
  if (SornVarIndexIsModifier(vi)) {
    operand->bitIndex = static_cast<std::int8_t>(element->GetModifier().bitNumber + 1);
    operand->kind = PROXY_OP_BOOL;
  }
  return 1;
}

// Writes area, value, bitIndex and kind and nothing else, so indirect, size and output can be set
// by the caller before or after it. It returns 1 in every case; a variable without a memory place
// shows in the operand itself.
int EBin_CompileMatrixWalker::GetOperandProxyForOperand(int variableIndex, _OperandProxy* operand) {
  // The memory location of a declaration: area, offset and kind (the
  // declarations' answer), bit index = bit + 1. A declaration without a
  // memory place (a symbolic variable, or a name nobody declared) leaves
  // area 0, which the operand compile resolves through the host.
  EVarDecDoc* vars = m_pFillPtrs ? m_pFillPtrs->pVarDecDoc : nullptr;
  if (!vars || !operand) return 1;
  DWORD offset = 0;
  int bit = -1;
  MoxMemoryRangeEnum area = MOX_NONE;
  const int kind = vars->GetMemoryAreaOffset(variableIndex, area, offset, bit);
  operand->area = area;
  operand->value = static_cast<std::int32_t>(offset);
  operand->bitIndex = static_cast<std::int8_t>(bit + 1);
  operand->kind = static_cast<EProxyOperandType>(kind);
  return 1;
}

// ---- data-initialisation boxes and parameterised calls --------------------

int EBin_CompileMatrixWalker::GetInstructionProxyForDataInit(ELadderElement* element, int row, int column,
                                                             _InstructionProxy*& proxy) {
  // Lays out a data-initialisation box as an optional length, the data buffer and exactly one
  // output. The output's size is then set from the instruction id and the length, in place of the
  // size its details gave.
  if (element->GetKind() != LADDER_FUNCTION_HEAD) return Fail(0, 2941);
  HInstructionDefinition* def = proxy->definition;
  // A negative position means that the definition has no length operand; the buffer then moves to
  // operand 0.
  const bool hasLength = def->GetZeroBasedIndexOfInputLengthOperand() >= 0;
  int nextInput = 0;
  if (!FillLeftAndRightWords(element, row, column, proxy, 2961)) return 0;
  const int nOut = def->GetOutputOperandCount();
  const int nIn = def->GetInputOperandCount();
  if (nIn + nOut > kMaxProxyOperands) return Fail(0, 2971);
  proxy->operandCount = nIn + nOut;
  if (nOut != 1) return Fail(0, 2971);
  long length = 1;
  auto* head = static_cast<ELadderFunctionHead*>(element);
  if (hasLength) {
    _OperandProxy* op = proxy->operands[0];
    ZeroOperand(op);
    op->area = kAreaMissing;
    if (const ELadderConstant* constant = head->GetLengthConstant()) {
      op->area = kAreaConst;
      op->kind = PROXY_OP_INT_CONST;
      op->size = 2;
      op->value = static_cast<std::int32_t>(constant->GetData() & 0xFFFF);
      length = static_cast<std::int16_t>(op->value);
    }
    nextInput = 1;
  }
  if (nextInput < nIn) {
    _OperandProxy* op = proxy->operands[nextInput];
    ZeroOperand(op);
    op->area = kAreaMissing;
    auto* init = DYNAMIC_DOWNCAST(ELadderDataInitFunctionHead, element);
    HDataInit* buffer = init ? init->GetBuffer() : nullptr;
    // A head of another class, or one without a buffer, has no data to initialise from and is
    // refused.
    if (!buffer) return Fail(0, 3016);
    // The buffer's identifying value: the kind of record it holds (0 none);
    // the buffer itself travels in the operand's buffer pointer.
    op->value = buffer->GetRecord() ? static_cast<std::int32_t>(buffer->GetRecord()->GetKind()) : 0;
    op->buffer = buffer;
    op->area = kAreaConst;
    op->kind = PROXY_OP_INTERNAL_BUFFER;
    op->size = 2;
    ++nextInput;
  }
  // The output follows the inputs laid down so far: operand 2 with a length and a buffer, operand
  // 1 with the buffer alone.
  _OperandProxy* out = OperandAt(proxy, nextInput, 3048);
  if (!out) return 0;
  ZeroOperand(out);
  out->area = kAreaMissing;
  out->output = 1;
  if (!GetNthFunctionOutputOperandAtPosition(row + 1, column + 1, static_cast<unsigned long>(length), 0, 1,
                                             nextInput, proxy))
    return Fail(0, 3048);
  // Most sizes are the element width times the length, so ten words give 20 bytes. The comm and
  // zeros forms have fixed sizes that ignore the length.
  long size = 0;
  switch (proxy->id) {
    case kIdDataInitWord:
    case kIdDataInitInt:
    case kIdDataInitUint:
      size = 2 * length;
      break;
    case kIdDataInitDword:
    case kIdDataInitReal:
    case kIdDataInitDwordWords:
      size = 4 * length;
      break;
    case kIdDataInitComm:
      size = 22;
      break;
    case kIdDataInitAscii:
      size = length;
      break;
    case kIdDataInitZeros:
      size = 24;
      break;
    case kIdDataInitLong:
      size = 8 * length;
      break;
    // A new data-initialisation id needs a case here, or its box is refused.
    default: return Fail(0, 3095);
  }
  // Outside the bit areas a size is rounded up to whole words. Of the sizes above just the ASCII
  // one can be odd: 5 characters take 6 bytes.
  if (size > 0 && !EBin_Compile_Helper::IsThisMemoryAreaBitAddressable(out->area) && (size % 2) != 0) ++size;
  out->size = static_cast<std::uint32_t>(size);
  // Checks the layout against the definition. A definition with more inputs than the length and
  // the buffer would leave records unfilled, and fails here.
  if (nextInput + 1 != proxy->operandCount) return Fail(0, 3117);
  return 1;
}

// Lays out a parameterised call: operand 0 is the called block's index, then come the inputs and
// the outputs. The block must be resolved first, since typing a parameter looks up the block
// through operand 0.
int EBin_CompileMatrixWalker::GetInstructionProxyForParamCall(ELadderElement* element, int row, int column,
                                                              _InstructionProxy*& proxy) {
  if (!FillLeftAndRightWords(element, row, column, proxy, 3143)) return 0;
  HInstructionDefinition* def = proxy->definition;
  const int nOut = def->GetOutputOperandCount();
  const int nIn = def->GetInputOperandCount();
  if (nIn + nOut > kMaxProxyOperands) return Fail(0, 3143);
  proxy->operandCount = nIn + nOut;
  _OperandProxy* op0 = proxy->operands[0];
  ZeroOperand(op0);
  const CString name = static_cast<ELadderFunctionHead*>(element)->GetName();
  int index = -1;
  if (!name.IsEmpty()) {
    // A named block that the lookup does not find leaves area none, while a call without a name
    // leaves the operand missing.
    index = -2;
    op0->area = MOX_NONE;
  } else {
    op0->area = kAreaMissing;
  }
  if (m_pFillPtrs && m_pFillPtrs->pBlockIndexer) m_pFillPtrs->pBlockIndexer->GetIndexOfSubroutineBlock(name, index);
  if (index > -1) op0->size = 2;
  SetFoundIndex(op0, index);
  // The input count includes the block in operand 0, so one cell fewer is read. With three inputs,
  // the two rows under the head fill operands 1 and 2, and the outputs start at operand 3.
  for (int i = 0; i <= nIn - 2; ++i)
    if (!GetNthFunctionInputOperandAtPosition(row + 1 + i, column - 1, 1, 1 + i, proxy)) return Fail(0, 3204);
  for (int j = 0; j < nOut; ++j)
    if (!GetNthFunctionOutputOperandAtPosition(row + 1 + j, column + 1, 1, j, nOut, nIn + j, proxy))
      return Fail(0, 3226);
  return 1;
}

// ---- control elements -----------------------------------------------------

int EBin_CompileMatrixWalker::GetInstructionProxyForControl(ELadderElement* element, int row, int column,
                                                            _InstructionProxy*& proxy) {
  // Sets up the proxy for a control element: the id is set, then either no operand, just the left
  // connections, or one operand whose index is looked up by the table below. The id for none is
  // set first, so a refusal over missing documents does not leave the previous id standing.
  if (!m_pHelper->SetThisInstructionProxyForThisId(kIdNone, proxy)) return Fail(0, 1208);
  if (!m_pFillPtrs || !m_pFillPtrs->pBlockIndexer || !m_pFillPtrs->pControlTextIndexer || !element)
    return Fail(0, 1211);
  const MoxInstrId id = element->GetInstructionIndex();
  if (!m_pHelper->SetThisInstructionProxyForThisId(id, proxy)) return Fail(0, 1217);
  switch (id) {
    case 260:
    case kIdEmptyRung:
    case kIdEndFor:
      proxy->operandCount = 0;
      return 1;
    // Leaving a loop depends on the rung to its left and has no operand, so the connections are
    // all that is filled.
    case kIdExitFor:
      if (!GetInstructionProxyForInstructionConnectionsLeft(element, row, column, proxy)) return Fail(0, 1237);
      return 1;
    default:
      break;
  }
  proxy->operandCount = 1;
  _OperandProxy* op0 = proxy->operands[0];
  ZeroOperand(op0);
  // The default for the single operand; the builders and ControlTextOperand replace the area when
  // an index or a text is found.
  op0->area = kAreaMissing;
  op0->size = 1;
  // The controls with one operand: a call and a comment with the builder
  // that fills them, the others with their text operand's place (an MCR's
  // or a label's; on the left, with the line of its refusal, or not).
  using Builder = int (EBin_CompileMatrixWalker::*)(ELadderElement*, int, int, _InstructionProxy*&);
  // One control id and how its operand is made. With build set, the remaining fields are not read;
  // leftLine matters just where left is true.
  struct ControlRow {
    MoxInstrId id;
    Builder build;
    bool mcr, left;
    int leftLine;
  };
  static constexpr ControlRow kControls[] = {
      {kIdCall, &EBin_CompileMatrixWalker::GetInstructionProxyForSimpleCall, false, false, 0},
      {kIdComment, &EBin_CompileMatrixWalker::GetInstructionProxyForComment, false, false, 0},
      {kIdJump, nullptr, false, true, 1061},
      {kIdJumpN, nullptr, false, true, 1061},
      {kIdLabel, nullptr, false, false, 0},
      {kIdLabelN, nullptr, false, false, 0},
      {kIdMcr, nullptr, true, true, 1143},
      {kIdMcrN, nullptr, true, true, 1143},
      {kIdEndMcr, nullptr, true, false, 0},
      {kIdEndMcrN, nullptr, true, false, 0},
  };
  for (const ControlRow& control : kControls) {
    if (control.id != id) continue;
    if (control.build) return (this->*control.build)(element, row, column, proxy);
    return ControlTextOperand(element, column, control.mcr, control.left, control.leftLine, proxy);
  }
  // Reached by ids without a row in the table. A NOP is refused without a message box, any other
  // id tells the user first, and both end in the failure below.
  if (id != kIdNop) {
    CString text = proxy->definition ? proxy->definition->GetLDStr() : CString();
    text += " Not Supported Yet";
    AfxMessageBox(text, MB_OK);
  }
  return Fail(0, 1299);
}

// A call without parameters: the block's name is looked up and the connections on both sides are
// filled. A name that is not found leaves area none and still succeeds; an empty name keeps the
// missing area.
int EBin_CompileMatrixWalker::GetInstructionProxyForSimpleCall(ELadderElement* element, int row, int column,
                                                               _InstructionProxy*& proxy) {
  _OperandProxy* op0 = proxy->operands[0];
  int index = -1;
  const CString text = ControlText(element, op0, index);
  m_pFillPtrs->pBlockIndexer->GetIndexOfSubroutineBlock(text, index);
  if (!FillLeftAndRightWords(element, row, column, proxy, 993)) return 0;
  SetFoundIndex(op0, index);
  return 1;
}

// A comment is looked up by its own index and not by its text, and it takes no part in the rung's
// logic, so row and column are unused. An element that is no comment keeps the missing area.
int EBin_CompileMatrixWalker::GetInstructionProxyForComment(ELadderElement* element, int, int,
                                                            _InstructionProxy*& proxy) {
  _OperandProxy* op0 = proxy->operands[0];
  op0->area = kAreaMissing;
  auto* comment = DYNAMIC_DOWNCAST(ELadderComment, element);
  int index = -1;
  if (comment)
    m_pFillPtrs->pControlTextIndexer->GetIndexOfComment(m_pFillPtrs->pBlockDoc, comment->GetIndex(), index);
  SetFoundIndex(op0, index);
  return 1;
}

// The shared builder for jumps, labels and MCRs, whose operand is the index of a name. mcr chooses
// which list is searched, and left says whether the element is driven from its left side, as a
// jump or an MCR start is and a label or an MCR end is not.
int EBin_CompileMatrixWalker::ControlTextOperand(ELadderElement* element, int column, bool mcr, bool left,
                                                 int leftLine, _InstructionProxy*& proxy) {
  _OperandProxy* op0 = proxy->operands[0];
  int index = -1;
  const CString text = ControlText(element, op0, index);
  EControlTextIndexer* indexer = m_pFillPtrs->pControlTextIndexer;
  if (mcr)
    indexer->GetIndexOfMcr(m_pFillPtrs->pBlockDoc, static_cast<const char*>(text), index);
  else
    indexer->GetIndexOfLabel(m_pFillPtrs->pBlockDoc, static_cast<const char*>(text), index);
  if (left && !GetInstructionProxyForInstructionConnectionsLeft(element, 0, column, proxy)) return Fail(0, leftLine);
  // ControlText set area none for a text, so a name that was not found is put back to missing
  // here. A simple call does not do this and keeps area none.
  if (index < 0) op0->area = kAreaMissing;
  SetFoundIndex(op0, index);
  return 1;
}

// ---- DO-IO and called blocks ----------------------------------------------

int EBin_CompileMatrixWalker::CorrectDoIoOperands(_InstructionProxy*& proxy) {
  // Sets the third operand's size from the range that the first two span. The range is counted in
  // points, one for each bit, and then turned into the unit of the third operand's area.
  if (!proxy || proxy->operandCount != 3) return Fail(0, 2881);
  _OperandProxy* start = proxy->operands[0];
  _OperandProxy* end = proxy->operands[1];
  _OperandProxy* third = proxy->operands[2];
  if (!start || !end || !third) return Fail(0, 2889);
  // Stays 0 when the two ends lie in different areas, or in one that is neither bit nor word
  // addressed; the third operand then keeps its size.
  long n = 0;
  if (start->area == end->area) {
    // Both ends belong to the range, hence the + 1: references 1 and 16 span 16 points. In a word
    // area each step is 16 points, so two words make 32.
    const long span = static_cast<long>(end->Reference()) - static_cast<long>(start->Reference()) + 1;
    if (EBin_Compile_Helper::IsThisMemoryAreaBitAddressable(start->area))
      n = span;
    else if (EBin_Compile_Helper::IsThisMemoryAreaOnlyWordAddressable(start->area))
      n = span * 16;
  }
  // An end that lies before its start also comes out below 1 and is passed over without an error.
  if (n < 1) return 1;
  // 20 points give size 20 in a bit area and 2 in a word area, where a part of a word counts as a
  // whole one.
  if (EBin_Compile_Helper::IsThisMemoryAreaBitAddressable(third->area))
    third->size = static_cast<std::uint32_t>(n & 0xFFFF);
  else if (EBin_Compile_Helper::IsThisMemoryAreaOnlyWordAddressable(third->area))
    third->size = static_cast<std::uint32_t>(n / 16 + (n % 16 ? 1 : 0));
  return 1;
}

// Finds the type of a called block's parameter from its name, such as "X3" for the third input.
// The optional outputs may be null. They are untouched when the block, the name or the number does
// not lead to a parameter.
EDataType EBin_CompileMatrixWalker::ResolveSubrParamDataType(int blockIndex, const char* parameterName,
                                                             CString* nameOut, int* lengthOut, CString* typeNameOut,
                                                             unsigned char* modeOut, CString* guidOut) {
  const auto unresolved = static_cast<EDataType>(DT_UNRESOLVED);
  // The call leaves its result in m_pBlockHeader, which is why the member is tested next.
  GetBlockHeader(blockIndex);
  if (!m_pBlockHeader) return unresolved;
  auto* parms = dynamic_cast<EParmsProp*>(m_pBlockHeader->GetProperties(PROP_PARMS));
  EBlockParmArray* array = parms ? parms->GetParmArray() : nullptr;
  if (!array) return unresolved;
  // "X<n>" names input n, any other first letter output n; an empty name
  // names nothing (there is no number to read after its first letter).
  if (!parameterName || !parameterName[0]) return unresolved;
  const bool input = parameterName[0] == 'X';
  // strtol sets errno on overflow but does not clear it, so an old error would otherwise be taken
  // for a bad number.
  errno = 0;
  char* endOfNumber = nullptr;
  const long number = std::strtol(parameterName + 1, &endOfNumber, 10);
  if (errno || endOfNumber == parameterName + 1) return unresolved;
  // Names count from 1 and the array from 0: "X3" reads entry 2, and "X0" gives -1, which is
  // refused.
  const auto n = static_cast<std::int16_t>(number - 1);
  if (n < 0 || n >= array->GetSize()) return unresolved;
  auto* typed = dynamic_cast<EBlockParmType*>(array->GetAt(n));
  if (!typed) return unresolved;
  const int code = input ? typed->GetInputType() : typed->GetOutputType();
  // A type code beyond the table gives the unresolved type, yet the outputs below are still
  // filled, so a caller can have the name and length without a known type.
  const EDataType result = code < kParmTypeCount ? static_cast<EDataType>(kParmTypeTable[code]) : unresolved;
  if (input) {
    if (nameOut) *nameOut = typed->GetInputParm();
    if (lengthOut) *lengthOut = typed->GetInputLength();
    if (typeNameOut) *typeNameOut = typed->GetTypeName();
    if (modeOut) *modeOut = typed->GetInputPassingKind();
    if (guidOut) *guidOut = typed->GetInputExtraTypeGUID();
  } else {
    // An output has no passing kind, so modeOut keeps the caller's value. The type name comes from
    // the same getter as for an input.
    if (nameOut) *nameOut = typed->GetOutputParm();
    if (lengthOut) *lengthOut = typed->GetOutputLength();
    if (typeNameOut) *typeNameOut = typed->GetTypeName();
    if (guidOut) *guidOut = typed->GetOutputExtraTypeGUID();
  }
  return result;
}
