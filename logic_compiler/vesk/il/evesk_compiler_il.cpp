// logic_compiler (library): EVesk_Compiler's compile of the IL that the
// host generates from a structured-text block: the block's entry (start
// and end bytes, the list, the block file), the walk over the list,
// labels with back-patched forward jumps, operators by their IL compiler
// rules, control operators (jumps and returns), the simple or general form
// of an operand, and the op-code writers. CASE tables are in
// evesk_compiler_il_case.cpp, temporaries in evesk_compiler_il_temp.cpp,
// operands in evesk_compiler_il_operands.cpp and _il_compound.cpp, calls
// in evesk_compiler_il_calls.cpp.
//
// Code offset o (ByteCount()) stands at file position o + 1 of the code
// file: the block start byte before the code is not counted. Jump
// distances are code offsets; patches seek to file positions.
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "data/blockdoc.h"
#include "data/ilitems.h"
#include "lumo/gfile.h"
#include "sorn/hvariable.h"
#include "sorn/sorn.h"
#include "sorn/sorn_il.h"
#include "sorn/sorn_vesk.h"
#include "tolvhelpers/tolvhelpers.h"
#include "vesk/evesk_compiler.h"
#include "vesk/evesk_compiler_internal.h"
#include "vesktypes/evesk_slotvalue.h"

using namespace logic_compiler;

namespace {

constexpr DWORD kLabelNotPlaced = 0xFFFFFFFFu;

// Control operators (ids 52..64); ORDER CONTROL.
struct ControlForm {
  int id;
  BYTE bytes[2];  // written first (count below)
  int count;
  bool jump;          // a jump reference to the operand's label follows
  int baseByte;       // which of the bytes the jump counts from
  int fixedDistance;  // 0 none; else written after the bytes
  bool endPrefix;     // 0x2D before the return byte
  bool returnByte;    // the block return byte (0x38 main, 0x39 other)
};
constexpr ControlForm kControlForms[] = {
    {52, {0x4F, 0}, 1, true, 0, 0, false, false},
    {53, {0x2C, 0x33}, 2, true, 1, 0, false, false},
    {54, {0x2C, 0x50}, 2, true, 1, 0, false, false},
    {55, {0x33, 0}, 1, true, 0, 0, false, false},
    {56, {0x50, 0}, 1, true, 0, 0, false, false},
    {57, {0x2D, 0}, 1, false, 0, 0, false, true},
    {58, {0x2C, 0x50}, 2, false, 0, 7, true, true},
    {59, {0x2C, 0x33}, 2, false, 0, 7, true, true},
    {60, {0x50, 0}, 1, false, 0, 6, false, true},
    {61, {0x33, 0}, 1, false, 0, 6, false, true},
    {63, {0, 0}, 0, false, 0, 0, false, true},
};

const ControlForm* FindControlForm(int id) {
  for (const auto& f : kControlForms)
    if (f.id == id) return &f;
  return nullptr;
}

bool Put32(EVesk_Compiler& c, std::uint32_t v) {
  const BYTE bytes[4] = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8),
                         static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 24)};
  return c.WriteByteBuffer(bytes, 4, false);
}

}  // namespace

// ---- reports -----------------------------------------------------------------------

bool EVesk_Compiler::reportILFailure() {
  ProcessError(true, nullptr, TOLV_BIN_COMP_EXT_EXCEPT, -1, -1, -1, BlockType(), nullptr);
  return false;
}

bool EVesk_Compiler::isILLabelIndex(int label) const {
  return label >= 0 && label < m_il.ilLabelOffsets.GetSize() &&
         static_cast<std::size_t>(label) < m_il.ilPendingJumps.size();
}

// ---- the list ----------------------------------------------------------------------

bool EVesk_Compiler::CheckAndCompileSTBlock(bool& started, bool& ok) {
  const std::optional<bool> done =
      RunReportingFaults([&] { return CheckAndCompileSTBlockImpl(started, ok); });
  if (done) return *done;
  ok = false;
  return false;
}

