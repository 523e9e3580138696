// ebin_compilelistwalker_scale.cpp - EBin_CompileListWalker: builders of the
// 16-bit scaling instruction (its IL form; the ladder form is a row of the
// function shapes, in the same slots) and of the generation-3 drum
// sequencer, in its ladder and its IL form.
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

int EBin_CompileListWalker::CreateProxyForILScale16() {
  if (!Proxy() || !Proxy()->definition || !Encoder()) return InternalError(kNotSetUp);
  // An instruction of this type without an IL form has nothing to emit:
  // refused before its hint is written.
  STEP(Proxy()->definition->GetILInstrId() != 0);
  const auto ownId = static_cast<std::uint16_t>(Proxy()->definition->GetInstID());
  STEP(Encoder()->EmitHintWithWordValue(kHintIlScale, ownId, HintEnable()));
  STEP(CreateIlLdAlwaysOn());
  for (int k = 0; k < kScaleInputs; ++k) STEP(GetNthInputWordAddressOperandProxy(k, 2, Slot(k)));
  STEP(SetOperandProxyForCurrentIntegerAccumulator(Slot(kScaleInputs), 2));
  STEP(SetNumberOfFunctionOperands(Proxy(), kScaleOperands));
  STEP(SwitchToIlInstructionId());
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

int EBin_CompileListWalker::SizeDrumOperands() {
  for (int k : kDrumStepTables)
    STEP(SetByteSizeOperandOneTwiceValueOperandTwo(Slot(k), Slot(kDrumSteps)));
  STEP(SetByteSizeArrayOperandOneValueOperandTwoForBits(Slot(kDrumBits), Slot(kDrumSteps)));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForSarnLdDrum() {
  STEP(!Generation2());
  STEP(GetNthInputWordAddressOperandProxy(3, 2, Slot(0)));
  STEP(GetNthInputWordAddressOperandProxy(0, 2, Slot(1)));
  STEP(GetNthInputWordAddressOperandProxy(4, 2, Slot(2)));
  STEP(GetNthInputWordAddressOperandProxy(5, 2, Slot(3)));
  STEP(GetNthInputWordAddressOperandProxy(6, 2, Slot(kDrumSteps)));
  STEP(GetNthOutputWordAddressOperandProxy(0, 2, Slot(5)));
  for (int k = 1; k <= 3; ++k) STEP(GetNthOutputBitAddressOperandProxy(k, Slot(5 + k)));
  STEP(GetNthOutputWordAddressOperandProxy(4, 2, Slot(kDrumBits)));
  STEP(SetNumberOfOperands(Proxy(), kDrumOperands));
  STEP(SizeDrumOperands());
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForForSarnIlDrum() {
  if (!Proxy() || !Proxy()->definition || !Encoder() || !Helper())
    return InternalError(kNotSetUp);
  // Read before the working proxy becomes the Boolean load.
  const MoxInstrId ilId = Proxy()->definition->GetILInstrId();
  STEP(ilId != 0);
  const auto ownId = static_cast<std::uint16_t>(Proxy()->definition->GetInstID());
  STEP(Encoder()->EmitHintWithWordValue(kHintIlDrum, ownId, HintEnable()));
  // Every operand first; slots 14 and 15 hold inputs 2 and 3 meanwhile.
  STEP(GetNthInputBitAddressOperandProxy(1, Slot(0)));
  STEP(GetNthInputBitAddressOperandProxy(2, Slot(kHoldInput2)));
  STEP(GetNthInputWordAddressOperandProxy(0, 2, Slot(1)));
  STEP(GetNthInputWordAddressOperandProxy(3, 2, Slot(kHoldInput3)));
  STEP(GetNthInputWordAddressOperandProxy(4, 2, Slot(2)));
  STEP(GetNthInputWordAddressOperandProxy(5, 2, Slot(3)));
  STEP(GetNthInputWordAddressOperandProxy(6, 2, Slot(kDrumSteps)));
  STEP(SetOperandProxyForCurrentIntegerAccumulator(Slot(5), 2));
  for (int k = 0; k < 3; ++k) STEP(GetNthOutputBitAddressOperandProxy(k, Slot(6 + k)));
  STEP(GetNthOutputWordAddressOperandProxy(3, 2, Slot(kDrumBits)));
  // The loads of the two boolean inputs, on the working proxy.
  STEP(SetNumberOfOperands(Proxy(), 1));
  STEP(Helper()->SetThisInstructionProxyForThisId(kIdLoad, Proxy()));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  STEP(Helper()->MoveOperandProxyInfo(Slot(kHoldInput2), Slot(0)));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  // The drum itself, input 3 in slot 0.
  STEP(SetNumberOfOperands(Proxy(), kDrumOperands));
  STEP(Helper()->MoveOperandProxyInfo(Slot(kHoldInput3), Slot(0)));
  STEP(Helper()->SetThisInstructionProxyForThisId(ilId, Proxy()));
  STEP(SizeDrumOperands());
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

#undef STEP
