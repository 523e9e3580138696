// ebin_compilelistwalker_scale.cpp - EBin_CompileListWalker: builders of the
// 16-bit scaling instruction and of the generation-3 drum sequencer, each in
// its ladder and its IL form.
// Layer: library (logic_compiler).
#include "base/ebin_compilehelper.h"
#include "codegen/ebin_compiler.h"
#include "listcompile/ebin_compilelistwalker.h"
#include "base/ebin_ids.h"
#include "listcompile/ebin_compilelistwalker_faults.h"

using namespace logic_compiler::list_faults;

namespace {

// The Boolean load the IL drum emits for its two boolean inputs.
using logic_compiler::ebin_ids::kIdLoad;
// Operands of the scaling instruction: five word inputs and the result.
constexpr int kScaleInputs = 5;
constexpr unsigned char kScaleOperands = 6;
constexpr unsigned char kDrumOperands = 10;
// Slots of the drum: the number of steps, the sized step tables and the
// bit array of the last output; the IL drum's holding places.
constexpr int kDrumSteps = 4, kDrumBits = 9;
constexpr int kDrumStepTables[] = {0, 2, 3};
constexpr int kHoldInput2 = 14, kHoldInput3 = 15;

}  // namespace

#define STEP(cond) \
  if (!(cond)) return InternalError(kStepFailed)

int EBin_CompileListWalker::CreateProxyForNormalScale16() {
  for (int k = 0; k < kScaleInputs; ++k) STEP(GetNthInputWordAddressOperandProxy(k, 2, m_pSlot[k]));
  STEP(GetNthOutputWordAddressOperandProxy(0, 2, m_pSlot[kScaleInputs]));
  STEP(SetNumberOfOperands(m_pProxy, kScaleOperands));
  STEP(PassOffTheInstructionProxy(m_pProxy, 0));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForILScale16() {
  if (!m_pProxy || !m_pProxy->definition || !m_pEncoder) return InternalError(kNotSetUp);
  // An instruction of this type without an IL form has nothing to emit:
  // refused before its hint is written.
  STEP(m_pProxy->definition->GetILInstrId() != 0);
  const auto ownId = static_cast<std::uint16_t>(m_pProxy->definition->GetInstID());
  STEP(m_pEncoder->EmitHintWithWordValue(kHintIlScale, ownId, HintEnable()));
  STEP(CreateIlLdAlwaysOn());
  for (int k = 0; k < kScaleInputs; ++k) STEP(GetNthInputWordAddressOperandProxy(k, 2, m_pSlot[k]));
  STEP(SetOperandProxyForCurrentIntegerAccumulator(m_pSlot[kScaleInputs], 2));
  STEP(SetNumberOfFunctionOperands(m_pProxy, kScaleOperands));
  STEP(SwitchToIlInstructionId());
  STEP(PassOffTheInstructionProxy(m_pProxy, 0));
  return 1;
}

int EBin_CompileListWalker::SizeDrumOperands() {
  for (int k : kDrumStepTables)
    STEP(SetByteSizeOperandOneTwiceValueOperandTwo(m_pSlot[k], m_pSlot[kDrumSteps]));
  STEP(SetByteSizeArrayOperandOneValueOperandTwoForBits(m_pSlot[kDrumBits], m_pSlot[kDrumSteps]));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForSarnLdDrum() {
  STEP(!Generation2());
  STEP(GetNthInputWordAddressOperandProxy(3, 2, m_pSlot[0]));
  STEP(GetNthInputWordAddressOperandProxy(0, 2, m_pSlot[1]));
  STEP(GetNthInputWordAddressOperandProxy(4, 2, m_pSlot[2]));
  STEP(GetNthInputWordAddressOperandProxy(5, 2, m_pSlot[3]));
  STEP(GetNthInputWordAddressOperandProxy(6, 2, m_pSlot[kDrumSteps]));
  STEP(GetNthOutputWordAddressOperandProxy(0, 2, m_pSlot[5]));
  for (int k = 1; k <= 3; ++k) STEP(GetNthOutputBitAddressOperandProxy(k, m_pSlot[5 + k]));
  STEP(GetNthOutputWordAddressOperandProxy(4, 2, m_pSlot[kDrumBits]));
  STEP(SetNumberOfOperands(m_pProxy, kDrumOperands));
  STEP(SizeDrumOperands());
  STEP(PassOffTheInstructionProxy(m_pProxy, 0));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForForSarnIlDrum() {
  if (!m_pProxy || !m_pProxy->definition || !m_pEncoder || !m_pHelper)
    return InternalError(kNotSetUp);
  // Read before the working proxy becomes the Boolean load.
  const MoxInstrId ilId = m_pProxy->definition->GetILInstrId();
  STEP(ilId != 0);
  const auto ownId = static_cast<std::uint16_t>(m_pProxy->definition->GetInstID());
  STEP(m_pEncoder->EmitHintWithWordValue(kHintIlDrum, ownId, HintEnable()));
  // Every operand first; slots 14 and 15 hold inputs 2 and 3 meanwhile.
  STEP(GetNthInputBitAddressOperandProxy(1, m_pSlot[0]));
  STEP(GetNthInputBitAddressOperandProxy(2, m_pSlot[kHoldInput2]));
  STEP(GetNthInputWordAddressOperandProxy(0, 2, m_pSlot[1]));
  STEP(GetNthInputWordAddressOperandProxy(3, 2, m_pSlot[kHoldInput3]));
  STEP(GetNthInputWordAddressOperandProxy(4, 2, m_pSlot[2]));
  STEP(GetNthInputWordAddressOperandProxy(5, 2, m_pSlot[3]));
  STEP(GetNthInputWordAddressOperandProxy(6, 2, m_pSlot[kDrumSteps]));
  STEP(SetOperandProxyForCurrentIntegerAccumulator(m_pSlot[5], 2));
  for (int k = 0; k < 3; ++k) STEP(GetNthOutputBitAddressOperandProxy(k, m_pSlot[6 + k]));
  STEP(GetNthOutputWordAddressOperandProxy(3, 2, m_pSlot[kDrumBits]));
  // The loads of the two boolean inputs, on the working proxy.
  STEP(SetNumberOfOperands(m_pProxy, 1));
  STEP(m_pHelper->SetThisInstructionProxyForThisId(kIdLoad, m_pProxy));
  STEP(PassOffTheInstructionProxy(m_pProxy, 0));
  STEP(m_pHelper->MoveOperandProxyInfo(m_pSlot[kHoldInput2], m_pSlot[0]));
  STEP(PassOffTheInstructionProxy(m_pProxy, 0));
  // The drum itself, input 3 in slot 0.
  STEP(SetNumberOfOperands(m_pProxy, kDrumOperands));
  STEP(m_pHelper->MoveOperandProxyInfo(m_pSlot[kHoldInput3], m_pSlot[0]));
  STEP(m_pHelper->SetThisInstructionProxyForThisId(ilId, m_pProxy));
  STEP(SizeDrumOperands());
  STEP(PassOffTheInstructionProxy(m_pProxy, 0));
  return 1;
}

#undef STEP
