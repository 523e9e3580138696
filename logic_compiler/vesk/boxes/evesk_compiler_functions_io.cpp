// logic_compiler (library): EVesk_Compiler, the inputs and outputs of a
// function box: power flows (0x06, 0x07), data operands in data cells,
// data-flow values passed between boxes, unwired optional operands (0x01)
// and the in-out write-back bookkeeping.
#include <algorithm>
#include <cstdint>
#include <string>

#include "base/ebin_ids.h"
#include "data/gmatrix.h"
#include "data/ladder.h"
#include "lumo/gfile.h"
#include "matrix/ebin_compilematrixwalker.h"
#include "sorn/instructionset.h"
#include "sorn/sorn_vesk.h"
#include "vesk/boxes/evesk_rungwalk.h"
#include "vesk/evesk_compiler.h"
#include "vesk/evesk_compiler_internal.h"
#include "vesk/report/evesk_report_helpers.h"

// Trace directions and side masks of the matrix walker.
using logic_compiler::kDirNone;
using logic_compiler::kDirRight;

using logic_compiler::ebin_ids::IsDataKind;
using logic_compiler::ebin_ids::IsFunctionKind;
using logic_compiler::ebin_ids::IsParameterizedBlockCall;
using logic_compiler::ebin_ids::kIdArraySize;
using logic_compiler::ebin_ids::kIdArraySizeFirst;
using logic_compiler::ebin_ids::kIdArraySizeSecond;
using logic_compiler::ebin_ids::kIdBlockCall;
using logic_compiler::ebin_ids::kIdBlockCallInOut;
using logic_compiler::ebin_ids::kIdFor;
using logic_compiler::ebin_ids::kIdSizeOf;
using logic_compiler::vesk::getBitLength;

namespace {

constexpr BYTE kWireSelector = 7;
// A structure type's two sizes as the host's symbolics give them (bits and
// bytes of one element; one of them 0 for a single-segment type); false
// when the host does not know the type.
bool StructureSizes(ITolvSymbolics* symbolics, const std::string& typeName, std::uint32_t& bits,
                    std::uint32_t& bytes) {
  bits = bytes = 0;
  if (!symbolics || typeName.empty()) return false;
  logic_compiler::vesk::Bstr name(typeName.c_str());
  return SUCCEEDED(symbolics->GetStructureSizes(name.get(), &bits, &bytes));
}

// The bits of length elements of a structure of these sizes (bits when
// not 0, else bytes times 8), held below 2^31 so that no sum with it wraps:
// a value that large is far above the data-flow area and refused there.
std::uint32_t StructureFlowBits(std::uint32_t bits, std::uint32_t bytes, int length) {
  const std::uint64_t one = bits ? bits : std::uint64_t{bytes} * 8;
  const std::uint64_t all = one * static_cast<std::uint64_t>(length < 0 ? 0 : length);
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(all, 0x7FFFFFFFu));
}

}  // namespace

bool EVesk_Compiler::processFunctionInputs(MoxInstrId id, HInstructionDefinition* def,
                                           ELadderElement* headCell, int row, int column) {
  auto* head = static_cast<ELadderFunctionHead*>(headCell);
  bool ok = true;
  const int n = def->GetInputOperandCount();
  // The EN flows.
  HFlowData flow;
  def->GetENInfo(flow);
  if (flow.enKeepsFlow) m_boxes.rungWalk->emitFlowByte(0x06, -1, 0);
  if (flow.enIsFlowInput) m_boxes.rungWalk->emitFlowByte(0x06, -1, 0);
  int entryIndex = -1;
  int leading = -1;
  if (isLeadingInputFunction(id))
    ok = processLeadingFunctionInput(id, def, head, row, column, leading, entryIndex);
  // Each input by its row: a flow, an unwired input, an operand, or a
  // power or data flow from the left; then an in-out's write-back.
  CPoint p{column - 1, row + 1};
  for (int i = 0; i < n && ok; ++i, ++p.y) {
    const HOperandDetails* details = def->GetInputOperandDetails(i);
    if (details && details->IsVirtual()) {
      --p.y;
      continue;
    }
    if (i == leading) continue;
    ELadderElement* cell = CellAt(p.y, p.x);
    if (cell && cell->GetKind() == LADDER_DATA_OUTPUT && cell->IsTouched()) {
      auto* k = static_cast<ELadderElementConnectable*>(cell);
      if (!(k->IsRightConnected() && (k->IsTopConnected() || k->IsBottomConnected()))) cell = nullptr;
    }
    int type = details ? static_cast<int>(details->GetDataType()) : 0;
    if ((IsParameterizedBlockCall(id) || id == kIdBlockCallInOut || id == kIdBlockCall) &&
        details && cell) {
      if (type == DT_FROM_CALLED_BLOCK || IsParameterizedBlockCall(id))
        type =
            calledParameterType(details->GetIdentifier());
      if (type == DT_NO_FLOW &&
          (cell->GetKind() == LADDER_DATA_OUTPUT || IsFunctionKind(cell->GetKind())))
        continue;
    }
    bool inOut = false;
    if (details && type == DT_FLOW) {
      processFlowFunctionInput(details, cell, p);
      continue;
    }
    if (!cell) {
      processMissingFunctionInput(id, def, details, i, n, type, p);
      continue;
    }
    if (IsDataKind(cell->GetKind()) && !isInputFlow(cell)) {
      ok = processDataFunctionInput(id, head, cell, details, i, p, inOut);
    } else if (!processWiredFunctionInput(id, head, details, row, column, p, entryIndex, inOut)) {
      return false;
    }
    if (inOut && ok) writeInOutWriteBack(head, p);
  }
  finishFunctionInputs(id, entryIndex);
  return ok;
}

