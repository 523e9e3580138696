// logic_compiler (library): EVesk_Compiler, function boxes of ladder
// rungs: the box compile (flow restores, call frame, length, instance,
// inputs, outputs) and its ENO's byte (the rung's graph leads it on); the
// leading-input tables.
#include "base/ebin_ids.h"
#include "base/ebin_language.h"
#include "data/blockdoc.h"
#include "data/gmatrix.h"
#include "data/ladder.h"
#include "lumo/gfile.h"
#include "matrix/ebin_compilematrixwalker.h"
#include "sorn/instructionset.h"
#include "sorn/sorn_ladder.h"
#include "sorn/sorn_vesk.h"
#include "tolvhelpers/tolvhelpers.h"
#include "vesk/boxes/evesk_rungwalk.h"
#include "vesk/evesk_compiler.h"
#include "vesk/evesk_compiler_internal.h"
#include "vesktypes/evesk_slotvalue.h"
#include "vesk/report/evesk_report_helpers.h"

// Trace directions and side masks of the matrix walker.
using logic_compiler::kDirNone;

using logic_compiler::ebin_ids::IsDataInit;
using logic_compiler::ebin_ids::IsDataKind;
using logic_compiler::ebin_ids::IsSizedCopy;
using logic_compiler::ebin_ids::kIdBlockCall;
using logic_compiler::ebin_ids::kIdBlockCallInOut;
using logic_compiler::ebin_ids::kIdDataInitZeros;
using logic_compiler::ebin_ids::kIdFor;
using logic_compiler::vesk::boxTakesLength;
using logic_compiler::vesk::doesInstructionRequireFWCheck;

bool isInputFlow(ELadderElement* cell) {
  if (!cell) return false;
  const int kind = cell->GetKind();
  if (!IsDataKind(kind)) return true;
  if (kind == LADDER_DATA_OUTPUT)
    return cell->IsKindOf(RUNTIME_CLASS(ELadderElementConnectable)) &&
           static_cast<ELadderElementConnectable*>(cell)->IsRightEnabled();
  return false;
}

bool EVesk_Compiler::isPowerFlow(const HOperandDetails* details, EDataType& type, int& length,
                                 ELadderElement* head, CPoint& cell, GMatrix*, bool leftSide) {
  length = details ? details->GetLength() : 0;
  type = details ? details->GetDataType() : DT_UNRESOLVED;
  auto* fh = DYNAMIC_DOWNCAST(ELadderFunctionHead, head);
  const bool paramHead = DYNAMIC_DOWNCAST(ELadderParamFunctionHead, head) != nullptr;
  if (details && (static_cast<int>(type) == DT_FROM_CALLED_BLOCK || paramHead)) {
    if (CalledBlockIndex() < 0 && fh && !fh->GetName().IsEmpty() && coordinator() &&
        coordinator()->pBlockIndexer) {
      int index = -1;
      if (coordinator()->pBlockIndexer->GetIndexOfSubroutineBlock(fh->GetName(), index))
        setCalledBlock(index);
    }
    // The two block calls take the types their definition gives, but a pin
    // it types by the called block is that block's parameter.
    const bool ownTypes =
        paramHead && fh && (fh->GetIID() == kIdBlockCallInOut || fh->GetIID() == kIdBlockCall) &&
        static_cast<int>(type) != DT_FROM_CALLED_BLOCK;
    if (!ownTypes && MatrixWalker()) {
      int l = length;
      type = calledParameterType(details->GetIdentifier(),
                                                      nullptr, &l);
      length = l;
    }
  }
  if (details && !details->IsLengthMultiplerRequired() && !details->ArrayLengthCheckBasedOnLen() &&
      !details->ArrayLengthCheckBasedOnBitLen() && details->ArrayLengthCheckBasedOnParam()) {
    const int k = details->ArrayLengthCheckBasedOnParam();
    auto* segment =
        DYNAMIC_DOWNCAST(ELadderFunctionSegment, CellAt(cell.y, leftSide ? cell.x + 1 : cell.x - 1));
    if (segment) {
      // The segment's position counts from 1 (the head's row is 0); the
      // rule counts inputs from 0.
      const int position = segment->GetPos() - 1;
      auto* data = DYNAMIC_DOWNCAST(
          ELadderDataInput, CellAt(cell.y - position + 1 + k, leftSide ? cell.x : cell.x - 2));
      if (data && data->IsConstant()) length = static_cast<int>(data->GetConstant()->GetData());
    }
  } else if (fh && fh->RequiresArrayLength() && fh->GetLengthConstant() && details) {
    const long long value = static_cast<long long>(fh->GetLengthConstant()->GetData());
    if (details->ArrayLengthCheckBasedOnLen())
      length = static_cast<int>(value);
    else if (details->ArrayLengthCheckBasedOnBitLen())
      length = static_cast<int>(value / 8 + (value % 8 ? 1 : 0));
    else if (static_cast<std::int16_t>(details->IsLengthMultiplerRequired()) != 0)
      length = details->IsLengthMultiplerRequired();
  } else if (details && details->ArrayLengthSevenCheck()) {
    length = 7;
  }
  const int t = static_cast<int>(type);
  if (t == DT_FLOW) return true;
  return (t == DT_BIT || t == DT_BOOL) && length == 1;
}