bool EVesk_Compiler::CheckAndCompileSTBlockImpl(bool& started, bool& ok) {
  if (!codeWriter()) return false;
  takeMainBlockFromName();
  if (TooManyParameters()) {
    ProcessError(true, nullptr, TOLV_12587_MAX_PARAMETERS_EXCEEDED, 0, 0, -1, VESK_BLOCK_LADDER,
                 nullptr);
    started = false;
    ok = false;
    return false;
  }
  // The start and end bytes are written but not counted.
  bool written = codeWriter()->WriteOneByte(IsMainBlock() ? kStartMain : kStartOther) != 0;
  ok = false;
  bool content = false;
  EBlockDoc* block = coordinator() ? coordinator()->pBlockDoc : nullptr;
  if (block) {
    auto* list = static_cast<ETarvikListContent*>(block->GetBlockContent(1));
    auto* texts = static_cast<EControlTextContent*>(block->GetBlockContent(2));
    if (list && list->GetDataList() && texts) {
      ok = CompileILGeneratedTarvikList(list->GetDataList(), texts, started);
      content = true;
    }
  }
  written = codeWriter()->WriteOneByte(IsMainBlock() ? kEndMain : kEndOther) != 0 && written;
  if (!written && ok) {
    ProcessError(true, nullptr, TOLV_BIN_NO_MEMORY, -1, -1, -1, VESK_BLOCK_LADDER, nullptr);
    ok = false;
  }
  // Errors reported for the block before or during its compile (a
  // parameter refused, members that did not validate) keep its files out.
  if (ok && BlockHasErrors()) ok = false;
  if (ok) ok = CopyOverMemFile();
  return content;
}

bool EVesk_Compiler::CompileILGeneratedTarvikList(EProgramDataList* list,
                                                  EControlTextContent* labels, bool& started) {
  started = true;
  // The list's own state: nothing of an earlier block's list is kept.
  m_il.ilInOutTemps.clear();
  m_il.ilTemps.Reset(TemporaryBytes());
  const int n = labels ? static_cast<int>(labels->GetLabels()->GetSize()) : 0;
  m_il.ilLabelOffsets.SetSize(n);
  for (int i = 0; i < n; ++i) m_il.ilLabelOffsets[i] = kLabelNotPlaced;
  m_il.ilPendingJumps.assign(static_cast<std::size_t>(n), {});
  m_il.ilUnresolvedJumps = 0;
  for (ILRuleMemo& memo : m_il.ilRules) memo = ILRuleMemo{};
  m_il.ilPlaces.clear();
  m_il.ilPlacesOf = nullptr;
  m_il.ilParameterTypes.clear();
  // The block's index is asked again for each list (the project may have
  // changed since the last).
  forgetFeatureBlockIndex();

  // The temporaries' high-water mark becomes the block's on every exit,
  // also when a failed verification throws out of the walk.
  struct HighWaterHandOver {
    EVesk_Compiler& c;
    ~HighWaterHandOver() {
      c.handOverTemporaryBytes(c.m_il.ilTemps.GetHighWaterMark());
      c.m_il.ilCurrentItem = nullptr;
    }
  } handOver{*this};
  bool ok = true;
  if (list) {
    for (POSITION pos = list->GetHeadPosition(); pos && ok;) {
      ETarvikObject* item = list->ItemAt(pos);
      list->GetNext(pos);
      if (!item) continue;
      m_il.ilCurrentItem = item;
      switch (item->GetClassType()) {
        case TARVIK_IL_OPERATOR:
          ok = processILOperator(static_cast<EILOperator*>(item));
          break;
        case TARVIK_LABEL:
          ok = processILLabel(static_cast<ELabel*>(item));
          break;
        case TARVIK_INSTRUCTION:
          ok = processILFunctionCall(static_cast<EInstruction*>(item), labels);
          break;
        default:
          ok = reportILFailure();
          break;
      }
    }
  }
  m_il.ilCurrentItem = nullptr;
  if (ok && m_il.ilUnresolvedJumps != 0) {
    for (auto& pending : m_il.ilPendingJumps) pending.clear();
    ok = reportILFailure();
  }
  return ok;
}

