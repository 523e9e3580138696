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
  STEP(SetNumberOfOperands(Proxy(), 0));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForBooleanContact() {
  STEP(GetNthInputBitAddressOperandProxy(0, Slot(0)));
  STEP(SetNumberOfOperands(Proxy(), 1));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForBooleanCoil() {
  STEP(GetNthOutputBitAddressOperandProxy(0, Slot(0)));
  STEP(SetNumberOfOperands(Proxy(), 1));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForBooleanFixedBit() {
  if (!Proxy() || !Helper()) return InternalError(kNotSetUp);
  _OperandProxy* slot = Slot(0);
  slot->area = MOX_S;
  slot->kind = PROXY_OP_BOOL;
  const logic_compiler::format::FixedBitForm* form =
      logic_compiler::format::FindFixedBit(Proxy()->id);
  if (!form) return InternalError(kIdNotHandled);
  STEP(Helper()->SetThisInstructionProxyForThisId(form->emitted, Proxy()));
  slot->value = form->offset;
  STEP(SetNumberOfOperands(Proxy(), 1));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForKVTC3Control() {
  if (!Proxy()) return InternalError(kNoProxy);
  const MoxInstrId id = Proxy()->id;
  if (IlMode() && (id == kIdJump || id == kIdMcr || id == kIdCall)) STEP(CreateIlLdAlwaysOn());
  STEP(GetNthInputIntegerConstantOperandProxy(0, Slot(0)));
  STEP(SetNumberOfOperands(Proxy(), 1));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForKVTC2Comment() {
  if (!Encoder()) return InternalError(kNotSetUp);
  STEP(GetNthInputIntegerConstantOperandProxy(0, Slot(0)));
  STEP(Encoder()->EmitShortExtensionRecord(
      kExtensionComment, static_cast<std::uint16_t>(Slot(0)->value & 0xFFFF)));
  return 1;
}

// ---- timers and counters ----------------------------------------------------------

int EBin_CompileListWalker::InstanceSize(WORD& size) {
  if (!Proxy() || !Proxy()->definition) return InternalError(kNoProxy);
  size = Proxy()->definition->GetInstanceSize();
  if (size != 0) return 1;
  // The CPU's instruction set gives this timer or counter no control block:
  // the user's choice of instruction, named.
  CString text;
  SornFormatError(logic_compiler::ebin_ids::kErrNoControlBlockSize, 0, text, "s",
                  Proxy()->definition->Mnemonic());
  if (Reporter())
    Reporter()->ReportError(logic_compiler::ebin_ids::kErrNoControlBlockSize, text.GetString());
  return InternalError(kRefused);
}

int EBin_CompileListWalker::SetTimerTypeConstant(_OperandProxy* slot) {
  if (!slot || !Helper()) return InternalError(kNoSlot);
  slot->area = MOX_CONST;
  slot->kind = PROXY_OP_INT_CONST;
  slot->size = 2;
  slot->value = Helper()->GetInstrTimerType(Proxy());
  return 1;
}

int EBin_CompileListWalker::LoadBitOfSlot(_OperandProxy* slot) {
  if (!slot || !Helper()) return InternalError(kNoSlot);
  _OperandProxy bit{};
  _InstructionProxy load{};
  load.operands[0] = &bit;
  _InstructionProxy* p = &load;
  STEP(Helper()->MoveOperandProxyInfo(slot, load.operands[0]));
  STEP(Helper()->SetThisInstructionProxyForThisId(kIdLoad, p));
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
  const int preset = Proxy()->definition->DoesThisInputOperandRequireFlow(1) ? 2 : 1;
  STEP(GetNthInputWordAddressOperandProxy(0, static_cast<unsigned short>(instance & 0xFF),
                                          Slot(0)));
  STEP(GetNthInputWordAddressOperandProxy(preset, 2, Slot(1)));
  STEP(Helper()->MoveOperandProxyInfo(Slot(0), Slot(2)));
  STEP(SetNumberOfOperands(Proxy(), 3));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  // ENO is loaded again only where the hand-over stored it (a timer its set
  // gives a flow output): behind one without, the flow stays as the timer
  // left it, as in a ladder block.
  if (IlMode() && StoresEnoBehind(Proxy()->definition) && NextInstructionRequiresBooleanInput())
    STEP(CreateAnIlLoadEno());
  return 1;
}

int EBin_CompileListWalker::CreateProxyForKvtc2LdTimer() {
  WORD instance = 0;
  STEP(InstanceSize(instance));
  const int preset = Proxy()->definition->DoesThisInputOperandRequireFlow(1) ? 2 : 1;
  STEP(SetTimerTypeConstant(Slot(0)));
  STEP(GetNthInputWordAddressOperandProxy(preset, 2, Slot(1)));
  STEP(GetNthInputWordAddressOperandProxy(0, static_cast<unsigned short>(instance & 0xFF),
                                          Slot(2)));
  STEP(SetNumberOfOperandsAndAddZeroByte(Proxy(), 3));
  STEP(PassOffTheInstructionProxy(Proxy(), IlMode() ? 1 : 0));
  return FinishKvtc2TimerCounter(IlMode()) ? 1 : InternalError(kStepFailed);
}

int EBin_CompileListWalker::CreateProxyForKvtc2LdCounter() {
  WORD instance = 0;
  STEP(InstanceSize(instance));
  // The code keeps the instance block and the preset, not the power-flow
  // input between them: a decompiled counter holds (block, preset).
  STEP(GetNthInputWordAddressOperandProxy(InputIndexPastLeftOut(2, kCounterPowerFlowInput), 2,
                                          Slot(0)));
  STEP(GetNthInputWordAddressOperandProxy(0, static_cast<unsigned short>(instance & 0xFF),
                                          Slot(1)));
  STEP(SetNumberOfOperands(Proxy(), 2));
  STEP(PassOffTheInstructionProxy(Proxy(), 1));
  return FinishKvtc2TimerCounter(IlMode()) ? 1 : InternalError(kStepFailed);
}

// The IL timer and counter forms read the same three inputs (block, enable,
// preset) behind the hint, each into the slot its instruction keeps it in,
// and load the enable bit.
int EBin_CompileListWalker::ReadIlTimerCounterInputs(WORD instance, MoxInstrId ownId,
                                                     int instanceSlot, int enableSlot,
                                                     int presetSlot) {
  STEP(Encoder()->EmitHintWithWordValue(kHintIlTimerCounter, static_cast<std::uint16_t>(ownId),
                                         HintEnable()));
  STEP(GetNthInputWordAddressOperandProxy(0, static_cast<unsigned short>(instance & 0xFF),
                                          Slot(instanceSlot)));
  STEP(GetNthInputBitAddressOperandProxy(1, Slot(enableSlot)));
  STEP(GetNthInputWordAddressOperandProxy(2, 2, Slot(presetSlot)));
  STEP(LoadBitOfSlot(Slot(enableSlot)));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForILTimerCounter() {
  WORD instance = 0;
  STEP(InstanceSize(instance));
  const MoxInstrId ilId = Proxy()->definition->GetILInstrId();
  const MoxInstrId ownId = Proxy()->definition->GetInstID();
  STEP(ReadIlTimerCounterInputs(instance, ownId, 0, 1, 2));
  STEP(Helper()->MoveOperandProxyInfo(Slot(2), Slot(1)));
  STEP(Helper()->MoveOperandProxyInfo(Slot(0), Slot(2)));
  STEP(SetNumberOfOperands(Proxy(), 3));
  STEP(Helper()->SetThisInstructionProxyForThisId(ilId, Proxy()));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  // A ladder block stores no ENO behind the function: a load of the ENO bit
  // there would read a bit nothing wrote, so the flow stays as the
  // function left it, as behind the ladder timers.
  if (IlMode() && NextInstructionRequiresBooleanInput()) STEP(CreateAnIlLoadEno());
  return 1;
}

int EBin_CompileListWalker::CreateProxyForKvtc2ILOnDtr() {
  WORD instance = 0;
  STEP(InstanceSize(instance));
  const MoxInstrId ilId = Proxy()->definition->GetILInstrId();
  const MoxInstrId ownId = Proxy()->definition->GetInstID();
  STEP(SetTimerTypeConstant(Slot(7)));
  STEP(ReadIlTimerCounterInputs(instance, ownId, 2, 0, 1));
  STEP(Helper()->MoveOperandProxyInfo(Slot(7), Slot(0)));
  STEP(SetNumberOfOperandsAndAddZeroByte(Proxy(), 3));
  STEP(Helper()->SetThisInstructionProxyForThisId(ilId, Proxy()));
  STEP(PassOffTheInstructionProxy(Proxy(), 1));
  STEP(FinishKvtc2TimerCounter(1));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForKvtc2ILCounter() {
  WORD instance = 0;
  STEP(InstanceSize(instance));
  const MoxInstrId ilId = Proxy()->definition->GetILInstrId();
  const MoxInstrId ownId = Proxy()->definition->GetInstID();
  STEP(ReadIlTimerCounterInputs(instance, ownId, 1, 0, 2));
  STEP(Helper()->MoveOperandProxyInfo(Slot(2), Slot(0)));
  STEP(SetNumberOfOperands(Proxy(), 2));
  STEP(Helper()->SetThisInstructionProxyForThisId(ilId, Proxy()));
  STEP(PassOffTheInstructionProxy(Proxy(), 1));
  STEP(FinishKvtc2TimerCounter(1));
  return 1;
}

#undef STEP