int EVesk_Compiler::getNumberOfFlowInputs(HInstructionDefinition* def, int row, int column,
                                          ELadderElement* head) {
  const int n = def->GetInputOperandCount();
  if (n == 0) return 0;
  int flows = 0, data = 0;
  bool lastWasFlow = false;
  CPoint p{column - 1, row + 1};
  for (int i = 0; i < n; ++i, ++p.y) {
    const HOperandDetails* details = def->GetInputOperandDetails(i);
    if (details && details->IsVirtual()) {
      --p.y;
      continue;
    }
    if (details) {
      int t = static_cast<int>(details->GetDataType());
      if (t == DT_FROM_CALLED_BLOCK && MatrixWalker())
        t = calledParameterType(details->GetIdentifier());
      if (t == DT_NO_FLOW) continue;
    }
    if (!isInputFlow(CellAt(p.y, p.x))) continue;
    EDataType type;
    int length = 0;
    if (isPowerFlow(details, type, length, head, p, Matrix(), true)) {
      ++flows;
      lastWasFlow = true;
    } else {
      ++data;
      lastWasFlow = false;
    }
  }
  if (flows == 0 && data == 0) return 0;
  return flows + (lastWasFlow ? 0 : 1);
}

void EVesk_Compiler::takeDataFlowAtInput(ELadderFunctionSegment* segment, ELadderFunctionHead* head,
                                         int row, int column, int position) {
  // The value on the path goes to this input: a record of the box's
  // pending data flows, its type checked against the input's.
  const int headRow = row - position;
  int index = getPendingDataFlowFunctionIndex(headRow, column);
  if (index < 0) {
    m_boxes.pendingDataFlows.push_back(VESK_PENDING_DF_ENTRY{headRow, column, {}});
    index = static_cast<int>(m_boxes.pendingDataFlows.size()) - 1;
  }
  VESK_DF_RECORD record = m_boxes.producedDataFlows.back();
  const HOperandDetails* input = segment->GetInputOperandDetails();
  bool typeOk = true;
  if (input && input->IsVarInOut())
    typeOk =
        !record.typeName.empty() &&
        CString(record.typeName.c_str()).CompareNoCase(input->m_structureTypeName.c_str()) == 0;
  else if (!record.typeName.empty() && record.typeName[0] != '{')
    typeOk = IsSizedCopy(head->GetIID());
  if (!typeOk)
    ProcessError(true, nullptr, TOLV_12551_DATA_FLOW_WRONG_TYPE, row, column - 1, -1,
                 VESK_BLOCK_LADDER, nullptr);
  record.row = row;
  record.column = column - 1;
  m_boxes.pendingDataFlows[index].records.push_back(record);
  m_boxes.producedDataFlows.pop_back();
}