bool EVesk_Compiler::processILLabel(ELabel* label) {
  // A label outside the label array would place or patch nothing that is
  // there; it stops the compile with a report.
  if (!label || !isILLabelIndex(label->GetIndex())) return reportILFailure();
  const int index = label->GetIndex();
  m_il.ilLabelOffsets[index] = ByteCount();
  auto& pending = m_il.ilPendingJumps[static_cast<std::size_t>(index)];
  if (pending.empty()) return true;
  DWORD end = 0;
  if (!codeWriter() || !codeWriter()->GetFilePosition(end)) return reportILFailure();
  for (const UNRESOLVED_OFFSET& jump : pending) {
    const std::uint32_t distance = ByteCount() - jump.base;
    if (!codeWriter()->SetFilePosition(jump.position + 1) ||
        !codeWriter()->WriteFourByteDwordLowByteFirst(distance))
      return reportILFailure();
    --m_il.ilUnresolvedJumps;
  }
  pending.clear();
  if (!codeWriter()->SetFilePosition(end)) return reportILFailure();
  return true;
}

bool EVesk_Compiler::writeJumpOffset(int label, std::uint32_t base, std::uint32_t position) {
  if (!isILLabelIndex(label)) return reportILFailure();
  const DWORD placed = m_il.ilLabelOffsets[label];
  if (placed != kLabelNotPlaced) return Put32(*this, placed - base) || reportILFailure();
  m_il.ilPendingJumps[static_cast<std::size_t>(label)].push_back({position, base});
  ++m_il.ilUnresolvedJumps;
  return Put32(*this, 0) || reportILFailure();
}

// ---- operators ---------------------------------------------------------------------

const HILCompilerRule* EVesk_Compiler::ilCompilerRule(int id, unsigned long type) {
  // Kept only while a list is compiled (the rules may be loaded again
  // between lists).
  if (!m_il.ilCurrentItem) return SornGetILCompilerRule(id, type);
  ILRuleMemo& memo =
      m_il.ilRules[(static_cast<unsigned>(id) * 7u + static_cast<unsigned>(type) * 13u) %
                   std::size(m_il.ilRules)];
  if (!memo.known || memo.id != id || memo.type != type) {
    memo.id = id;
    memo.type = type;
    memo.rule = SornGetILCompilerRule(id, type);
    memo.known = true;
  }
  return memo.rule;
}

bool EVesk_Compiler::processILOperator(EILOperator* op) {
  if (!op) return reportILFailure();
  const HILCompilerRule* rule = ilCompilerRule(op->GetILOperatorID(), op->GetOperatorType());
  if (rule && rule->GetFeatureID() >= 0)
    reportILFeature(static_cast<unsigned long>(rule->GetFeatureID()));
  if (op->IsControlOperator()) return processILControlOperator(op);
  if (op->IsTempMemoryOperator()) return processILTempMemoryOperator(op);
  if (!rule) {
    // No rule of the IL takes this operator with this type: named both.
    const int slot = vesk::DataTypeOfILTypeCode(op->GetOperatorType());
    const std::string what = "the IL has no rule for operator " +
                             std::to_string(op->GetILOperatorID()) + " with type " +
                             std::to_string(op->GetOperatorType()) +
                             (slot >= 0 ? " (" + vesk::SlotTypeName(slot) + ")" : std::string());
    CString text;
    SornFormatError(TOLV_BIN_COMP_EXT_EXCEPT, 0, text, "s", what.c_str());
    ProcessError(true, text, TOLV_BIN_COMP_EXT_EXCEPT, -1, -1, -1, BlockType(), nullptr);
    return false;
  }
  // An operator that takes no operand would drop one given to it.
  if (!rule->UsesOperandOpCode() && op->GetOperand()) {
    if (auto* named = DYNAMIC_DOWNCAST(EILOperand, op->GetOperand()))
      return reportILOperandError(named, TOLV_MISSING_OR_INVALID_OPERAND);
    CString message;
    SornFormatError(TOLV_MISSING_OR_INVALID_OPERAND, 0, message, "s",
                    "an operand of an operator that takes none");
    ProcessError(true, message, TOLV_MISSING_OR_INVALID_OPERAND, -1, -1, -1, BlockType(), nullptr);
    return false;
  }
  // A store writes its operand: a constant cannot take it.
  if (op->GetILOperatorID() == IL_OP_ST && op->GetOperand() &&
      op->GetOperand()->GetClassType() == IL_CLASS_CONSTANT) {
    ProcessError(true, nullptr, TOLV_CONSTANT_CANT_BE_OUTPUT, -1, -1, -1, BlockType(), nullptr);
    return false;
  }
  // A store into a parameter of the block is held to the rule of a written
  // parameter, as the ladder's output cell is: no bit of an input.
  if (op->GetILOperatorID() == IL_OP_ST && !checkILWrittenParameter(op->GetOperand())) return false;
  if (rule->UsesPreOpCodes() && !writeBlockOpCodes(rule->GetPreOpCodes())) return false;
  if (rule->UsesOperandOpCode()) {
    const bool general = needsGeneralForm(op);
    if (!writeILOperandOpCode(rule, general)) return false;
    if (!processILOperand(op->GetOperand(), op->GetOperatorType(), general)) return false;
  }
  if (rule->UsesPostOpCodes() && !writeBlockOpCodes(rule->GetPostOpCodes())) return false;
  return true;
}