// The leading input of a leading-input function, compiled before the
// others (and the box's length constant).
bool EVesk_Compiler::processLeadingFunctionInput(MoxInstrId id, HInstructionDefinition* def,
                                                 ELadderElement* headCell, int row, int column,
                                                 int& leading, int& entryIndex) {
  auto* head = static_cast<ELadderFunctionHead*>(headCell);
  bool ok = true;
  getLeadingInputIndex(id, leading);
  if (leading != -1) {
    CPoint source{column - 1, row + 1 + leading};
    for (int i = 0; i < leading; ++i) {
      const HOperandDetails* d = def->GetInputOperandDetails(i);
      if (d && d->IsVirtual()) --source.y;
    }
    bool elementOk = true;
    int index = leading;
    int r = row, c = column;
    ProcessFunctionInputElement(id, def, head, index, entryIndex, def->GetInputOperandDetails(leading),
                                source, elementOk, r, c);
    if (!elementOk) ok = false;
  }
  if (head->RequiresArrayLength()) ok = processConstant(head, row, column);
  return ok;
}

// An input that takes a power flow: 0x06 for a wired one, 0x01 for none.
void EVesk_Compiler::processFlowFunctionInput(const HOperandDetails* details, ELadderElement* cell,
                                              CPoint p) {
  if (cell) {
    if (cell->GetKind() == LADDER_DATA_INPUT)
      ProcessError(true, nullptr, TOLV_OPERAND_MUST_BE_FLOW, p.y, p.x, -1, VESK_BLOCK_LADDER,
                   nullptr);
    m_boxes.rungWalk->emitFlowByte(0x06, -1, 0);
  } else {
    // Open: by the rule of every open pin (the flow byte is written all
    // the same; a refusal fails the block).
    if (openInputPin(0, nullptr, details, 0, 1, DT_FLOW).form == OpenPin::kRefused)
      ProcessError(true, nullptr, TOLV_OPERAND_MUST_BE_FLOW, p.y, p.x, -1, VESK_BLOCK_LADDER,
                   nullptr);
    m_boxes.rungWalk->emitFlowByte(0x01, 0, 0);
  }
}

// An unwired input: 0x01 where the box's rules allow it, else an error
// (openInputPin, the rule of an IL call's open argument too).
void EVesk_Compiler::processMissingFunctionInput(MoxInstrId id, HInstructionDefinition* def,
                                                 const HOperandDetails* details, int i, int n,
                                                 int type, CPoint p) {
  const OpenPin pin = openInputPin(id, def, details, i, n, type);
  if (pin.form == OpenPin::kNoOperand)
    m_boxes.rungWalk->emitFlowByte(0x01, 0, 0);
  else if (pin.form == OpenPin::kRefused)
    ProcessError(pin.pin.c_str(), pin.code, p.y, p.x, -1);
}