bool EVesk_Compiler::boxDrawnWhole(ELadderFunctionHead* head, int headRow, int column) {
  // A row drawn for the box holds a segment of its own head; any other
  // cell there (none, or a cell of the next rung) is no pin of the box.
  auto drawn = [&](int r) {
    auto* segment = DYNAMIC_DOWNCAST(ELadderFunctionSegment, CellAt(headRow + r, column));
    return segment && segment->GetParent() == head;
  };
  const HInstructionDefinition* def = head->GetDefinition();
  // An instruction that is no box is refused as such elsewhere.
  if (!def || !(def->IsFunction() || def->IsFunctionBlock())) return true;
  bool whole = true;
  for (int r = 1; r <= head->GetHeight() && whole; ++r) whole = drawn(r);
  if (whole) return true;
  // Each undrawn pin by its formal name, else its place on the box.
  int r = 1;
  for (int i = 0; def && i < def->GetInputOperandCount(); ++i) {
    const HOperandDetails* d = def->GetInputOperandDetails(i);
    if (d && d->IsVirtual()) continue;
    const int place = r;
    if (!drawn(r++))
      ProcessError(logic_compiler::vesk::BoxPinName(def, d, false, place).c_str(),
                   TOLV_MISSING_INPUT_OPERAND, headRow, column, -1);
  }
  r = head->FirstOutputRow();
  for (int k = 0; def && k < def->GetOutputOperandCount(); ++k)
    if (!drawn(r++)) {
      const HOperandDetails* d = def->GetOutputOperandDetails(k);
      ProcessError(logic_compiler::vesk::BoxPinName(def, d, true, k + 1).c_str(),
                   TOLV_MISSING_OR_INVALID_OPERAND, headRow, column, -1);
    }
  return false;
}

bool EVesk_Compiler::processFunction(ELadderElement* headCell, int& row, int& column,
                                     int& direction, bool& stop) {
  auto* head = static_cast<ELadderFunctionHead*>(headCell);
  const MoxInstrId id = head->GetInstructionIndex();
  setCurrentFunction(id);
  HInstructionDefinition* def = head->GetDefinition();
  if (!def || !def->IsSupportedInLD()) {
    ProcessError(true, nullptr, TOLV_INST_NOT_SUPPORTED, row, column, -1, VESK_BLOCK_LADDER,
                 nullptr);
    setCurrentFunction(0);
    return false;
  }
  if ((def->GetGroupNumber() > 18 || IsSizedCopy(id))) {
    if (unsigned long feature = doesInstructionRequireFWCheck(id)) {
      CString text = TolvFldMgrHelper::FormatErrorContext(
          coordinator() ? coordinator()->blockName.GetString() : "", row, column, 0);
      usingFeature(feature, BlockIndex(), text, BlockType());
    }
  }
  if (!performSpecialInstructionChecks(def, row, column)) {
    setCurrentFunction(0);
    return false;
  }
  const bool paramHead = DYNAMIC_DOWNCAST(ELadderParamFunctionHead, head) != nullptr;
  if (paramHead && coordinator() && coordinator()->pBlockIndexer) {
    int called = CalledBlockIndex();
    coordinator()->pBlockIndexer->GetIndexOfSubroutineBlock(head->GetName(), called);
    setCalledBlock(called);
  }
  HFlowData flow;
  def->GetENInfo(flow);
  const int n = getNumberOfFlowInputs(def, row, column, head) + (flow.enIsFlowInput ? 1 : 0);
  for (int i = 0; i < n; ++i) m_boxes.rungWalk->emitFlowByte(0x30, +1, -1);
  if (n != 0 && !m_boxes.rungWalk->depthTest(row, column)) {
    setCurrentFunction(0);
    return true;
  }
  auto finish = [this](bool r) {
    setCalledBlock(-1);
    setCurrentFunction(0);
    // A write-back placeholder lives only as long as its box.
    m_boxes.inOutPatchPositions.clear();
    return r;
  };
  if (id == kIdFor && !m_boxes.rungWalk->processFORLOOP(head, row, column)) return finish(false);
  if (paramHead) {
    short h = static_cast<short>(head->GetHeight());
    if (h == 1 && id == kIdBlockCallInOut && def->GetInputOperandCount() == 2 && def->GetOutputOperandCount() == 0)
      h = 0;
    CString name = head->GetName();
    bool called = false;
    if (!m_boxes.rungWalk->processCALL(name, row, column, h, called) || !called)
      return finish(false);
  } else {
    // A box whose definition carries no binary code has no code to
    // write: it is refused at its cell, never written as 0xFFFF. So is an
    // instruction that is no function or function block (a contact, a
    // jump): the set offers it as no box, and its code is no box's.
    if (def->GetBinaryCode() == 0xFFFFFFFFu || (!def->IsFunction() && !def->IsFunctionBlock())) {
      CString text;
      SornFormatError(TOLV_INST_NOT_SUPPORTED, 0, text, "s", def->GetLDStr().GetString());
      ProcessError(true, text, TOLV_INST_NOT_SUPPORTED, row, column, -1, VESK_BLOCK_LADDER,
                   nullptr);
      return finish(false);
    }
    unsigned short code = static_cast<unsigned short>(def->GetBinaryCode() & 0xFFFF);
    if (!ResolveBinaryCode(code, def, row, column)) return finish(false);
    m_boxes.rungWalk->emitFlowByte(flow.enKeepsFlow ? 0x3D : 0x3A, flow.enKeepsFlow ? 0 : -1, 0);
    const BYTE bytes[2] = {static_cast<BYTE>(code & 0xFF), static_cast<BYTE>(code >> 8)};
    WriteByteBuffer(bytes, 2, false);
  }
  // The box's body rows are compiled with it.
  for (int r = 1; r <= head->GetHeight(); ++r)
    if (ELadderElement* segment = CellAt(row + r, column)) segment->Touch(1);
  const std::uint32_t lengthAt = logic_compiler::vesk::WriterPosition(codeWriter());
  const BYTE zero[2] = {0, 0};
  WriteByteBuffer(zero, 2, false);
  bool ok;
  if (id == kIdBlockCallInOut || isLeadingInputFunction(id)) {
    ok = processFunctionInstance(id, def, head, row, column) &&
         processFunctionInputs(id, def, head, row, column);
  } else {
    ok = processFunctionInputs(id, def, head, row, column) &&
         processFunctionInstance(id, def, head, row, column);
  }
  unsigned long endPosition = 0;
  if (ok) ok = processFunctionOutputs(id, def, head, row, column, direction, stop, endPosition);
  if (endPosition == 0) endPosition = logic_compiler::vesk::WriterPosition(codeWriter());
  logic_compiler::vesk::PatchFrameLength(codeWriter(), lengthAt, endPosition);
  return finish(ok);
}

