// ebin_compilelistwalker_ildirect.cpp - EBin_CompileListWalker: builders of
// the IL-direct functions (mask compare, range, relational compares on INT,
// DINT and REAL, 8- and 16-bit search, bit position, and integer math on the
// IL integer accumulator). Each fills its operands from the instruction,
// switches the working proxy to the definition's IL instruction, emits the
// load of the always-on bit in front of it, hands it over and, for a boolean
// result, reloads that result as the boolean accumulator.
// Layer: library (logic_compiler).
#include "base/ebin_compilehelper.h"
#include "listcompile/ebin_compilelistwalker.h"
#include "listcompile/ebin_compilelistwalker_faults.h"

using namespace logic_compiler::list_faults;

namespace {

// The operand count of every IL-direct mask compare: five inputs, two outputs.
constexpr unsigned char kMaskCompareOperands = 7;
// Slot of the length input of a mask compare.
constexpr int kMaskCompareLengthSlot = 4;

}  // namespace

#define STEP(cond) \
  if (!(cond)) return InternalError(kStepFailed)

// The IL instruction id of the current definition; 0 when it has none (or
// there is no definition).
int EBin_CompileListWalker::IlDirectId(MoxInstrId& ilId) {
  if (!Proxy() || !Proxy()->definition || !Helper()) return InternalError(kNotSetUp);
  ilId = Proxy()->definition->GetILInstrId();
  return 1;
}

// Steps 5-7 of every IL-direct builder once its operands and count are set
// and the working proxy carries the IL id: LD %S7, the function, and where
// the function has a boolean result its reload as the boolean accumulator.
int EBin_CompileListWalker::FinishIlDirect(int booleanResult) {
  STEP(CreateIlLdAlwaysOn());
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  if (booleanResult) STEP(CreateAnIlBooleanAccumulator());
  return 1;
}

// ---- mask compare ------------------------------------------------------------------

int EBin_CompileListWalker::IlMaskCompareForm(int outputInSlot5, int outputInSlot6) {
  MoxInstrId ilId = 0;
  STEP(IlDirectId(ilId));
  STEP(ilId != 0);
  STEP(CreateIlLdAlwaysOn());
  STEP(SetNumberOfFunctionOperands(Proxy(), kMaskCompareOperands));
  for (int k = 0; k < 5; ++k) STEP(GetNthInputWordAddressOperandProxy(k, 2, Slot(k)));
  STEP(GetNthOutputWordAddressOperandProxy(outputInSlot5, 2, Slot(5)));
  STEP(GetNthOutputWordAddressOperandProxy(outputInSlot6, 2, Slot(6)));
  STEP(Helper()->SetThisInstructionProxyForThisId(ilId, Proxy()));
  // The element size is the IL instruction's data type.
  STEP(Proxy()->definition);
  _OperandProxy* length = Slot(kMaskCompareLengthSlot);
  for (int k = 0; k < 3; ++k) {
    int ok = 0;
    if (!SizeByElements(Proxy()->definition->GetDataType(), Slot(k), length, ok))
      return InternalError(kStepFailed);
    STEP(ok);
  }
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  STEP(CreateAnIlBooleanAccumulator());
  return 1;
}

// ---- ranges and relational compares ----------------------------------------------------

int EBin_CompileListWalker::CreateProxyForIlDirectDintRange() {
  MoxInstrId ilId = 0;
  STEP(IlDirectId(ilId));
  STEP(ilId != 0);
  // Inputs 0 and 2 as low, low, high, high; then input 1 as low, high.
  STEP(FetchSplitDint(0, 0, 2));
  STEP(FetchSplitDint(2, 1, 3));
  STEP(FetchSplitDint(1, 4, 5));
  STEP(Helper()->SetThisInstructionProxyForThisId(ilId, Proxy()));
  STEP(SetNumberOfOperands(Proxy(), 6));
  return FinishIlDirect(1) ? 1 : InternalError(kStepFailed);
}

int EBin_CompileListWalker::CreateProxyForKvtc2IlDirectDintRange() {
  MoxInstrId ilId = 0;
  STEP(IlDirectId(ilId));
  STEP(ilId != 0);
  for (int k = 0; k < 3; ++k) STEP(GetNthInputWordAddressOperandProxy(k, 4, Slot(k)));
  STEP(Helper()->SetThisInstructionProxyForThisId(ilId, Proxy()));
  STEP(SetNumberOfOperandsAndAddZeroByte(Proxy(), 3));
  return FinishIlDirect(1) ? 1 : InternalError(kStepFailed);
}