// An operand in a data cell (an in-out one after 0x15).
bool EVesk_Compiler::processDataFunctionInput(MoxInstrId id, ELadderElement* headCell,
                                              ELadderElement* cell, const HOperandDetails* details,
                                              int i, CPoint p, bool& inOut) {
  auto* head = static_cast<ELadderFunctionHead*>(headCell);
  bool ok = true;
  cell->Touch(1);
  if (details && details->IsVarInOut()) {
    m_boxes.rungWalk->emitFlowByte(0x15, 0, 0);
    inOut = true;
  }
  MoxMemoryRangeEnum area = static_cast<MoxMemoryRangeEnum>(0);
  int offset = -1;
  auto* declared = static_cast<ELadderElementDeclared*>(cell);
  if (id == kIdSizeOf)
    ok = processSIZEOFInputOperand(declared, true, p.y, p.x, &area, &offset);
  else if (id == kIdArraySize || id == kIdArraySizeFirst || id == kIdArraySizeSecond)
    ok = processARRAYSIZEInputOperand(id, declared, true, p.y, p.x, &area, &offset);
  else
    ok = processOperand(declared, true, p.y, p.x, &area, &offset);
  if (ok)
    ok = performSpecialOperandChecks(cell, head, id, true, i, p.y, p.x, area, offset, details);
  return ok;
}

// A wire from the left: a power flow, or a data-flow value of an earlier
// box; false when the input must be a constant (the box stops).
bool EVesk_Compiler::processWiredFunctionInput(MoxInstrId id, ELadderElement* headCell,
                                               const HOperandDetails* details, int row, int column,
                                               CPoint p, int& entryIndex, bool& inOut) {
  auto* head = static_cast<ELadderFunctionHead*>(headCell);
  bool muted = false;
  if (!details)
    ProcessError(nullptr, TOLV_MISSING_INPUT_OPERAND, p.y, p.x, -1);
  if (details && details->MustBeConstant()) {
    ProcessError(details->GetIdentifier(), TOLV_MUST_BE_CONSTANT, p.y, p.x, -1);
    return false;
  }
  if (details && !details->CanBeFlow()) {
    ProcessError(details->GetIdentifier(), TOLV_OPERAND_CANNOT_BE_FLOW, p.y, p.x, -1);
    muted = true;
  }
  EDataType t;
  int length = 0;
  if (isPowerFlow(details, t, length, head, p, Matrix(), true)) {
    if (length == 1 || static_cast<int>(t) == DT_FLOW)
      m_boxes.rungWalk->emitFlowByte(0x06, -1, 0);
    else
      ProcessError(true, nullptr, TOLV_MORE_THAN_1_BIT_FLOW, row, column, -1,
                   VESK_BLOCK_LADDER, nullptr);
  } else {
    processDataFlowFunctionInput(id, details, t, length, muted, row, column, p, entryIndex, inOut);
  }
  return true;
}

// A data-flow value consumed here: the record of the earlier box's output,
// its size reference, and the data-flow space given back.
void EVesk_Compiler::processDataFlowFunctionInput(MoxInstrId id, const HOperandDetails* details,
                                                  EDataType t, int length, bool muted, int row,
                                                  int column, CPoint p, int& entryIndex,
                                                  bool& inOut) {
  if (entryIndex < 0) entryIndex = getPendingDataFlowFunctionIndex(row, column);
  VESK_DF_RECORD* record = nullptr;
  int recordIndex = -1;
  if (entryIndex >= 0) {
    auto& records = m_boxes.pendingDataFlows[entryIndex].records;
    for (int k = 0; k < static_cast<int>(records.size()); ++k)
      if (records[k].row == p.y && records[k].column == p.x) {
        record = &records[k];
        recordIndex = k;
      }
  }
  if (!record) {
    if (!muted && static_cast<int>(t) != DT_NO_FLOW)
      ProcessError(true, nullptr, TOLV_DATA_FLOW_WRONG_SIZE, p.y, p.x, -1, VESK_BLOCK_LADDER,
                   nullptr);
    return;
  }
  std::uint32_t needed = record->reference ? 56 : static_cast<std::uint32_t>(getBitLength(t)) * length;
  std::uint32_t elementBytes = 0;
  if (static_cast<int>(t) == DT_STRUCTURE) {
    // A structure needs its own size, from the host.
    std::uint32_t bits = 0, bytes = 0;
    if (details && StructureSizes(iSymbolics(), details->m_structureTypeName, bits, bytes)) {
      if (!record->reference) needed = StructureFlowBits(bits, bytes, length);
      elementBytes = bits ? bits / 8 : bytes;
    } else {
      elementBytes = record->bytes;
    }
  }
  if (record->bits < needed && !muted)
    ProcessError(true, nullptr, TOLV_DATA_FLOW_WRONG_SIZE, p.y, p.x, -1, VESK_BLOCK_LADDER,
                 nullptr);
  if (details && details->m_sizeReference) {
    std::uint32_t size = elementBytes;
    if (size == 0 && static_cast<int>(t) == DT_ENUMERATION) size = 2;
    if (size == 0 && !muted)
      ProcessError(true, nullptr, TOLV_DATA_FLOW_WRONG_SIZE, p.y, p.x, -1, VESK_BLOCK_LADDER,
                   nullptr);
    BYTE prefix[5] = {0x12};
    logic_compiler::vesk::PutLe32(prefix + 1, size);
    WriteByteBuffer(prefix, 5, false);
  }
  if (details && details->IsVarInOut()) {
    m_boxes.rungWalk->emitFlowByte(0x15, 0, 0);
    inOut = true;
  }
  BYTE ref[6] = {static_cast<BYTE>(record->reference ? 0x13 : 0x09), kWireSelector};
  logic_compiler::vesk::PutLe32(ref + 2, record->offset);
  WriteByteBuffer(ref, 6, false);
  if (!IsParameterizedBlockCall(id))
    recoverDataFlowSpace(m_boxes.pendingDataFlows[entryIndex], recordIndex);
  if (!m_boxes.producedDataFlows.empty()) {
    const VESK_DF_RECORD& newest = m_boxes.producedDataFlows.back();
    const std::uint16_t end = static_cast<std::uint16_t>(newest.offset + newest.bytes);
    if (m_boxes.dataFlowTop < end) m_boxes.dataFlowTop = end;
  }
}

