// ebin_compilelistwalker_arrays.cpp - EBin_CompileListWalker: builders of
// the ladder instructions that move or scan a range of memory: the array
// move of words, double words and bytes, the array move and the move of BOOL
// ranges, the 8- and 16-bit searches, and DO_IO. The size of a range
// operand follows from a length operand or from the two ends of the range.
// Layer: library (logic_compiler).
#include "base/ebin_compilehelper.h"
#include "base/ebin_ids.h"
#include "base/ebin_operandcontract.h"
#include "listcompile/ebin_compilelistwalker.h"
#include "listcompile/ebin_compilelistwalker_faults.h"
#include "sorn/sorn.h"

using namespace logic_compiler::list_faults;

namespace {

using logic_compiler::listwalk::kBitsPerByte;
// Slot of the length input of an array move (inputs 0-4, length last).
constexpr int kArrayMoveLengthSlot = 4;

}  // namespace

#define STEP(cond) \
  if (!(cond)) return InternalError(kStepFailed)

// ---- array moves ------------------------------------------------------------------

int EBin_CompileListWalker::CreateProxyForNormalArrayMove() {
  if (!Proxy() || !Proxy()->definition) return InternalError(kNoProxy);
  if (IlMode()) STEP(CreateIlLdAlwaysOn());
  for (int k = 0; k < 5; ++k) STEP(GetNthInputWordAddressOperandProxy(k, 2, Slot(k)));
  STEP(GetNthOutputWordAddressOperandProxy(0, 2, Slot(5)));
  STEP(SizeArrayMoveOperands());
  STEP(SetNumberOfOperands(Proxy(), 6));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

// The source (slot 0) and destination (slot 5) of an array move cover the
// elements of the length (slot 4), by the instruction's data type.
int EBin_CompileListWalker::SizeArrayMoveOperands() {
  if (!Proxy() || !Proxy()->definition) return InternalError(kNoProxy);
  _OperandProxy* length = Slot(kArrayMoveLengthSlot);
  for (int k : {0, 5}) {
    int ok = 0;
    const int type = Proxy()->definition->GetDataType();
    if (type == DT_BOOL)
      ok = SetByteSizeOperandOneValueOperandTwo(Slot(k), length);
    else if (type == DT_BYTE)
      ok = SetByteSizeOperandOneValueOperandTwoForBytes(Slot(k), length);
    else if (!SizeByElements(type, Slot(k), length, ok))
      return InternalError(kStepFailed);
    STEP(ok);
  }
  return 1;
}

// One end of a BOOL range: on a bit-addressable area L bits of the bit-range
// kind of the generation; on a word area the words that hold L bits, of the
// generation-2 kind of a word area addressed as bits (generation 3 keeps the
// word kind of the fill). A length that is not a constant stops the builder
// (the size setter has already reported it).
int EBin_CompileListWalker::SizeBoolRangeOperand(_OperandProxy* operand, _OperandProxy* length,
                                                 int generation2Form) {
  if (!operand) return InternalError(kNoSlot);
  if (EBin_Compile_Helper::IsThisMemoryAreaBitAddressable(operand->area)) {
    STEP(SetByteSizeOperandOneValueOperandTwo(operand, length));
    operand->kind = generation2Form ? PROXY_OP_BOOL : PROXY_OP_FUNC_BIT_OR_WORD;
  } else {
    STEP(SetByteSizeOperandOneValueOperandTwoForBits(operand, length));
    if (generation2Form) operand->kind = PROXY_OP_WORD_AREA_BITS;
  }
  return 1;
}

int EBin_CompileListWalker::ArrayMoveBoolForm(int generation2Form) {
  if (IlMode()) STEP(CreateIlLdAlwaysOn());
  for (int k = 0; k < 5; ++k) STEP(GetNthInputWordAddressOperandProxy(k, 2, Slot(k)));
  STEP(GetNthOutputWordAddressOperandProxy(0, 2, Slot(5)));
  STEP(SizeBoolRangeOperand(Slot(0), Slot(kArrayMoveLengthSlot), generation2Form));
  STEP(SizeBoolRangeOperand(Slot(5), Slot(kArrayMoveLengthSlot), generation2Form));
  STEP(SetNumberOfOperands(Proxy(), 6));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

// ---- moves of BOOL ranges --------------------------------------------------------------

int EBin_CompileListWalker::LdMoveBoolForm(int generation2Form) {
  STEP(GetNthInputWordAddressOperandProxy(0, 2, Slot(0)));
  STEP(GetNthInputWordAddressOperandProxy(1, 2, Slot(1)));
  STEP(GetNthOutputWordAddressOperandProxy(0, 2, Slot(2)));
  if (IlMode()) STEP(CreateIlLdAlwaysOn());
  STEP(SizeBoolRangeOperand(Slot(0), Slot(1), generation2Form));
  STEP(SizeBoolRangeOperand(Slot(2), Slot(1), generation2Form));
  STEP(generation2Form ? SetNumberOfOperandsAndAddZeroByte(Proxy(), 3)
                       : SetNumberOfOperands(Proxy(), 3));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

// ---- searches ------------------------------------------------------------------------

// The ladder searches: array, start, value (one byte or one word), length,
// and the word output 1 (output 0 is the found flag, not in the code; a
// decompiled search holds output 1 only).
int EBin_CompileListWalker::LdSearchForm(int byteValue) {
  STEP(GetNthInputWordAddressOperandProxy(0, 2, Slot(0)));
  STEP(GetNthInputWordAddressOperandProxy(1, 2, Slot(1)));
  STEP(GetNthInputWordAddressOperandProxy(2, byteValue ? 1 : 2, Slot(2)));
  STEP(GetNthInputWordAddressOperandProxy(3, 2, Slot(3)));
  STEP(GetNthOutputWordAddressOperandProxy(OutputIndexPastLeftOut(1, 0), 2, Slot(4)));
  STEP(byteValue ? SetByteSizeOperandOneValueOperandTwoForBytes(Slot(0), Slot(3))
                 : SetByteSizeOperandOneTwiceValueOperandTwo(Slot(0), Slot(3)));
  STEP(SetNumberOfFunctionOperands(Proxy(), 5));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

// ---- DO_IO -----------------------------------------------------------------------------

int EBin_CompileListWalker::CreateProxyForDoIo() {
  if (IlMode()) STEP(CreateIlLdAlwaysOn());
  for (int k = 0; k < 3; ++k) STEP(GetNthInputWordAddressOperandProxy(k, 2, Slot(k)));
  STEP(SetNumberOfFunctionOperands(Proxy(), 3));
  _OperandProxy* first = Slot(0);
  _OperandProxy* last = Slot(1);
  _OperandProxy* buffer = Slot(2);
  // Both ends name one range: ends in two areas (%AI1 to %I1) have no size
  // the code can say, and the decompiler would read another range back.
  // Its refusals point at the last end, which the first end decides on.
  const auto refuseAtLastEnd = [this] {
    ConcernOperand(1, 0);
  };
  if (first->area != last->area) {
    refuseAtLastEnd();
    if (Reporter()) Reporter()->ReportError(logic_compiler::ebin_ids::kErrDoIoTwoAreas, nullptr);
    return InternalError(kRefused);
  }
  // The number of references from the first to the last end, on 16 bits.
  const auto n = static_cast<std::int16_t>(
      static_cast<std::uint16_t>(static_cast<std::uint32_t>(last->value) -
                                 static_cast<std::uint32_t>(first->value) + 1u));
  // A last end before the first would give a wrapped size: refused.
  if (n < 1) {
    refuseAtLastEnd();
    if (Reporter()) {
      // Each end as written.
      const std::string a = logic_compiler::ReferenceText(first->area, first->Reference());
      const std::string b = logic_compiler::ReferenceText(last->area, last->Reference());
      CString text;
      SornFormatError(logic_compiler::ebin_ids::kErrDoIoReversed, 0, text, "ss", a.c_str(),
                      b.c_str());
      Reporter()->ReportError(logic_compiler::ebin_ids::kErrDoIoReversed, text.GetString());
    }
    return InternalError(kRefused);
  }
  const bool constantBuffer = buffer->area == MOX_CONST;
  if (EBin_Compile_Helper::IsThisMemoryAreaBitAddressable(last->area)) {
    // The code addresses both ends by their bytes, and the decompiler gives
    // the last end back as the last bit of its byte: the last end must be
    // one (%I16, %I24), and the code holds its byte.
    if (last->value % kBitsPerByte != 0) {
      refuseAtLastEnd();
      if (Reporter()) {
        const std::int32_t below = last->value - last->value % kBitsPerByte;
        const std::string ref = logic_compiler::ReferenceText(last->area, last->value);
        const std::string lower =
            below > 0 ? logic_compiler::ReferenceText(last->area, below) : std::string("none");
        const std::string upper = logic_compiler::ReferenceText(last->area, below + kBitsPerByte);
        CString text;
        SornFormatError(logic_compiler::ebin_ids::kErrDoIoEndNotLastBit, 0, text, "sss",
                        ref.c_str(), lower.c_str(), upper.c_str());
        Reporter()->ReportError(logic_compiler::ebin_ids::kErrDoIoEndNotLastBit, text.GetString());
      }
      return InternalError(kRefused);
    }
    // The last end as written must lie in its area (its byte does then).
    std::uint32_t address = 0;
    STEP(Helper()->ComputeBitOffsetForPlc(last, address, 0));
    last->value -= kBitsPerByte - 1;
    first->size = 0;
    // The last end's byte: the header's highest reference reaches its last
    // bit, the end as written.
    last->size = 1;
    if (!constantBuffer)
      buffer->size =
          static_cast<std::uint16_t>(n / kBitsPerByte + (n % kBitsPerByte != 0 ? 1 : 0));
  } else if (!constantBuffer) {
    buffer->size = static_cast<std::uint16_t>(2 * n);
  }
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

#undef STEP
