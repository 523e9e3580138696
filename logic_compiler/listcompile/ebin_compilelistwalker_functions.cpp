// ebin_compilelistwalker_functions.cpp - EBin_CompileListWalker: the split of
// a DINT or REAL operand into the two word operands of generation-3
// functions, the IL load of the always-on bit, and the builders of the
// ladder functions on words, integers, DINTs and REALs.
// Layer: library (logic_compiler).
#include <cmath>
#include <cstring>

#include "base/ebin_compilehelper.h"
#include "listcompile/ebin_compilelistwalker.h"
#include "listcompile/ebin_compilelistwalker_faults.h"

using namespace logic_compiler::list_faults;

namespace {

// Offsets of a DINT's high word: 16 bits on a bit area, one word elsewhere.
constexpr std::uint32_t kHighWordBits = 16, kHighWordWords = 1;
// The smallest exponent of a normal single-precision number, and its bias.
constexpr int kMinExponent = -126, kExponentBias = 127;

}  // namespace

int EBin_CompileListWalker::SplitDintOperandProxy(_OperandProxy*& first, _OperandProxy*& second) {
  if (!first || !second || first->area == MOX_NONE) return InternalError(kSplitWithoutArea);
  NoteSplitOperand(first);
  first->size = second->size = 2;
  second->area = first->area;
  if (first->area == MOX_CONST) {
    second->value = static_cast<std::int32_t>(static_cast<std::uint32_t>(first->value) >> 16);
    first->kind = second->kind = PROXY_OP_INT_CONST;
    return 1;
  }
  const std::uint32_t step = EBin_Compile_Helper::IsThisMemoryAreaBitAddressable(first->area)
                                 ? kHighWordBits
                                 : kHighWordWords;
  second->value =
      static_cast<std::int32_t>((static_cast<std::uint32_t>(first->value) + step) & 0xFFFF);
  first->kind = second->kind = PROXY_OP_WORD;
  return 1;
}

int EBin_CompileListWalker::SplitRealOperandProxy(_OperandProxy*& first, _OperandProxy*& second) {
  if (!first || !second || first->area == MOX_NONE) return InternalError(kSplitWithoutArea);
  NoteSplitOperand(first);
  first->size = second->size = 2;
  second->area = first->area;
  second->kind = first->kind;
  if (first->area != MOX_CONST) {
    const std::uint32_t step = EBin_Compile_Helper::IsThisMemoryAreaBitAddressable(first->area)
                                   ? kHighWordBits
                                   : kHighWordWords;
    second->value =
        static_cast<std::int32_t>((static_cast<std::uint32_t>(first->value) + step) & 0xFFFF);
    first->kind = second->kind = PROXY_OP_WORD;
    return 1;
  }
  first->kind = second->kind = PROXY_OP_INT_CONST;
  const auto stored = static_cast<std::uint32_t>(first->value);
  float x = 0;
  std::memcpy(&x, &stored, sizeof x);
  std::uint32_t pattern = stored;
  if (x == 0.0f) {
    pattern = 0;  // -0.0 becomes +0.0
  } else if (std::isfinite(x)) {
    // The pattern rebuilt from the number: sign, exponent and rounded
    // fraction; values below the normal range take the smallest exponent
    // and a negative fraction, which lands on the subnormal pattern.
    const double a = std::fabs(static_cast<double>(x));
    int e = static_cast<int>(std::floor(std::log(a) / m_functions.dLn2));
    // The logarithm may land one off at exact powers of two.
    if (std::ldexp(1.0, e) > a)
      --e;
    else if (std::ldexp(1.0, e + 1) <= a)
      ++e;
    if (e < kMinExponent) e = kMinExponent;
    const double fraction = std::floor((a / std::ldexp(1.0, e) - 1.0) * m_functions.dTwoTo23 + 0.5);
    const auto sign = x < 0 ? 0x80000000u : 0u;
    const auto exponent = static_cast<std::int64_t>(e + kExponentBias) << 23;
    pattern = static_cast<std::uint32_t>(sign + exponent + static_cast<std::int64_t>(fraction));
  }
  first->value = static_cast<std::int32_t>(pattern & 0xFFFF);
  second->value = static_cast<std::int32_t>(pattern >> 16);
  return 1;
}

int EBin_CompileListWalker::FetchSplitDint(int input, int lo, int hi) {
  if (!GetNthInputWordAddressOperandProxy(input, 4, Slot(lo)) ||
      !SplitDintOperandProxy(Slot(lo), Slot(hi)))
    return InternalError(kStepFailed);
  return 1;
}