int EBin_CompileListWalker::CreateProxyForIlDirectIntegerRange() {
  MoxInstrId ilId = 0;
  STEP(IlDirectId(ilId));
  STEP(ilId != 0);
  for (int k = 0; k < 3; ++k) STEP(GetNthInputWordAddressOperandProxy(k, 2, Slot(k)));
  STEP(Helper()->SetThisInstructionProxyForThisId(ilId, Proxy()));
  STEP(SetNumberOfFunctionOperands(Proxy(), 3));
  return FinishIlDirect(1) ? 1 : InternalError(kStepFailed);
}

int EBin_CompileListWalker::CreateProxyForDirectRealRelational() {
  MoxInstrId ilId = 0;
  STEP(IlDirectId(ilId));
  STEP(ilId != 0);
  // Each input's two words kept together.
  STEP(FetchSplitReal(0, 0, 1));
  STEP(FetchSplitReal(1, 2, 3));
  STEP(Helper()->SetThisInstructionProxyForThisId(ilId, Proxy()));
  STEP(SetNumberOfOperands(Proxy(), 4));
  return FinishIlDirect(1) ? 1 : InternalError(kStepFailed);
}

int EBin_CompileListWalker::CreateProxyForDirectDintRelational() {
  MoxInstrId ilId = 0;
  STEP(IlDirectId(ilId));
  STEP(ilId != 0);
  // Both low words before both high words.
  STEP(FetchSplitDint(0, 0, 2));
  STEP(FetchSplitDint(1, 1, 3));
  STEP(Helper()->SetThisInstructionProxyForThisId(ilId, Proxy()));
  STEP(SetNumberOfOperands(Proxy(), 4));
  return FinishIlDirect(1) ? 1 : InternalError(kStepFailed);
}

int EBin_CompileListWalker::IlDirectTwoInputs(unsigned short size) {
  MoxInstrId ilId = 0;
  STEP(IlDirectId(ilId));
  STEP(ilId != 0);
  STEP(GetNthInputWordAddressOperandProxy(0, size, Slot(0)));
  STEP(GetNthInputWordAddressOperandProxy(1, size, Slot(1)));
  STEP(Helper()->SetThisInstructionProxyForThisId(ilId, Proxy()));
  STEP(SetNumberOfOperands(Proxy(), 2));
  return FinishIlDirect(1) ? 1 : InternalError(kStepFailed);
}

// ---- searches ------------------------------------------------------------------------

// The IL-direct searches: the ladder layout with output 0 in place of the
// ladder form's output 1. They switch to whatever IL id the definition gives.
int EBin_CompileListWalker::IlDirectSearch(int byteValue) {
  MoxInstrId ilId = 0;
  STEP(IlDirectId(ilId));
  STEP(GetNthInputWordAddressOperandProxy(0, 2, Slot(0)));
  STEP(GetNthInputWordAddressOperandProxy(1, 2, Slot(1)));
  STEP(GetNthInputWordAddressOperandProxy(2, byteValue ? 1 : 2, Slot(2)));
  STEP(GetNthInputWordAddressOperandProxy(3, 2, Slot(3)));
  STEP(GetNthOutputWordAddressOperandProxy(0, 2, Slot(4)));
  STEP(Helper()->SetThisInstructionProxyForThisId(ilId, Proxy()));
  STEP(byteValue ? SetByteSizeOperandOneValueOperandTwoForBytes(Slot(0), Slot(3))
                 : SetByteSizeOperandOneTwiceValueOperandTwo(Slot(0), Slot(3)));
  STEP(SetNumberOfFunctionOperands(Proxy(), 5));
  return FinishIlDirect(1) ? 1 : InternalError(kStepFailed);
}

// ---- results in the integer accumulator --------------------------------------------------

// Inputs 0 and 1 and the current integer accumulator as third operand; the
// bit positions size input 0 from the length in input 1.
int EBin_CompileListWalker::IlDirectTwoInputsIntoAccumulator(int sizedFromLength,
                                                              int zeroByte) {
  MoxInstrId ilId = 0;
  STEP(IlDirectId(ilId));
  STEP(ilId != 0);
  STEP(GetNthInputWordAddressOperandProxy(0, 2, Slot(0)));
  STEP(GetNthInputWordAddressOperandProxy(1, 2, Slot(1)));
  STEP(Helper()->SetThisInstructionProxyForThisId(ilId, Proxy()));
  STEP(SetOperandProxyForCurrentIntegerAccumulator(Slot(2), 2));
  if (sizedFromLength) STEP(SetByteSizeOperandOneTwiceValueOperandTwo(Slot(0), Slot(1)));
  STEP(zeroByte ? SetNumberOfOperandsAndAddZeroByte(Proxy(), 3)
                : SetNumberOfOperands(Proxy(), 3));
  return FinishIlDirect(0) ? 1 : InternalError(kStepFailed);
}

#undef STEP