bool EVesk_Compiler::processFunctionInstance(MoxInstrId id, HInstructionDefinition*,
                                             ELadderElement* headCell, int row, int column) {
  auto* head = static_cast<ELadderFunctionHead*>(headCell);
  if (IsDataInit(id)) {
    auto* init = DYNAMIC_DOWNCAST(ELadderDataInitFunctionHead, head);
    if (!processDataInit(id, init ? init->GetBuffer() : nullptr, row, column)) return false;
    // A table of numbers gives the box's length values, no fewer and no
    // more: the box initialises that many.
    const auto* numeric =
        init ? dynamic_cast<const _HDATAINITNUMERIC*>(init->GetBuffer()->GetRecord()) : nullptr;
    const ELadderConstant* length = head->GetLengthConstant();
    const std::size_t items = numeric ? numeric->values.size() + numeric->reals.size() : 0;
    const logic_compiler::vesk::SlotValue boxLength =
        length ? logic_compiler::vesk::SlotValueOfConstant(*length)
               : logic_compiler::vesk::SlotValue{};
    if (numeric && length &&
        (boxLength.real || boxLength.integer != static_cast<std::int64_t>(items))) {
      CString message;
      SornFormatError(TOLV_VESK_TABLE_COUNT, 0, message, "ss", std::to_string(items).c_str(),
                      logic_compiler::vesk::SlotValueText(boxLength).c_str());
      ProcessError(true, message, TOLV_VESK_TABLE_COUNT, row, column, -1, VESK_BLOCK_LADDER,
                   nullptr);
      return false;
    }
  }
  bool result = true;
  // A length only on a box that reads one: a malformed head, as an
  // instance on a box that takes none is.
  if (head->GetLengthConstant() && !boxTakesLength(head->GetDefinition())) {
    ProcessError(true, nullptr, TOLV_MISSING_OR_INVALID_OPERAND, row, column, -1,
                 VESK_BLOCK_LADDER, nullptr);
    return false;
  }
  // The head names the box's instance, and only a box with an instance
  // takes one: a named operand is never dropped, a missing one never
  // written as nothing.
  const bool named = head->GetDeclIndex() != kVarIndexNone || head->GetExEntry();
  if (named && !head->RequiresInstance() && !DYNAMIC_DOWNCAST(ELadderParamFunctionHead, head)) {
    ProcessError(true, nullptr, TOLV_MISSING_OR_INVALID_OPERAND, row, column, -1,
                 VESK_BLOCK_LADDER, nullptr);
    return false;
  }
  if (!named && head->RequiresInstance()) {
    ProcessError(true, nullptr, TOLV_VESK_NO_OPERAND, row, column, -1, VESK_BLOCK_LADDER, nullptr);
    return false;
  }
  // A function block's instance is one on both roads: a variable of a
  // function-block type or an instance parameter (a plain reference,
  // which the IL cannot name, is held by the operand checks).
  if (const HInstructionDefinition* def = head->GetDefinition();
      named && def && def->NeedsInstanceStructure()) {
    // A bit past its variable is refused as such first, as the IL's text does.
    if (!checkOperandBit(head, row, column)) return false;
    if (const long refusal = functionBlockInstanceRefusal(
            head->GetDeclIndex(), head->GetExEntry() != nullptr, def->GetInstanceSize())) {
      // Named by the operand, as the IL's call names its argument.
      const CString operand = instanceOperandName(head);
      CString text;
      if (!operand.IsEmpty()) SornFormatError(refusal, 0, text, "s", operand.GetString());
      ProcessError(true, operand.IsEmpty() ? nullptr : text.GetString(), refusal, row, column, -1,
                   VESK_BLOCK_LADDER, nullptr);
      return false;
    }
  }
  if (head->RequiresInstance()) {
    MoxMemoryRangeEnum area = static_cast<MoxMemoryRangeEnum>(0);
    int offset = -1;
    if (!processOperand(head, true, row, column, &area, &offset)) return false;
    result = performSpecialOperandChecks(head, head, id, false, -1, row, column, area, offset,
                                         nullptr);
  }
  if (result && head->RequiresArrayLength() && !isLeadingInputFunction(id))
    return processConstant(head, row, column);
  if (id == kIdDataInitZeros) {
    const BYTE bytes[3] = {0x04, 0x0F, 0x00};
    WriteByteBuffer(bytes, 3, false);
  }
  return result;
}