int EBin_CompileListWalker::FetchSplitReal(int input, int lo, int hi) {
  if (!GetNthInputWordAddressOperandProxy(input, 4, Slot(lo)) ||
      !SplitRealOperandProxy(Slot(lo), Slot(hi)))
    return InternalError(kStepFailed);
  return 1;
}

// ---- mask compare ------------------------------------------------------------------

int EBin_CompileListWalker::CreateProxyForMaskCompareForm(int outputInSlot5, int outputInSlot6) {
  if (!Proxy() || !Proxy()->definition) return InternalError(kNoProxy);
  for (int k = 0; k < 5; ++k)
    if (!GetNthInputWordAddressOperandProxy(k, 2, Slot(k))) return InternalError(kStepFailed);
  // Output 0 is not in the code: a decompiled mask compare holds outputs 1
  // and 2 only.
  if (!GetNthOutputWordAddressOperandProxy(OutputIndexPastLeftOut(outputInSlot5, 0), 2,
                                           Slot(5)) ||
      !GetNthOutputWordAddressOperandProxy(OutputIndexPastLeftOut(outputInSlot6, 0), 2,
                                           Slot(6)))
    return InternalError(kStepFailed);
  int ok = 1;
  for (int k = 0; k < 3 && ok; ++k)
    if (!SizeByElements(Proxy()->definition->GetDataType(), Slot(k), Slot(4), ok))
      return InternalError(kStepFailed);
  if (!ok || !SetNumberOfFunctionOperands(Proxy(), 7) || !PassOffTheInstructionProxy(Proxy(), 0))
    return InternalError(kStepFailed);
  return 1;
}

int EBin_CompileListWalker::CreateProxyForMaskCompare() {
  return CreateProxyForMaskCompareForm(2, 1);
}

int EBin_CompileListWalker::CreateProxyForKvtc2MaskCompare() {
  return CreateProxyForMaskCompareForm(1, 2);
}

// ---- word and integer shapes -----------------------------------------------------------

#define FILL_OR_FAIL(cond) \
  if (!(cond)) return InternalError(kStepFailed)

