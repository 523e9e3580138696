// ebin_compilelistwalker_functions.cpp - EBin_CompileListWalker: the split of
// a DINT or REAL operand into the two word operands of generation-3
// functions, the IL load of the always-on bit, and the builders of the
// ladder functions on words, integers, DINTs and REALs.
// Layer: library (logic_compiler).
#include <cmath>
#include <cstring>
#include <numbers>

#include "base/ebin_compilehelper.h"
#include "listcompile/ebin_compilelistwalker.h"
#include "listcompile/ebin_compilelistwalker_faults.h"

using namespace logic_compiler::list_faults;

namespace {

// Offsets of a DINT's high word: 16 bits on a bit area, one word elsewhere.
constexpr std::uint32_t kHighWordBits = 16, kHighWordWords = 1;
// The smallest exponent of a normal single-precision number, and its bias.
constexpr int kMinExponent = -126, kExponentBias = 127;
// The logarithm of 2 (the exponent of a number from its natural
// logarithm) and the weight of a fraction's lowest bit, 2 to the 23.
constexpr double kLn2 = std::numbers::ln2;
constexpr double kTwoTo23 = 8388608.0;

// The high word of a two-word operand in memory: the next word of its area
// (16 bits on in a bit area).
void SplitMemoryOperand(_OperandProxy* first, _OperandProxy* second) {
  const std::uint32_t step = EBin_Compile_Helper::IsThisMemoryAreaBitAddressable(first->area)
                                 ? kHighWordBits
                                 : kHighWordWords;
  second->value =
      static_cast<std::int32_t>((static_cast<std::uint32_t>(first->value) + step) & 0xFFFF);
  first->kind = second->kind = PROXY_OP_WORD;
}

}  // namespace

int EBin_CompileListWalker::SplitDintOperandProxy(_OperandProxy* first, _OperandProxy* second) {
  if (!first || !second || first->area == MOX_NONE) return InternalError(kSplitWithoutArea);
  NoteSplitOperand(first);
  first->size = second->size = 2;
  second->area = first->area;
  if (first->area == MOX_CONST) {
    second->value = static_cast<std::int32_t>(static_cast<std::uint32_t>(first->value) >> 16);
    first->kind = second->kind = PROXY_OP_INT_CONST;
    return 1;
  }
  SplitMemoryOperand(first, second);
  return 1;
}

