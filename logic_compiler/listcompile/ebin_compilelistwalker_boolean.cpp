// ebin_compilelistwalker_boolean.cpp - EBin_CompileListWalker: builders of
// the boolean instructions (contacts, coils, fixed bits, instructions
// without operands), of the control instructions with one constant operand,
// and of timers and counters of both generations in LD and IL.
// Layer: library (logic_compiler).
#include "base/ebin_compilehelper.h"
#include "base/ebin_format.h"
#include "base/ebin_ids.h"
#include "codegen/ebin_compiler.h"
#include "listcompile/ebin_compilelistwalker.h"
#include "listcompile/ebin_compilelistwalker_faults.h"
#include "sorn/sorn.h"

using namespace logic_compiler::list_faults;

namespace {

using logic_compiler::ebin_ids::kIdLoad;
using logic_compiler::ebin_ids::kIdJump;
using logic_compiler::ebin_ids::kIdMcr;
using logic_compiler::ebin_ids::kIdCall;
// The extension record of a generation-2 comment.
constexpr std::uint8_t kExtensionComment = 1;
// The generation-2 ladder counter's power-flow input (block, flow, preset).
constexpr int kCounterPowerFlowInput = 1;

}  // namespace

#define STEP(cond) \
  if (!(cond)) return InternalError(kStepFailed)