int EBin_CompileListWalker::CreateProxyForNormalBitTestSetClr() {
  if (IlMode()) FILL_OR_FAIL(CreateIlLdAlwaysOn());
  for (int k = 0; k < 3; ++k) FILL_OR_FAIL(GetNthInputWordAddressOperandProxy(k, 2, Slot(k)));
  FILL_OR_FAIL(SetByteSizeOperandOneTwiceValueOperandTwo(Slot(0), Slot(2)));
  FILL_OR_FAIL(SetNumberOfFunctionOperands(Proxy(), 3));
  FILL_OR_FAIL(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForNormalThreeIntegerInput() {
  if (IlMode()) FILL_OR_FAIL(CreateIlLdAlwaysOn());
  for (int k = 0; k < 3; ++k) FILL_OR_FAIL(GetNthInputWordAddressOperandProxy(k, 2, Slot(k)));
  FILL_OR_FAIL(SetNumberOfFunctionOperands(Proxy(), 3));
  FILL_OR_FAIL(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForNormalInputOutputInteger() {
  FILL_OR_FAIL(GetNthInputWordAddressOperandProxy(0, 2, Slot(0)));
  FILL_OR_FAIL(GetNthOutputWordAddressOperandProxy(0, 2, Slot(1)));
  FILL_OR_FAIL(SetNumberOfOperands(Proxy(), 2));
  FILL_OR_FAIL(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForLdInt2Input0Output() {
  if (IlMode()) FILL_OR_FAIL(CreateIlLdAlwaysOn());
  FILL_OR_FAIL(GetNthInputWordAddressOperandProxy(0, 2, Slot(0)));
  FILL_OR_FAIL(GetNthInputWordAddressOperandProxy(1, 2, Slot(1)));
  FILL_OR_FAIL(SetNumberOfOperands(Proxy(), 2));
  FILL_OR_FAIL(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForKvtc2LdIntLength1Input0Output() {
  if (IlMode()) FILL_OR_FAIL(CreateIlLdAlwaysOn());
  FILL_OR_FAIL(GetNthInputWordAddressOperandProxy(0, 2, Slot(0)));
  FILL_OR_FAIL(GetNthInputWordAddressOperandProxy(1, 2, Slot(1)));
  FILL_OR_FAIL(SetByteSizeOperandOneTwiceValueOperandTwo(Slot(0), Slot(1)));
  FILL_OR_FAIL(SetNumberOfOperands(Proxy(), 2));
  FILL_OR_FAIL(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForNormalShiftLeftOrRight() {
  for (int k = 0; k < 3; ++k) FILL_OR_FAIL(GetNthInputWordAddressOperandProxy(k, 2, Slot(k)));
  // Output 0 is not in the code: a decompiled shift holds output 1 only.
  FILL_OR_FAIL(GetNthOutputWordAddressOperandProxy(OutputIndexPastLeftOut(1, 0), 2, Slot(3)));
  FILL_OR_FAIL(SetByteSizeOperandOneTwiceValueOperandTwo(Slot(0), Slot(2)));
  FILL_OR_FAIL(SetByteSizeOperandOneTwiceValueOperandTwo(Slot(3), Slot(2)));
  FILL_OR_FAIL(SetNumberOfOperands(Proxy(), 4));
  FILL_OR_FAIL(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForNormalRotateWord() {
  for (int k = 0; k < 3; ++k) FILL_OR_FAIL(GetNthInputWordAddressOperandProxy(k, 2, Slot(k)));
  FILL_OR_FAIL(GetNthOutputWordAddressOperandProxy(0, 2, Slot(3)));
  FILL_OR_FAIL(SetByteSizeOperandOneTwiceValueOperandTwo(Slot(0), Slot(2)));
  FILL_OR_FAIL(SetByteSizeOperandOneTwiceValueOperandTwo(Slot(3), Slot(2)));
  FILL_OR_FAIL(SetNumberOfOperands(Proxy(), 4));
  FILL_OR_FAIL(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

namespace {

// A move of L words (its output of its input's type) writes L words: the
// header's highest reference covers them. A bit position writes one word.
bool OutputTakesTheLength(const HInstructionDefinition* def) {
  EDataType in{}, out{};
  return def && def->GetInputOperandDataType(0, in) && def->GetOutputOperandDataType(0, out) &&
         in == out;
}

}  // namespace

// The two forms differ only in the generation-2 form's zero byte after the
// three operands.
int EBin_CompileListWalker::CreateProxyForLength1Output(bool addZeroByte) {
  FILL_OR_FAIL(GetNthInputWordAddressOperandProxy(0, 2, Slot(0)));
  FILL_OR_FAIL(GetNthInputWordAddressOperandProxy(1, 2, Slot(1)));
  FILL_OR_FAIL(GetNthOutputWordAddressOperandProxy(0, 2, Slot(2)));
  FILL_OR_FAIL(SetByteSizeOperandOneTwiceValueOperandTwo(Slot(0), Slot(1)));
  if (OutputTakesTheLength(Proxy()->definition))
    FILL_OR_FAIL(SetByteSizeOperandOneTwiceValueOperandTwo(Slot(2), Slot(1)));
  FILL_OR_FAIL(addZeroByte ? SetNumberOfOperandsAndAddZeroByte(Proxy(), 3)
                           : SetNumberOfOperands(Proxy(), 3));
  FILL_OR_FAIL(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForLd1InputLength1Output() {
  return CreateProxyForLength1Output(false);
}

int EBin_CompileListWalker::CreateProxyForKvtc2LdInteger1InputLength1Output() {
  return CreateProxyForLength1Output(true);
}

int EBin_CompileListWalker::CreateProxyForLd2Input1Output() {
  FILL_OR_FAIL(GetNthInputWordAddressOperandProxy(0, 2, Slot(0)));
  FILL_OR_FAIL(GetNthInputWordAddressOperandProxy(1, 2, Slot(1)));
  FILL_OR_FAIL(GetNthOutputWordAddressOperandProxy(0, 2, Slot(2)));
  FILL_OR_FAIL(SetNumberOfOperands(Proxy(), 3));
  FILL_OR_FAIL(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForKvtc2LdInteger2Input1Output() {
  FILL_OR_FAIL(GetNthInputWordAddressOperandProxy(0, 2, Slot(0)));
  FILL_OR_FAIL(GetNthInputWordAddressOperandProxy(1, 2, Slot(1)));
  FILL_OR_FAIL(GetNthOutputWordAddressOperandProxy(0, 2, Slot(2)));
  FILL_OR_FAIL(SetNumberOfOperandsAndAddZeroByte(Proxy(), 3));
  FILL_OR_FAIL(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

// ---- DINT shapes ---------------------------------------------------------------------

int EBin_CompileListWalker::CreateProxyForNormalThreeDintInput() {
  // Inputs 0 and 2 as low, low, high, high; then input 1 as low, high.
  FILL_OR_FAIL(FetchSplitDint(0, 0, 2));
  FILL_OR_FAIL(FetchSplitDint(2, 1, 3));
  FILL_OR_FAIL(FetchSplitDint(1, 4, 5));
  FILL_OR_FAIL(SetNumberOfOperands(Proxy(), 6));
  FILL_OR_FAIL(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForKvtc2ThreeDintInput() {
  for (int k = 0; k < 3; ++k) FILL_OR_FAIL(GetNthInputWordAddressOperandProxy(k, 4, Slot(k)));
  FILL_OR_FAIL(SetNumberOfOperandsAndAddZeroByte(Proxy(), 3));
  FILL_OR_FAIL(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForNormalInputOutputDint() {
  FILL_OR_FAIL(FetchSplitDint(0, 0, 1));
  FILL_OR_FAIL(GetNthOutputWordAddressOperandProxy(0, 4, Slot(2)));
  FILL_OR_FAIL(SetNumberOfOperands(Proxy(), 3));
  FILL_OR_FAIL(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForKvtc2InputOutputDint() {
  FILL_OR_FAIL(GetNthInputWordAddressOperandProxy(0, 4, Slot(0)));
  FILL_OR_FAIL(GetNthOutputWordAddressOperandProxy(0, 4, Slot(1)));
  FILL_OR_FAIL(SetNumberOfOperands(Proxy(), 2));
  FILL_OR_FAIL(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForLDDintMulDivMod() {
  // Each input's two words kept together.
  FILL_OR_FAIL(FetchSplitDint(0, 0, 1));
  FILL_OR_FAIL(FetchSplitDint(1, 2, 3));
  FILL_OR_FAIL(GetNthOutputWordAddressOperandProxy(0, 4, Slot(4)));
  FILL_OR_FAIL(SetNumberOfOperands(Proxy(), 5));
  FILL_OR_FAIL(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForLD2Input1OutputDint() {
  // Both low words before both high words.
  FILL_OR_FAIL(FetchSplitDint(0, 0, 2));
  FILL_OR_FAIL(FetchSplitDint(1, 1, 3));
  FILL_OR_FAIL(GetNthOutputWordAddressOperandProxy(0, 4, Slot(4)));
  FILL_OR_FAIL(SetNumberOfOperands(Proxy(), 5));
  FILL_OR_FAIL(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForLD2Input0OutputDint() {
  FILL_OR_FAIL(FetchSplitDint(0, 0, 2));
  FILL_OR_FAIL(FetchSplitDint(1, 1, 3));
  FILL_OR_FAIL(SetNumberOfOperands(Proxy(), 4));
  FILL_OR_FAIL(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForKvtc2LD2Input0OutputDint() {
  FILL_OR_FAIL(GetNthInputWordAddressOperandProxy(0, 4, Slot(0)));
  FILL_OR_FAIL(GetNthInputWordAddressOperandProxy(1, 4, Slot(1)));
  FILL_OR_FAIL(SetNumberOfOperands(Proxy(), 2));
  FILL_OR_FAIL(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

// ---- REAL shapes (generation 3) ----------------------------------------------------

int EBin_CompileListWalker::CreateProxyForTwoInputNoOutputReal() {
  FILL_OR_FAIL(FetchSplitReal(0, 0, 1));
  FILL_OR_FAIL(FetchSplitReal(1, 2, 3));
  FILL_OR_FAIL(SetNumberOfOperands(Proxy(), 4));
  FILL_OR_FAIL(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForOneRealInputOne16BitOutput() {
  FILL_OR_FAIL(FetchSplitReal(0, 0, 1));
  FILL_OR_FAIL(GetNthOutputWordAddressOperandProxy(0, 2, Slot(2)));
  FILL_OR_FAIL(SetNumberOfOperands(Proxy(), 3));
  FILL_OR_FAIL(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForOneInputOneOutputReal() {
  FILL_OR_FAIL(FetchSplitReal(0, 0, 1));
  FILL_OR_FAIL(GetNthOutputWordAddressOperandProxy(0, 4, Slot(2)));
  FILL_OR_FAIL(SetNumberOfOperands(Proxy(), 3));
  FILL_OR_FAIL(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForTwoInputOneOutputReal() {
  FILL_OR_FAIL(FetchSplitReal(0, 0, 1));
  FILL_OR_FAIL(FetchSplitReal(1, 2, 3));
  FILL_OR_FAIL(GetNthOutputWordAddressOperandProxy(0, 4, Slot(4)));
  FILL_OR_FAIL(SetNumberOfOperands(Proxy(), 5));
  FILL_OR_FAIL(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

#undef FILL_OR_FAIL