int EBin_CompileListWalker::SplitRealOperandProxy(_OperandProxy* first, _OperandProxy* second) {
  if (!first || !second || first->area == MOX_NONE) return InternalError(kSplitWithoutArea);
  NoteSplitOperand(first);
  first->size = second->size = 2;
  second->area = first->area;
  second->kind = first->kind;
  if (first->area != MOX_CONST) {
    SplitMemoryOperand(first, second);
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
    int e = static_cast<int>(std::floor(std::log(a) / kLn2));
    // The logarithm may land one off at exact powers of two.
    if (std::ldexp(1.0, e) > a)
      --e;
    else if (std::ldexp(1.0, e + 1) <= a)
      ++e;
    if (e < kMinExponent) e = kMinExponent;
    const double fraction = std::floor((a / std::ldexp(1.0, e) - 1.0) * kTwoTo23 + 0.5);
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

// ---- the operand shapes of the ladder functions ------------------------------------

namespace {

using Shape = logic_compiler::listwalk::FunctionShape;

// One step of a shape that fetches: the document's input or output n into
// slot (a split DINT or REAL: its low word into slot, its high word into
// hi), at size bytes. An output whose first output the code leaves out
// (a decompiled form holds only the later ones) is fetched past it. An
// integer constant input (a call's block, an MCR's number) is read as one.
enum class Take : std::uint8_t {
  kNone,
  kInput,
  kOutput,
  kOutputPastFirst,
  kSplitDint,
  kSplitReal,
  kIntegerConstant
};
struct Fetch {
  Take take;
  std::int8_t n, slot, hi, size;
};
// One step of a shape that sizes: slot's byte size from the length in
// slot by (twice its value; twice its value when the output is of its
// input's type, as a move's output is; the elements of the length of the
// instruction's data type).
enum class Sized : std::uint8_t { kNone, kTwice, kTwiceWhenOutputOfInputType, kByElements };
struct Size {
  Sized by;
  std::int8_t slot, length;
};
// How the operands are counted: plain, plus the generation-2 zero byte,
// or as a function's operands.
enum class Counted : std::uint8_t { kOperands, kOperandsAndZeroByte, kFunctionOperands };

struct ShapeRow {
  Shape shape;
  bool alwaysOnInIl;  // an IL block loads the always-on bit first
  Fetch fetch[7];
  Size size[3];
  std::uint8_t operands;
  Counted counted;
};

constexpr Fetch In(int n, int slot, int size = 2) {
  return {Take::kInput, static_cast<std::int8_t>(n), static_cast<std::int8_t>(slot), 0,
          static_cast<std::int8_t>(size)};
}
constexpr Fetch Out(int n, int slot, int size = 2) {
  return {Take::kOutput, static_cast<std::int8_t>(n), static_cast<std::int8_t>(slot), 0,
          static_cast<std::int8_t>(size)};
}
constexpr Fetch OutPastFirst(int n, int slot) {
  return {Take::kOutputPastFirst, static_cast<std::int8_t>(n), static_cast<std::int8_t>(slot), 0,
          2};
}
constexpr Fetch Dint(int n, int lo, int hi) {
  return {Take::kSplitDint, static_cast<std::int8_t>(n), static_cast<std::int8_t>(lo),
          static_cast<std::int8_t>(hi), 4};
}
constexpr Fetch Real(int n, int lo, int hi) {
  return {Take::kSplitReal, static_cast<std::int8_t>(n), static_cast<std::int8_t>(lo),
          static_cast<std::int8_t>(hi), 4};
}
constexpr Fetch Constant(int n, int slot) {
  return {Take::kIntegerConstant, static_cast<std::int8_t>(n), static_cast<std::int8_t>(slot), 0,
          2};
}
constexpr Size By(Sized by, int slot, int length) {
  return {by, static_cast<std::int8_t>(slot), static_cast<std::int8_t>(length)};
}

constexpr bool kIl = true, kLd = false;
constexpr Counted kPlain = Counted::kOperands, kZeroByte = Counted::kOperandsAndZeroByte,
                  kFunction = Counted::kFunctionOperands;
constexpr Sized kTwice = Sized::kTwice;

// The shapes, in the order of FunctionShape. The steps run in the row's
// order: the always-on load, the fetches, the sizes, the count, the
// hand-off.
constexpr ShapeRow kShapes[] = {
    // Outputs 2 and 1 (the generation-2 form: 1 and 2) after the five
    // inputs; output 0 is not in the code. The compared words, the mask
    // and the data are sized by the length.
    {Shape::kMaskCompare, kLd,
     {In(0, 0), In(1, 1), In(2, 2), In(3, 3), In(4, 4), OutPastFirst(2, 5), OutPastFirst(1, 6)},
     {By(Sized::kByElements, 0, 4), By(Sized::kByElements, 1, 4), By(Sized::kByElements, 2, 4)},
     7, kFunction},
    {Shape::kKvtc2MaskCompare, kLd,
     {In(0, 0), In(1, 1), In(2, 2), In(3, 3), In(4, 4), OutPastFirst(1, 5), OutPastFirst(2, 6)},
     {By(Sized::kByElements, 0, 4), By(Sized::kByElements, 1, 4), By(Sized::kByElements, 2, 4)},
     7, kFunction},
    {Shape::kBitTestSetClear, kIl, {In(0, 0), In(1, 1), In(2, 2)}, {By(kTwice, 0, 2)}, 3,
     kFunction},
    {Shape::kThreeIntegers, kIl, {In(0, 0), In(1, 1), In(2, 2)}, {}, 3, kFunction},
    {Shape::kIntegerInOut, kLd, {In(0, 0), Out(0, 1)}, {}, 2, kPlain},
    // Also the service request: the function and its parameter block.
    {Shape::kTwoIntegersNoOutput, kIl, {In(0, 0), In(1, 1)}, {}, 2, kPlain},
    {Shape::kKvtc2LengthNoOutput, kIl, {In(0, 0), In(1, 1)}, {By(kTwice, 0, 1)}, 2, kPlain},
    // Output 0 is not in the code: a decompiled shift holds output 1 only.
    {Shape::kShift, kLd, {In(0, 0), In(1, 1), In(2, 2), OutPastFirst(1, 3)},
     {By(kTwice, 0, 2), By(kTwice, 3, 2)}, 4, kPlain},
    {Shape::kRotate, kLd, {In(0, 0), In(1, 1), In(2, 2), Out(0, 3)},
     {By(kTwice, 0, 2), By(kTwice, 3, 2)}, 4, kPlain},
    // A move of L words (its output of its input's type) writes L words:
    // the header's highest reference covers them. A bit position writes
    // one word. The generation-2 form adds a zero byte.
    {Shape::kLengthOneOutput, kLd, {In(0, 0), In(1, 1), Out(0, 2)},
     {By(kTwice, 0, 1), By(Sized::kTwiceWhenOutputOfInputType, 2, 1)}, 3, kPlain},
    {Shape::kKvtc2LengthOneOutput, kLd, {In(0, 0), In(1, 1), Out(0, 2)},
     {By(kTwice, 0, 1), By(Sized::kTwiceWhenOutputOfInputType, 2, 1)}, 3, kZeroByte},
    {Shape::kTwoIntegersOneOutput, kLd, {In(0, 0), In(1, 1), Out(0, 2)}, {}, 3, kPlain},
    {Shape::kKvtc2TwoIntegersOneOutput, kLd, {In(0, 0), In(1, 1), Out(0, 2)}, {}, 3, kZeroByte},
    // Inputs 0 and 2 as low, low, high, high; then input 1 as low, high.
    {Shape::kDintRange, kLd, {Dint(0, 0, 2), Dint(2, 1, 3), Dint(1, 4, 5)}, {}, 6, kPlain},
    {Shape::kKvtc2DintRange, kLd, {In(0, 0, 4), In(1, 1, 4), In(2, 2, 4)}, {}, 3, kZeroByte},
    {Shape::kDintInOut, kLd, {Dint(0, 0, 1), Out(0, 2, 4)}, {}, 3, kPlain},
    {Shape::kKvtc2DintInOut, kLd, {In(0, 0, 4), Out(0, 1, 4)}, {}, 2, kPlain},
    // Each input's two words kept together.
    {Shape::kDintMulDiv, kLd, {Dint(0, 0, 1), Dint(1, 2, 3), Out(0, 4, 4)}, {}, 5, kPlain},
    // Both low words before both high words.
    {Shape::kTwoDintsOneOutput, kLd, {Dint(0, 0, 2), Dint(1, 1, 3), Out(0, 4, 4)}, {}, 5, kPlain},
    {Shape::kTwoDintsNoOutput, kLd, {Dint(0, 0, 2), Dint(1, 1, 3)}, {}, 4, kPlain},
    {Shape::kKvtc2TwoDintsOneOutput, kLd, {In(0, 0, 4), In(1, 1, 4), Out(0, 2, 4)}, {}, 3,
     kZeroByte},
    {Shape::kKvtc2TwoDintsNoOutput, kLd, {In(0, 0, 4), In(1, 1, 4)}, {}, 2, kPlain},
    {Shape::kTwoRealsNoOutput, kLd, {Real(0, 0, 1), Real(1, 2, 3)}, {}, 4, kPlain},
    {Shape::kRealToWord, kLd, {Real(0, 0, 1), Out(0, 2)}, {}, 3, kPlain},
    {Shape::kRealInOut, kLd, {Real(0, 0, 1), Out(0, 2, 4)}, {}, 3, kPlain},
    {Shape::kTwoRealsOneOutput, kLd, {Real(0, 0, 1), Real(1, 2, 3), Out(0, 4, 4)}, {}, 5, kPlain},
    // The ladder scale: its five inputs and its output (the IL form, in
    // ebin_compilelistwalker_scale.cpp, has them in the same slots).
    {Shape::kScale, kLd, {In(0, 0), In(1, 1), In(2, 2), In(3, 3), In(4, 4), Out(0, 5)}, {}, 6,
     kPlain},
    // The sequential event record: its control block.
    {Shape::kOneWord, kLd, {In(0, 0)}, {}, 1, kPlain},
    // The generation-2 move of L words: sized as its generation-3 form,
    // always on in an IL block, with the zero byte.
    {Shape::kKvtc2Move16, kIl, {In(0, 0), In(1, 1), Out(0, 2)},
     {By(kTwice, 0, 1), By(kTwice, 2, 1)}, 3, kZeroByte},
    // The generation-2 call: the block's number, always on in an IL block.
    {Shape::kKvtc2Call, kIl, {Constant(0, 0)}, {}, 1, kZeroByte},
    {Shape::kKvtc2NonNestedMcr, kLd, {Constant(0, 0)}, {}, 1, kPlain},
};

constexpr bool ShapesInOrder() {
  for (std::size_t i = 0; i < std::size(kShapes); ++i)
    if (static_cast<std::size_t>(kShapes[i].shape) != i) return false;
  return std::size(kShapes) == static_cast<std::size_t>(Shape::kCount);
}
static_assert(ShapesInOrder(), "one row a shape, in the order of FunctionShape");

// A move of L words (its output of its input's type) writes L words.
bool OutputOfInputType(const HInstructionDefinition* def) {
  EDataType in{}, out{};
  return def && def->GetInputOperandDataType(0, in) && def->GetOutputOperandDataType(0, out) &&
         in == out;
}

}  // namespace

int EBin_CompileListWalker::BuildKvtc2ThreeInputShape() {
  if (!Proxy() || !Proxy()->definition) return InternalError(kNoProxy);
  // The bit operation on the words of a length (the ladder BITSEQ, whose
  // code is ILBITOP's) covers those words, as its IL form does; the rule's
  // other instructions (the range) hold three integers.
  const bool length = Proxy()->definition->GetZeroBasedIndexOfInputLengthOperand() >= 0;
  return BuildFunctionShape(length ? Shape::kBitTestSetClear : Shape::kThreeIntegers);
}

int EBin_CompileListWalker::BuildFunctionShape(logic_compiler::listwalk::FunctionShape shape) {
  const auto at = static_cast<std::size_t>(shape);
  if (at >= std::size(kShapes) || !Proxy() || !Proxy()->definition)
    return InternalError(kNoProxy);
  const ShapeRow& row = kShapes[at];
  if (row.alwaysOnInIl && IlMode() && !CreateIlLdAlwaysOn()) return InternalError(kStepFailed);
  for (const Fetch& f : row.fetch) {
    int ok = 1;
    switch (f.take) {
      case Take::kNone:
        continue;
      case Take::kInput:
        ok = GetNthInputWordAddressOperandProxy(f.n, static_cast<unsigned short>(f.size),
                                                Slot(f.slot));
        break;
      case Take::kOutput:
        ok = GetNthOutputWordAddressOperandProxy(f.n, static_cast<unsigned short>(f.size),
                                                 Slot(f.slot));
        break;
      case Take::kOutputPastFirst:
        ok = GetNthOutputWordAddressOperandProxy(OutputIndexPastLeftOut(f.n, 0),
                                                 static_cast<unsigned short>(f.size),
                                                 Slot(f.slot));
        break;
      case Take::kSplitDint:
        ok = FetchSplitDint(f.n, f.slot, f.hi);
        break;
      case Take::kSplitReal:
        ok = FetchSplitReal(f.n, f.slot, f.hi);
        break;
      case Take::kIntegerConstant:
        ok = GetNthInputIntegerConstantOperandProxy(f.n, Slot(f.slot));
        break;
    }
    if (!ok) return InternalError(kStepFailed);
  }
  int sized = 1;
  for (const Size& s : row.size) {
    switch (s.by) {
      case Sized::kNone:
        continue;
      case Sized::kTwiceWhenOutputOfInputType:
        if (!OutputOfInputType(Proxy()->definition)) continue;
        [[fallthrough]];
      case Sized::kTwice:
        if (!SetByteSizeOperandOneTwiceValueOperandTwo(Slot(s.slot), Slot(s.length)))
          return InternalError(kStepFailed);
        continue;
      case Sized::kByElements:
        // Sized while the sizes before it fitted; a type without elements
        // of its own is no shape of this table.
        if (sized &&
            !SizeByElements(Proxy()->definition->GetDataType(), Slot(s.slot), Slot(s.length),
                            sized))
          return InternalError(kStepFailed);
        continue;
    }
  }
  if (!sized) return InternalError(kStepFailed);
  const int counted = row.counted == Counted::kOperandsAndZeroByte
                          ? SetNumberOfOperandsAndAddZeroByte(Proxy(), row.operands)
                      : row.counted == Counted::kFunctionOperands
                          ? SetNumberOfFunctionOperands(Proxy(), row.operands)
                          : SetNumberOfOperands(Proxy(), row.operands);
  if (!counted || !PassOffTheInstructionProxy(Proxy(), 0))
    return InternalError(kStepFailed);
  return 1;
}