int EBin_CompileListWalker::CreateProxyForInstructionWithNoOperands() {
  STEP(SetNumberOfOperands(m_pProxy, 0));
  STEP(PassOffTheInstructionProxy(m_pProxy, 0));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForBooleanContact() {
  STEP(GetNthInputBitAddressOperandProxy(0, m_pSlot[0]));
  STEP(SetNumberOfOperands(m_pProxy, 1));
  STEP(PassOffTheInstructionProxy(m_pProxy, 0));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForBooleanCoil() {
  STEP(GetNthOutputBitAddressOperandProxy(0, m_pSlot[0]));
  STEP(SetNumberOfOperands(m_pProxy, 1));
  STEP(PassOffTheInstructionProxy(m_pProxy, 0));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForTransitionCoil() { return CreateProxyForBooleanCoil(); }

int EBin_CompileListWalker::CreateProxyForBooleanFixedBit() {
  if (!m_pProxy || !m_pHelper) return InternalError(kNotSetUp);
  _OperandProxy* slot = m_pSlot[0];
  slot->area = MOX_S;
  slot->kind = PROXY_OP_BOOL;
  const logic_compiler::format::FixedBitForm* form =
      logic_compiler::format::FindFixedBit(m_pProxy->id);
  if (!form) return InternalError(kIdNotHandled);
  STEP(m_pHelper->SetThisInstructionProxyForThisId(form->emitted, m_pProxy));
  slot->value = form->offset;
  STEP(SetNumberOfOperands(m_pProxy, 1));
  STEP(PassOffTheInstructionProxy(m_pProxy, 0));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForKVTC3Control() {
  if (!m_pProxy) return InternalError(kNoProxy);
  const MoxInstrId id = m_pProxy->id;
  if (IlMode() && (id == kIdJump || id == kIdMcr || id == kIdCall)) STEP(CreateIlLdAlwaysOn());
  STEP(GetNthInputIntegerConstantOperandProxy(0, m_pSlot[0]));
  STEP(SetNumberOfOperands(m_pProxy, 1));
  STEP(PassOffTheInstructionProxy(m_pProxy, 0));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForKVTC2Comment() {
  if (!m_pEncoder) return InternalError(kNotSetUp);
  STEP(GetNthInputIntegerConstantOperandProxy(0, m_pSlot[0]));
  STEP(m_pEncoder->EmitShortExtensionRecord(
      kExtensionComment, static_cast<std::uint16_t>(m_pSlot[0]->value & 0xFFFF)));
  return 1;
}

// ---- timers and counters ----------------------------------------------------------

int EBin_CompileListWalker::InstanceSize(WORD& size) {
  if (!m_pProxy || !m_pProxy->definition) return InternalError(kNoProxy);
  size = m_pProxy->definition->GetInstanceSize();
  if (size != 0) return 1;
  // The CPU's instruction set gives this timer or counter no control block:
  // the user's choice of instruction, named.
  CString text;
  SornFormatError(logic_compiler::ebin_ids::kErrNoControlBlockSize, 0, text, "s",
                  m_pProxy->definition->Mnemonic());
  if (m_pReporter)
    m_pReporter->ReportError(logic_compiler::ebin_ids::kErrNoControlBlockSize, text.GetString());
  return InternalError(kRefused);
}

int EBin_CompileListWalker::SetTimerTypeConstant(_OperandProxy*& slot) {
  if (!slot || !m_pHelper) return InternalError(kNoSlot);
  slot->area = MOX_CONST;
  slot->kind = PROXY_OP_INT_CONST;
  slot->size = 2;
  slot->value = m_pHelper->GetInstrTimerType(m_pProxy);
  return 1;
}

int EBin_CompileListWalker::LoadBitOfSlot(_OperandProxy* slot) {
  if (!slot || !m_pHelper) return InternalError(kNoSlot);
  _OperandProxy bit{};
  _InstructionProxy load{};
  load.operands[0] = &bit;
  _InstructionProxy* p = &load;
  STEP(m_pHelper->MoveOperandProxyInfo(slot, load.operands[0]));
  STEP(m_pHelper->SetThisInstructionProxyForThisId(kIdLoad, p));
  STEP(SetNumberOfOperands(p, 1));
  STEP(PassOffTheInstructionProxy(p, 0));
  return 1;
}

int EBin_CompileListWalker::FinishKvtc2TimerCounter(int storeEno) {
  STEP(CreateKvtc2AndAlwaysOn());
  if (storeEno) STEP(CreateAnIlStoreEno());
  if (storeEno && NextInstructionRequiresBooleanInput()) STEP(CreateAnIlLoadEno());
  return 1;
}

int EBin_CompileListWalker::CreateProxyForStandardTimerCounter() {
  WORD instance = 0;
  STEP(InstanceSize(instance));
  const int preset = m_pProxy->definition->DoesThisInputOperandRequireFlow(1) ? 2 : 1;
  STEP(GetNthInputWordAddressOperandProxy(0, static_cast<unsigned short>(instance & 0xFF),
                                          m_pSlot[0]));
  STEP(GetNthInputWordAddressOperandProxy(preset, 2, m_pSlot[1]));
  STEP(m_pHelper->MoveOperandProxyInfo(m_pSlot[0], m_pSlot[2]));
  STEP(SetNumberOfOperands(m_pProxy, 3));
  STEP(PassOffTheInstructionProxy(m_pProxy, 0));
  if (IlMode() && NextInstructionRequiresBooleanInput()) STEP(CreateAnIlLoadEno());
  return 1;
}

int EBin_CompileListWalker::CreateProxyForKvtc2LdTimer() {
  WORD instance = 0;
  STEP(InstanceSize(instance));
  const int preset = m_pProxy->definition->DoesThisInputOperandRequireFlow(1) ? 2 : 1;
  STEP(SetTimerTypeConstant(m_pSlot[0]));
  STEP(GetNthInputWordAddressOperandProxy(preset, 2, m_pSlot[1]));
  STEP(GetNthInputWordAddressOperandProxy(0, static_cast<unsigned short>(instance & 0xFF),
                                          m_pSlot[2]));
  STEP(SetNumberOfOperandsAndAddZeroByte(m_pProxy, 3));
  STEP(PassOffTheInstructionProxy(m_pProxy, IlMode() ? 1 : 0));
  return FinishKvtc2TimerCounter(IlMode()) ? 1 : InternalError(kStepFailed);
}

int EBin_CompileListWalker::CreateProxyForKvtc2LdCounter() {
  WORD instance = 0;
  STEP(InstanceSize(instance));
  // The code keeps the instance block and the preset, not the power-flow
  // input between them: a decompiled counter holds (block, preset).
  STEP(GetNthInputWordAddressOperandProxy(InputIndexPastLeftOut(2, kCounterPowerFlowInput), 2,
                                          m_pSlot[0]));
  STEP(GetNthInputWordAddressOperandProxy(0, static_cast<unsigned short>(instance & 0xFF),
                                          m_pSlot[1]));
  STEP(SetNumberOfOperands(m_pProxy, 2));
  STEP(PassOffTheInstructionProxy(m_pProxy, 1));
  return FinishKvtc2TimerCounter(IlMode()) ? 1 : InternalError(kStepFailed);
}

int EBin_CompileListWalker::CreateProxyForILTimerCounter() {
  WORD instance = 0;
  STEP(InstanceSize(instance));
  const MoxInstrId ilId = m_pProxy->definition->GetILInstrId();
  const MoxInstrId ownId = m_pProxy->definition->GetInstID();
  STEP(m_pEncoder->EmitHintWithWordValue(kHintIlTimerCounter, static_cast<std::uint16_t>(ownId),
                                         HintEnable()));
  STEP(GetNthInputWordAddressOperandProxy(0, static_cast<unsigned short>(instance & 0xFF),
                                          m_pSlot[0]));
  STEP(GetNthInputBitAddressOperandProxy(1, m_pSlot[1]));
  STEP(GetNthInputWordAddressOperandProxy(2, 2, m_pSlot[2]));
  STEP(LoadBitOfSlot(m_pSlot[1]));
  STEP(m_pHelper->MoveOperandProxyInfo(m_pSlot[2], m_pSlot[1]));
  STEP(m_pHelper->MoveOperandProxyInfo(m_pSlot[0], m_pSlot[2]));
  STEP(SetNumberOfOperands(m_pProxy, 3));
  STEP(m_pHelper->SetThisInstructionProxyForThisId(ilId, m_pProxy));
  STEP(PassOffTheInstructionProxy(m_pProxy, 0));
  if (NextInstructionRequiresBooleanInput()) STEP(CreateAnIlLoadEno());
  return 1;
}

int EBin_CompileListWalker::CreateProxyForKvtc2ILOnDtr() {
  WORD instance = 0;
  STEP(InstanceSize(instance));
  const MoxInstrId ilId = m_pProxy->definition->GetILInstrId();
  const MoxInstrId ownId = m_pProxy->definition->GetInstID();
  STEP(SetTimerTypeConstant(m_pSlot[7]));
  STEP(m_pEncoder->EmitHintWithWordValue(kHintIlTimerCounter, static_cast<std::uint16_t>(ownId),
                                         HintEnable()));
  STEP(GetNthInputWordAddressOperandProxy(0, static_cast<unsigned short>(instance & 0xFF),
                                          m_pSlot[2]));
  STEP(GetNthInputBitAddressOperandProxy(1, m_pSlot[0]));
  STEP(GetNthInputWordAddressOperandProxy(2, 2, m_pSlot[1]));
  STEP(LoadBitOfSlot(m_pSlot[0]));
  STEP(m_pHelper->MoveOperandProxyInfo(m_pSlot[7], m_pSlot[0]));
  STEP(SetNumberOfOperandsAndAddZeroByte(m_pProxy, 3));
  STEP(m_pHelper->SetThisInstructionProxyForThisId(ilId, m_pProxy));
  STEP(PassOffTheInstructionProxy(m_pProxy, 1));
  STEP(FinishKvtc2TimerCounter(1));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForKvtc2ILCounter() {
  WORD instance = 0;
  STEP(InstanceSize(instance));
  const MoxInstrId ilId = m_pProxy->definition->GetILInstrId();
  const MoxInstrId ownId = m_pProxy->definition->GetInstID();
  STEP(m_pEncoder->EmitHintWithWordValue(kHintIlTimerCounter, static_cast<std::uint16_t>(ownId),
                                         HintEnable()));
  STEP(GetNthInputWordAddressOperandProxy(0, static_cast<unsigned short>(instance & 0xFF),
                                          m_pSlot[1]));
  STEP(GetNthInputBitAddressOperandProxy(1, m_pSlot[0]));
  STEP(GetNthInputWordAddressOperandProxy(2, 2, m_pSlot[2]));
  STEP(LoadBitOfSlot(m_pSlot[0]));
  STEP(m_pHelper->MoveOperandProxyInfo(m_pSlot[2], m_pSlot[0]));
  STEP(SetNumberOfOperands(m_pProxy, 2));
  STEP(m_pHelper->SetThisInstructionProxyForThisId(ilId, m_pProxy));
  STEP(PassOffTheInstructionProxy(m_pProxy, 1));
  STEP(FinishKvtc2TimerCounter(1));
  return 1;
}

#undef STEP