// Whether the output side of the in-out parameter whose input stands at
// source cell p (the box's output on the same row) passes its value on as
// a data-flow value: wired on to the right, not into one data cell and not
// as a power flow. Only such an output patches a write-back placeholder.
bool EVesk_Compiler::inOutOutputFeedsDataFlow(ELadderElement* head, CPoint p) {
  auto* boxCell = DYNAMIC_DOWNCAST(ELadderFunctionSegment, CellAt(p.y, p.x + 1));
  const HOperandDetails* output = boxCell ? boxCell->GetOutputOperandDetails() : nullptr;
  if (!output || !output->IsVarInOut()) return false;
  int sides = kDirNone;
  const int connections = m_boxes.rungWalk->countConnections(boxCell, 1, sides);
  if (connections == 0 || !(sides & kDirRight)) return false;
  ELadderElement* right = CellAt(p.y, p.x + 2);
  if (right && IsDataKind(right->GetKind()) && connections == 1) return false;
  EDataType type;
  int length = 0;
  CPoint cell{p.x + 2, p.y};
  return !isPowerFlow(output, type, length, head, cell, Matrix(), false);
}

// The in-out write-back: a placeholder for the output's data-flow offset,
// or 0x01 when the output passes on no data-flow value (not wired on, or
// written into its data cell or as a power flow, which patch nothing: a
// placeholder left at 0 would send the write-back to the data-flow area's
// first slot).
void EVesk_Compiler::writeInOutWriteBack(ELadderElement* head, CPoint p) {
  if (!inOutOutputFeedsDataFlow(head, p)) {
    m_boxes.rungWalk->emitFlowByte(0x01, 0, 0);
  } else {
    const BYTE prefix[2] = {0x14, kWireSelector};
    WriteByteBuffer(prefix, 2, false);
    m_boxes.inOutPatchPositions.push_back(logic_compiler::vesk::WriterPosition(codeWriter()));
    const BYTE zero[4] = {0, 0, 0, 0};
    WriteByteBuffer(zero, 4, false);
  }
}

// After the inputs: the FOR loop's end address placeholder, and the box's
// pending data-flow entry given up.
void EVesk_Compiler::finishFunctionInputs(MoxInstrId id, int entryIndex) {
  if (id == kIdFor && m_boxes.rungWalk->forLoopOpen()) {
    m_boxes.rungWalk->emitFlowByte(0x05, 0, 0);
    m_boxes.rungWalk->setForLoopPatch(logic_compiler::vesk::WriterPosition(codeWriter()));
    const BYTE zero[4] = {0, 0, 0, 0};
    WriteByteBuffer(zero, 4, false);
  }
  if (entryIndex >= 0 && entryIndex < static_cast<int>(m_boxes.pendingDataFlows.size()))
    m_boxes.pendingDataFlows.erase(m_boxes.pendingDataFlows.begin() + entryIndex);
}