bool EVesk_Compiler::processILControlOperator(EILOperator* op) {
  const int id = op->GetILOperatorID();
  if (id == IL_OP_CASE) return processILCaseOperator(op);
  const ControlForm* form = FindControlForm(id);
  if (!form) return reportILFailure();
  const std::uint32_t first = ByteCount();
  if (form->count && !WriteByteBuffer(form->bytes, static_cast<unsigned>(form->count), false))
    return reportILFailure();
  if (form->fixedDistance && !Put32(*this, static_cast<std::uint32_t>(form->fixedDistance)))
    return reportILFailure();
  const BYTE end[2] = {0x2D, IsMainBlock() ? kEndMain : kEndOther};
  if (form->returnByte &&
      !WriteByteBuffer(form->endPrefix ? end : end + 1, form->endPrefix ? 2u : 1u, false))
    return reportILFailure();
  ELogic* operand = op->GetOperand();
  if (!form->jump) return operand ? reportILFailure() : true;
  auto* target = DYNAMIC_DOWNCAST(EILOperand, operand);
  if (!target) return reportILFailure();
  const int label = SornVarIndexGetSignedIndex(target->GetVarIndex());
  return writeJumpOffset(label, first + static_cast<std::uint32_t>(form->baseByte), ByteCount());
}

bool EVesk_Compiler::needsGeneralForm(EILOperator* op) {
  ELogic* operand = op ? op->GetOperand() : nullptr;
  if (!operand) return false;
  switch (operand->GetClassType()) {
    case IL_CLASS_CONSTANT:
    case IL_CLASS_CONSTANT_2:
      return true;
    case IL_CLASS_OPERAND:
    case IL_CLASS_OPERAND_2: {
      auto* variable = DYNAMIC_DOWNCAST(EILOperand, operand);
      if (!variable) return false;
      const HVARINDEX v = variable->GetVarIndex();
      if (SornVarIndexIsIndirectReference(v) || SornVarIndexIsPSBRef(v)) return true;
      return (variable->GetArrayBase() && variable->GetArrayIndex()) ||
             variable->GetStructureMember() != nullptr;
    }
    default:
      return false;
  }
}

bool EVesk_Compiler::writeOpCode(std::uint16_t code, bool extended) {
  if (!extended) {
    const BYTE b = static_cast<BYTE>(code & 0xFF);
    return WriteByteBuffer(&b, 1, false);
  }
  const BYTE bytes[3] = {0xFF, static_cast<BYTE>(code & 0xFF), static_cast<BYTE>(code >> 8)};
  return WriteByteBuffer(bytes, 3, false);
}

bool EVesk_Compiler::writeILOperandOpCode(const HILCompilerRule* rule, bool general) {
  if (!rule) return reportILFailure();
  return writeOpCode(general ? rule->GetGeneralOpCode() : rule->GetSimpleOpCode(),
                     rule->IsExtended()) ||
         reportILFailure();
}

bool EVesk_Compiler::writeBlockOpCodes(const std::vector<BlockOpCode>& codes) {
  for (const BlockOpCode& c : codes)
    if (!writeOpCode(c.code, c.extended)) return reportILFailure();
  return true;
}