void EVesk_Compiler::leadEnoByGraph(bool on, bool leads, bool down) {
  m_boxes.enoLeads = on && leads;
  m_boxes.enoDown = on && down;
}

bool EVesk_Compiler::processENO(GMatrix*, int& row, int& column, int& direction, bool&,
                                unsigned long& endPosition) {
  // The rung's graph leads the ENO on: 0x07 when it feeds an element,
  // else 0x01 and the box takes the power.
  direction = kDirNone;
  if (!m_boxes.enoLeads && !m_boxes.enoDown) {
    m_boxes.rungWalk->emitFlowByte(0x01, 0, 0);
    return true;
  }
  m_boxes.rungWalk->emitFlowByte(0x07, +1, 0);
  if (!m_boxes.rungWalk->depthTest(row, column + 1)) return true;
  endPosition = logic_compiler::vesk::WriterPosition(codeWriter());
  // The ENO joined to the box's lower row: that row's flow goes on.
  if (m_boxes.enoDown) m_boxes.rungWalk->emitFlowByte(0x24, -1, 0);
  return true;
}

bool EVesk_Compiler::processFunctionOutputs(MoxInstrId id, HInstructionDefinition* def,
                                            ELadderElement* head, int& row, int& column,
                                            int& direction, bool& stop,
                                            unsigned long& endPosition) {
  const int m = def->GetOutputOperandCount();
  int r = row + m + (def->IsOutputOperandDownOne() ? 1 : 0);
  bool ok = true;
  for (int k = m - 1; k >= 0 && ok; --k) {
    const HOperandDetails* details = def->GetOutputOperandDetails(k);
    if (details) {
      ok = processFunctionOutput(k, id, Matrix(), head, details, r, column,
                                 def->NeedsInstanceStructure() == 1);
    } else {
      CString text = SornGetStockString(1);
      ProcessError(true, text, TOLV_MISSING_OR_INVALID_OPERAND, r, column + 1, -1,
                   VESK_BLOCK_LADDER, nullptr);
    }
    --r;
  }
  if (ok && def->InstructionHasEnoFlowOutput())
    return processENO(Matrix(), row, column, direction, stop, endPosition);
  return ok;
}