bool EVesk_Compiler::ProcessFunctionInputElement(MoxInstrId id, HInstructionDefinition* def,
                                                 ELadderElement* head, int& index,
                                                 int& entryIndex, const HOperandDetails* details,
                                                 CPoint& source, bool& ok, int& row, int& column) {
  if (details && details->IsVirtual()) {
    --source.y;
    return true;
  }
  ELadderElement* cell = CellAt(source.y, source.x);
  if (!cell) {
    // An unwired leading input goes by the rules of every unwired input.
    processMissingFunctionInput(id, def, details, index, def->GetInputOperandCount(),
                                details ? static_cast<int>(details->GetDataType()) : 0, source);
    return true;
  }
  if (IsDataKind(cell->GetKind()) && !isInputFlow(cell)) {
    cell->Touch(1);
    MoxMemoryRangeEnum area = static_cast<MoxMemoryRangeEnum>(0);
    int offset = -1;
    ok = processOperand(static_cast<ELadderElementDeclared*>(cell), true, source.y, source.x, &area,
                        &offset);
    if (ok)
      ok = performSpecialOperandChecks(cell, head, id, true, index, source.y, source.x, area,
                                       offset, details);
    return true;
  }
  if (details && details->MustBeConstant()) {
    ProcessError(details->GetIdentifier(), TOLV_MUST_BE_CONSTANT, source.y, source.x, -1);
    return false;
  }
  EDataType t;
  int length = 0;
  if (isPowerFlow(details, t, length, head, source, Matrix(), true)) {
    m_boxes.rungWalk->emitFlowByte(0x06, -1, 0);
    return true;
  }
  if (entryIndex < 0) entryIndex = getPendingDataFlowFunctionIndex(row, column);
  if (entryIndex >= 0) {
    auto& records = m_boxes.pendingDataFlows[entryIndex].records;
    for (const VESK_DF_RECORD& r : records) {
      if (r.row != source.y || r.column != source.x) continue;
      BYTE ref[6] = {0x09, kWireSelector};
      logic_compiler::vesk::PutLe32(ref + 2, r.offset);
      WriteByteBuffer(ref, 6, false);
      return true;
    }
  }
  ProcessError(true, nullptr, TOLV_DATA_FLOW_WRONG_SIZE, source.y, source.x, -1, VESK_BLOCK_LADDER,
               nullptr);
  return true;
}

bool EVesk_Compiler::processMissingOutput(MoxInstrId id, const HInstructionDefinition* def,
                                          const HOperandDetails* details, int k, int row,
                                          int column, bool needsInstance) {
  const OpenPin pin = openOutputPin(id, def, details, k, needsInstance);
  if (pin.form == OpenPin::kRefused)
    ProcessError(pin.pin.c_str(), pin.code, row, column + 1, -1);
  else if (pin.form == OpenPin::kNoOperand)
    m_boxes.rungWalk->emitFlowByte(0x01, 0, 0);
  return true;
}

bool EVesk_Compiler::produceDataFlow(const HOperandDetails* details, EDataType t, int length,
                                     int row, int column) {
  // A data-flow value produced here.
  VESK_DF_RECORD record;
  record.row = row;
  record.column = column;
  if (details->IsVarInOut()) {
    record.bits = 64;
    record.bytes = 8;
    record.reference = 1;
    record.typeName = details->m_structureTypeName;
  } else {
    record.bits = static_cast<std::uint32_t>(getBitLength(t)) *
                  static_cast<std::uint32_t>(length < 0 ? 0 : length);
    if (static_cast<int>(t) == DT_STRUCTURE) {
      // A structure takes its own size in the data-flow area, as the
      // host's symbolics give it; one whose size they do not give (a
      // generic output typed only by an operand it does not have) or one in
      // two segments cannot be carried.
      std::uint32_t bits = 0, bytes = 0;
      if (!StructureSizes(iSymbolics(), details->m_structureTypeName, bits, bytes) ||
          (bits && bytes)) {
        ProcessError(details->GetIdentifier(), TOLV_OPERAND_CANNOT_BE_FLOW, row, column, -1);
        return false;
      }
      record.bits = StructureFlowBits(bits, bytes, length);
    }
    record.bytes = record.bits / 8 + (record.bits % 8 ? 1 : 0);
    if (static_cast<int>(t) == DT_STRUCTURE) record.typeName = details->m_structureTypeName;
    if (static_cast<int>(t) == DT_ENUMERATION) record.typeName = details->GetEnumSubType();
  }
  record.offset = m_boxes.dataFlowTop;
  m_boxes.dataFlowTop = static_cast<std::uint16_t>(m_boxes.dataFlowTop + record.bytes);
  raiseTemporaryBytes(m_boxes.dataFlowTop);
  if (record.offset + record.bytes > 1024)
    ProcessError(true, nullptr, TOLV_DATA_FLOW_EXCEEDS_RUNG_LIMIT, row, column, -1,
                 VESK_BLOCK_LADDER, nullptr);
  if (record.reference) {
    if (m_boxes.inOutPatchPositions.empty()) {
      ReportInternalError(__LINE__, logic_compiler::kUnitVeskFunctions);  // no write-back place
      return false;
    }
    const std::uint32_t at = m_boxes.inOutPatchPositions.back();
    m_boxes.inOutPatchPositions.pop_back();
    BYTE field[4];
    logic_compiler::vesk::PutLe32(field, record.offset);
    logic_compiler::vesk::PatchAt(codeWriter(), at, field, 4);
  } else {
    BYTE ref[6] = {0x09, kWireSelector};
    logic_compiler::vesk::PutLe32(ref + 2, record.offset);
    WriteByteBuffer(ref, 6, false);
  }
  m_boxes.producedDataFlows.push_back(record);
  return true;
}

bool EVesk_Compiler::processFunctionOutput(int index, MoxInstrId id, GMatrix* matrix,
                                           ELadderElement* head, const HOperandDetails* details,
                                           int row, int column, bool needsInstance) {
  int type = static_cast<int>(details->GetDataType());
  if (type == DT_NO_FLOW && isLeadingInputFunction(id)) return true;
  ELadderElementConnectable* boxCell = m_boxes.rungWalk->ConnectableAt(row, column);
  int flags = 0;
  const int n = boxCell ? m_boxes.rungWalk->countConnections(boxCell, 1, flags) : 0;
  if (n == 0 || !(flags & 1))
    return processMissingOutput(
        id, head ? static_cast<ELadderFunctionHead*>(head)->GetDefinition() : nullptr, details,
        index, row, column, needsInstance);
  ELadderElement* right = CellAt(row, column + 1);
  if ((flags & 1) && right) {
    if ((IsParameterizedBlockCall(id) || id == kIdBlockCallInOut || id == kIdBlockCall) &&
        MatrixWalker()) {
      if (type == DT_FROM_CALLED_BLOCK || IsParameterizedBlockCall(id))
        type =
            calledParameterType(details->GetIdentifier());
      if (type == DT_NO_FLOW &&
          (right->GetKind() == LADDER_DATA_INPUT || IsFunctionKind(right->GetKind())))
        return true;
    }
    if (IsDataKind(right->GetKind())) {
      right->Touch(1);
      MoxMemoryRangeEnum area = static_cast<MoxMemoryRangeEnum>(0);
      int offset = -1;
      bool ok = processOperand(static_cast<ELadderElementDeclared*>(right), true, row, column + 1,
                               &area, &offset);
      if (ok)
        ok = performSpecialOperandChecks(right, head, id, false, index, row, column + 1, area,
                                         offset, nullptr);
      if (n > 1) {
        ProcessError(true, nullptr, TOLV_MULTIPLE_OPERANDS, row, column + 1, -1,
                     VESK_BLOCK_LADDER, nullptr);
        flags &= ~1;
      } else {
        if (ok && (type == DT_BIT || type == DT_BOOL))
          ok = m_boxes.rungWalk->updateCoilMap(head, row, column, id, area, offset, 1);
        return ok;
      }
    }
  }
  // (The rung's graph leads a flow output on.)
  EDataType t;
  int length = 0;
  CPoint cell{column + 1, row};
  if (isPowerFlow(details, t, length, head, cell, matrix, false)) {
    if (length == 1 || static_cast<int>(t) == DT_FLOW) {
      m_boxes.rungWalk->emitFlowByte(0x07, +1, 0);
      m_boxes.rungWalk->depthTest(row, column);
    } else {
      ProcessError(true, nullptr, TOLV_MORE_THAN_1_BIT_FLOW, row, column, -1, VESK_BLOCK_LADDER,
                   nullptr);
    }
    return true;
  }
  return produceDataFlow(details, t, length, row, column);
}
