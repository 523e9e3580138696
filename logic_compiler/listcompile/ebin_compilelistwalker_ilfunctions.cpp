// ebin_compilelistwalker_ilfunctions.cpp - EBin_CompileListWalker: builders
// of the IL forms of functions with boolean inputs and a control block
// (sequence-of-events record, PID, bit sequencer, shift registers, word
// shift), the IL accumulator and direct math and relational forms, the IL
// bit operations on words with a length, and the word, double-word and REAL
// moves. The hinted forms write their hint, load each boolean input with a
// separate load and hand the function over with its IL instruction id.
// Layer: library (logic_compiler).
#include "base/ebin_compilehelper.h"
#include "codegen/ebin_compiler.h"
#include "listcompile/ebin_compilelistwalker.h"
#include "base/ebin_ids.h"
#include "listcompile/ebin_compilelistwalker_faults.h"

using namespace logic_compiler::list_faults;

namespace {

using logic_compiler::listwalk::kInstanceSizeMask;
using logic_compiler::ebin_ids::kIdLoad;
// The shift registers, the word and integer moves and their one-word forms.
using logic_compiler::ebin_ids::kIdShiftRegisterWord;
using logic_compiler::ebin_ids::kIdShiftRegisterBit;
using logic_compiler::ebin_ids::kIdMoveWord;
using logic_compiler::ebin_ids::kIdMoveInteger;
using logic_compiler::ebin_ids::kIdMoveOneWord;
using logic_compiler::ebin_ids::kIdMoveOneInteger;
// Proxy rules of the moves of complex type kComplexMove.
using logic_compiler::ebin_ids::kRuleKvtc2IntOneInLength;
using logic_compiler::ebin_ids::kRuleKvtc2MoveBool;
using logic_compiler::ebin_ids::kRuleMoveBool;
using logic_compiler::ebin_ids::kRuleMoveDintLength;
using logic_compiler::ebin_ids::kRuleMoveDwordLength;
using logic_compiler::ebin_ids::kRuleMoveRealLength;
using logic_compiler::ebin_ids::kRuleMoveWordLength;

}  // namespace

#define STEP(cond) \
  if (!(cond)) return InternalError(kStepFailed)

// ---- shared steps ----------------------------------------------------------------

int EBin_CompileListWalker::IlFunctionIds(MoxInstrId& own, MoxInstrId& ilId) {
  if (!Proxy() || !Proxy()->definition || !Helper() || !Encoder())
    return InternalError(kNotSetUp);
  own = Proxy()->definition->GetInstID();
  ilId = Proxy()->definition->GetILInstrId();
  return 1;
}

int EBin_CompileListWalker::IlFunctionHint(std::uint8_t code, MoxInstrId own) {
  STEP(Encoder()->EmitHintWithWordValue(code, static_cast<std::uint16_t>(own), HintEnable()));
  return 1;
}

// The working proxy as a load (id 7) of slot 0, handed over.
int EBin_CompileListWalker::LoadSlotZeroThroughWorkingProxy() {
  STEP(Helper()->SetThisInstructionProxyForThisId(kIdLoad, Proxy()));
  STEP(SetNumberOfOperands(Proxy(), 1));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

// The control block of input 0: a word address of the instance size's low byte.
int EBin_CompileListWalker::FetchControlBlock(int slot) {
  WORD instance = 0;
  STEP(InstanceSize(instance));
  STEP(GetNthInputWordAddressOperandProxy(
      0, static_cast<unsigned short>(instance & kInstanceSizeMask), Slot(slot)));
  return 1;
}

// ---- functions with boolean inputs and a control block ------------------------------

int EBin_CompileListWalker::CreateProxyForIlSeqEventRecord() {
  MoxInstrId own = 0, ilId = 0;
  STEP(IlFunctionIds(own, ilId));
  WORD instance = 0;
  STEP(InstanceSize(instance));
  STEP(ilId != 0);
  STEP(IlFunctionHint(kHintIlSer, own));
  STEP(GetNthInputBitAddressOperandProxy(2, Slot(1)));
  STEP(GetNthInputBitAddressOperandProxy(1, Slot(0)));
  STEP(FetchControlBlock(2));
  STEP(LoadSlotZeroThroughWorkingProxy());
  STEP(Helper()->MoveOperandProxyInfo(Slot(1), Slot(0)));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  STEP(SetNumberOfOperands(Proxy(), 1));
  STEP(Helper()->MoveOperandProxyInfo(Slot(2), Slot(0)));
  STEP(Helper()->SetThisInstructionProxyForThisId(ilId, Proxy()));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForIlPid() {
  MoxInstrId own = 0, ilId = 0;
  STEP(IlFunctionIds(own, ilId));
  WORD instance = 0;
  STEP(InstanceSize(instance));
  STEP(ilId != 0);
  STEP(IlFunctionHint(kHintIlPid, own));
  STEP(GetNthInputBitAddressOperandProxy(3, Slot(0)));
  STEP(GetNthInputBitAddressOperandProxy(4, Slot(4)));
  STEP(GetNthInputBitAddressOperandProxy(5, Slot(5)));
  STEP(FetchControlBlock(2));
  STEP(GetNthInputWordAddressOperandProxy(1, 2, Slot(6)));
  STEP(GetNthInputWordAddressOperandProxy(2, 2, Slot(1)));
  STEP(SetOperandProxyForCurrentIntegerAccumulator(Slot(3), 2));
  STEP(LoadSlotZeroThroughWorkingProxy());
  STEP(Helper()->MoveOperandProxyInfo(Slot(4), Slot(0)));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  STEP(Helper()->MoveOperandProxyInfo(Slot(5), Slot(0)));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  STEP(SetNumberOfOperands(Proxy(), 4));
  STEP(Helper()->MoveOperandProxyInfo(Slot(6), Slot(0)));
  STEP(Helper()->SetThisInstructionProxyForThisId(ilId, Proxy()));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForIlBitSequencer() {
  MoxInstrId own = 0, ilId = 0;
  STEP(IlFunctionIds(own, ilId));
  WORD instance = 0;
  STEP(InstanceSize(instance));
  STEP(IlFunctionHint(kHintIlBitSequencer, own));
  _OperandProxy first{}, second{};
  _OperandProxy* p = &first;
  STEP(GetNthInputBitAddressOperandProxy(1, p));
  p = &second;
  STEP(GetNthInputBitAddressOperandProxy(2, p));
  for (int k = 0; k < 3; ++k) STEP(GetNthInputWordAddressOperandProxy(3 + k, 2, Slot(k)));
  STEP(FetchControlBlock(3));
  STEP(LoadBitOfSlot(&first));
  STEP(LoadBitOfSlot(&second));
  STEP(SetNumberOfOperands(Proxy(), 4));
  const int sized = EBin_Compile_Helper::IsThisMemoryAreaBitAddressable(Slot(1)->area)
                        ? SetByteSizeOperandOneValueOperandTwoForBits(Slot(1), Slot(2))
                        : SetByteSizeOperandOneValueOperandTwoForWordBit(Slot(1), Slot(2));
  STEP(sized);
  // A definition without an IL instruction has no IL form to hand over.
  STEP(ilId != 0);
  STEP(Helper()->SetThisInstructionProxyForThisId(ilId, Proxy()));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  if (NextInstructionRequiresBooleanInput()) STEP(CreateAnIlLoadEno());
  return 1;
}

// Steps shared by the three shift registers up to the IL id check: hint,
// operands, the load of input 0, count 4 and the register's size.
int EBin_CompileListWalker::IlShiftRegisterHead(MoxInstrId expectedIl) {
  MoxInstrId own = 0, ilId = 0;
  STEP(IlFunctionIds(own, ilId));
  STEP(IlFunctionHint(kHintIlShiftRegister, own));
  _OperandProxy input{};
  _OperandProxy* p = &input;
  STEP(GetNthInputBitAddressOperandProxy(0, p));
  for (int k = 0; k < 3; ++k) STEP(GetNthInputWordAddressOperandProxy(1 + k, 2, Slot(k)));
  STEP(GetNthOutputWordAddressOperandProxy(0, 2, Slot(3)));
  STEP(LoadBitOfSlot(&input));
  STEP(SetNumberOfOperands(Proxy(), 4));
  STEP(SetByteSizeOperandOneTwiceValueOperandTwo(Slot(1), Slot(2)));
  STEP(Helper()->SetThisInstructionProxyForThisId(ilId, Proxy()));
  STEP(Proxy()->id == expectedIl);
  return 1;
}

int EBin_CompileListWalker::CreateProxyForILShiftRegisterWord() {
  STEP(IlShiftRegisterHead(kIdShiftRegisterWord));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

// Marks a bit-addressable operand of a bit shift register with size and
// kind; a word-area operand takes wordKind (none when PROXY_OP_NONE). The
// results of these adjustments are not checked.
void EBin_CompileListWalker::MarkShiftRegisterBitSlot(int slot, int isRegister,
                                                      EProxyOperandType bitKind,
                                                      EProxyOperandType wordKind) {
  _OperandProxy* op = Slot(slot);
  if (!op) return;
  if (EBin_Compile_Helper::IsThisMemoryAreaBitAddressable(op->area)) {
    if (isRegister)
      SetByteSizeOperandOneValueOperandTwo(op, Slot(2));
    else
      op->size = 1;
    op->kind = bitKind;
    return;
  }
  // In a word area the register takes the whole words that hold its
  // length: the operand covers them all (and the header's highest
  // reference counts them); the bit shifted in and the bit shifted out
  // are one word's.
  if (isRegister) SetByteSizeOperandOneValueOperandTwoForBits(op, Slot(2));
  if (wordKind != PROXY_OP_NONE) op->kind = wordKind;
}

int EBin_CompileListWalker::CreateProxyForILShiftRegisterBit() {
  STEP(IlShiftRegisterHead(kIdShiftRegisterBit));
  MarkShiftRegisterBitSlot(0, 0, PROXY_OP_FUNC_BIT_OR_WORD, PROXY_OP_NONE);
  MarkShiftRegisterBitSlot(1, 1, PROXY_OP_FUNC_BIT_OR_WORD, PROXY_OP_NONE);
  MarkShiftRegisterBitSlot(3, 0, PROXY_OP_FUNC_BIT_OR_WORD, PROXY_OP_NONE);
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForKvtc2ILShiftRegisterBit() {
  STEP(IlShiftRegisterHead(kIdShiftRegisterBit));
  MarkShiftRegisterBitSlot(0, 0, PROXY_OP_BOOL, PROXY_OP_WORD_AREA_BITS);
  MarkShiftRegisterBitSlot(1, 1, PROXY_OP_BOOL, PROXY_OP_WORD_AREA_BITS);
  MarkShiftRegisterBitSlot(3, 0, PROXY_OP_BOOL, PROXY_OP_WORD_AREA_BITS);
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForILShift() {
  MoxInstrId own = 0, ilId = 0;
  STEP(IlFunctionIds(own, ilId));
  STEP(IlFunctionHint(kHintIlShiftWord, own));
  STEP(CreateIlLdAlwaysOn());
  for (int k = 0; k < 3; ++k) STEP(GetNthInputWordAddressOperandProxy(k, 2, Slot(k)));
  STEP(GetNthInputBitAddressOperandProxy(3, Slot(3)));
  STEP(GetNthOutputWordAddressOperandProxy(0, 2, Slot(4)));
  STEP(LoadBitOfSlot(Slot(3)));
  STEP(Helper()->MoveOperandProxyInfo(Slot(4), Slot(3)));
  STEP(SetNumberOfOperands(Proxy(), 4));
  STEP(SetByteSizeOperandOneTwiceValueOperandTwo(Slot(0), Slot(2)));
  STEP(SetByteSizeOperandOneTwiceValueOperandTwo(Slot(3), Slot(2)));
  // A definition without an IL instruction has no IL form to hand over.
  STEP(ilId != 0);
  STEP(Helper()->SetThisInstructionProxyForThisId(ilId, Proxy()));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  STEP(CreateAnIlBooleanAccumulator());
  return 1;
}

// ---- accumulator and direct math and relational forms --------------------------------

// The guard of these forms: the IL instruction id, and where level is set
// an integer nesting level.
int EBin_CompileListWalker::IlMathGuard(int needsLevel, MoxInstrId& ilId) {
  if (needsLevel && IntLevel() == -1) return RefuseIntegerNesting(kNoIntegerLoaded);
  STEP(IlDirectId(ilId));
  STEP(ilId != 0);
  return 1;
}

// The end of these forms: IL id, the always-on load, the hand-off and,
// for a boolean result, the boolean accumulator.
int EBin_CompileListWalker::FinishIlMath(MoxInstrId ilId, int booleanResult) {
  STEP(Helper()->SetThisInstructionProxyForThisId(ilId, Proxy()));
  STEP(CreateIlLdAlwaysOn());
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  if (booleanResult) STEP(CreateAnIlBooleanAccumulator());
  return 1;
}

namespace {

using Form = logic_compiler::listwalk::AccumulatorForm;

// The input an accumulator form fetches (none, a word, a DINT whole or
// split into two words, a REAL split) and the levels it names.
enum class Input : std::uint8_t { kNone, kWord, kDint, kSplitDint, kSplitReal };
enum class Level : std::uint8_t { kNone, kCurrent, kPrevious };
struct LevelSlot {
  Level level;
  std::int8_t slot;
};

struct AccumulatorRow {
  Form form;
  bool needsLevel;  // refused unless an integer is loaded
  Input input;      // input 0 into slot (a split one: its high word into slot + 1)
  std::int8_t slot;
  LevelSlot levels[3];
  std::uint8_t levelSize;  // bytes of a level: 2, or 4 for a DINT or REAL result
  std::uint8_t operands;
  bool zeroByte;
  bool idFirst;         // the IL id is set before the levels, else after the count
  bool booleanResult;   // the result reloads as the boolean accumulator
  bool dropsLevel;      // the level below becomes the current one
};

constexpr LevelSlot Cur(int slot) { return {Level::kCurrent, static_cast<std::int8_t>(slot)}; }
constexpr LevelSlot Prev(int slot) { return {Level::kPrevious, static_cast<std::int8_t>(slot)}; }

// The forms, in the order of AccumulatorForm. The steps run: the guard, the
// input, (the IL id,) the levels, the count, (the IL id,) the always-on
// load, the hand-off, the boolean accumulator, the level dropped. The
// generation-3 math forms set the IL id before the levels, the others after
// the count; the bytes are the same either way, but a refusal of a level
// names the instruction by the id of the moment.
constexpr AccumulatorRow kAccumulatorForms[] = {
    {Form::kIntegerMath, true, Input::kWord, 1, {Cur(0), Cur(2)}, 2, 3, false, true, false, false},
    {Form::kIntegerNestedMath, true, Input::kNone, 0, {Prev(0), Cur(1), Prev(2)}, 2, 3, false,
     true, false, true},
    {Form::kKvtc2IntegerMath, true, Input::kWord, 1, {Cur(0), Cur(2)}, 2, 3, true, false, false,
     false},
    {Form::kKvtc2IntegerNestedMath, true, Input::kNone, 0, {Cur(1), Prev(0), Prev(2)}, 2, 3, true,
     false, false, true},
    {Form::kIntegerNestedRelational, true, Input::kNone, 0, {Cur(1), Prev(0)}, 2, 2, false, false,
     true, true},
    {Form::kIntegerRelational, false, Input::kWord, 1, {Cur(0)}, 2, 2, false, false, true, false},
    {Form::kIntegerIn, false, Input::kWord, 0, {Cur(1)}, 2, 2, false, false, false, false},
    {Form::kKvtc2DintIn, false, Input::kDint, 0, {Cur(1)}, 4, 2, false, false, false, false},
    {Form::kDintIn, false, Input::kSplitDint, 0, {Cur(2)}, 4, 3, false, false, false, false},
    {Form::kRealIn, false, Input::kSplitReal, 0, {Cur(2)}, 4, 3, false, false, false, false},
};

constexpr bool AccumulatorFormsInOrder() {
  for (std::size_t i = 0; i < std::size(kAccumulatorForms); ++i)
    if (static_cast<std::size_t>(kAccumulatorForms[i].form) != i) return false;
  return std::size(kAccumulatorForms) == static_cast<std::size_t>(Form::kCount);
}
static_assert(AccumulatorFormsInOrder(), "one row a form, in the order of AccumulatorForm");

}  // namespace

int EBin_CompileListWalker::BuildAccumulatorForm(logic_compiler::listwalk::AccumulatorForm form) {
  const auto at = static_cast<std::size_t>(form);
  if (at >= std::size(kAccumulatorForms)) return InternalError(kNoProxy);
  const AccumulatorRow& row = kAccumulatorForms[at];
  MoxInstrId ilId = 0;
  // The guard has reported its refusal or its fault.
  if (!IlMathGuard(row.needsLevel, ilId)) return 0;
  switch (row.input) {
    case Input::kNone:
      break;
    case Input::kWord:
    case Input::kDint:
      STEP(GetNthInputWordAddressOperandProxy(0, row.input == Input::kDint ? 4 : 2,
                                              Slot(row.slot)));
      break;
    case Input::kSplitDint:
      STEP(FetchSplitDint(0, row.slot, row.slot + 1));
      break;
    case Input::kSplitReal:
      STEP(FetchSplitReal(0, row.slot, row.slot + 1));
      break;
  }
  if (row.idFirst) STEP(Helper()->SetThisInstructionProxyForThisId(ilId, Proxy()));
  for (const LevelSlot& l : row.levels) {
    if (l.level == Level::kNone) continue;
    STEP(l.level == Level::kCurrent
             ? SetOperandProxyForCurrentIntegerAccumulator(Slot(l.slot), row.levelSize)
             : SetOperandProxyForPreviousIntegerAccumulator(Slot(l.slot), row.levelSize));
  }
  STEP(row.zeroByte ? SetNumberOfOperandsAndAddZeroByte(Proxy(), row.operands)
                    : SetNumberOfOperands(Proxy(), row.operands));
  STEP(row.idFirst ? FinishIlDirect(row.booleanResult) : FinishIlMath(ilId, row.booleanResult));
  if (row.dropsLevel) DropIntegerLevel();
  return 1;
}

int EBin_CompileListWalker::CreateProxyForMathRealDirect() {
  MoxInstrId ilId = 0;
  STEP(IlMathGuard(0, ilId));
  STEP(GetNthInputWordAddressOperandProxy(0, 4, Slot(0)));
  STEP(GetNthInputWordAddressOperandProxy(1, 4, Slot(2)));
  STEP(SplitRealOperandProxy(Slot(0), Slot(1)));
  STEP(SplitRealOperandProxy(Slot(2), Slot(3)));
  STEP(SetOperandProxyForCurrentIntegerAccumulator(Slot(4), 4));
  STEP(SetNumberOfOperands(Proxy(), 5));
  return FinishIlMath(ilId, 0);
}

int EBin_CompileListWalker::CreateProxyForKvtc2MathDintDirect() {
  MoxInstrId ilId = 0;
  STEP(IlMathGuard(0, ilId));
  STEP(GetNthInputWordAddressOperandProxy(0, 4, Slot(0)));
  STEP(GetNthInputWordAddressOperandProxy(1, 4, Slot(1)));
  STEP(SetOperandProxyForCurrentIntegerAccumulator(Slot(2), 4));
  STEP(SetNumberOfOperandsAndAddZeroByte(Proxy(), 3));
  return FinishIlMath(ilId, 0);
}

int EBin_CompileListWalker::CreateProxyForILDintMulDivModDirect() {
  MoxInstrId ilId = 0;
  STEP(IlMathGuard(0, ilId));
  STEP(GetNthInputWordAddressOperandProxy(0, 4, Slot(0)));
  STEP(GetNthInputWordAddressOperandProxy(1, 4, Slot(2)));
  STEP(SetOperandProxyForCurrentIntegerAccumulator(Slot(4), 4));
  STEP(SplitDintOperandProxy(Slot(0), Slot(1)));
  STEP(SplitDintOperandProxy(Slot(2), Slot(3)));
  STEP(SetNumberOfOperands(Proxy(), 5));
  return FinishIlMath(ilId, 0);
}

int EBin_CompileListWalker::CreateProxyForMathDintDirect() {
  MoxInstrId ilId = 0;
  STEP(IlMathGuard(0, ilId));
  STEP(GetNthInputWordAddressOperandProxy(0, 4, Slot(0)));
  STEP(GetNthInputWordAddressOperandProxy(1, 4, Slot(1)));
  STEP(SetOperandProxyForCurrentIntegerAccumulator(Slot(4), 4));
  STEP(SplitDintOperandProxy(Slot(0), Slot(2)));
  STEP(SplitDintOperandProxy(Slot(1), Slot(3)));
  STEP(SetNumberOfOperands(Proxy(), 5));
  return FinishIlMath(ilId, 0);
}

// ---- bit operations on words with a length ---------------------------------------------

// AO, slots 0-2 from inputs 0-2 (slot 2 the length in words), optionally
// slot 3 from output 0, then the IL id.
int EBin_CompileListWalker::IlLengthBitOpHead(int withOutput) {
  STEP(CreateIlLdAlwaysOn());
  for (int k = 0; k < 3; ++k) STEP(GetNthInputWordAddressOperandProxy(k, 2, Slot(k)));
  if (withOutput) STEP(GetNthOutputWordAddressOperandProxy(0, 2, Slot(3)));
  MoxInstrId ilId = 0;
  STEP(IlDirectId(ilId));
  STEP(ilId != 0);
  STEP(Helper()->SetThisInstructionProxyForThisId(ilId, Proxy()));
  return 1;
}

int EBin_CompileListWalker::IlLengthBitOp(int generation2Form, int booleanResult) {
  STEP(IlLengthBitOpHead(0));
  // The words of the length, in both generations as in the ladder form.
  STEP(SetByteSizeOperandOneTwiceValueOperandTwo(Slot(0), Slot(2)));
  STEP(generation2Form ? SetNumberOfOperandsAndAddZeroByte(Proxy(), 3)
                       : SetNumberOfOperands(Proxy(), 3));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  if (booleanResult) STEP(CreateAnIlBooleanAccumulator());
  return 1;
}

int EBin_CompileListWalker::CreateProxyForILTwoInputLenOneOutputInteger() {
  STEP(IlLengthBitOpHead(1));
  STEP(SetByteSizeOperandOneTwiceValueOperandTwo(Slot(0), Slot(2)));
  STEP(SetByteSizeOperandOneTwiceValueOperandTwo(Slot(3), Slot(2)));
  STEP(SetNumberOfOperands(Proxy(), 4));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

// ---- moves ------------------------------------------------------------------------

int EBin_CompileListWalker::CreateProxyForComplexMove() {
  if (!Proxy() || !Proxy()->definition) return InternalError(kNoProxy);
  switch (static_cast<int>(Proxy()->definition->GetProxyRule())) {
    case kRuleKvtc2IntOneInLength:
      return BuildFunctionShape(logic_compiler::listwalk::FunctionShape::kKvtc2Move16);
    case kRuleKvtc2MoveBool:
      return LdMoveBoolForm(1);
    case kRuleMoveWordLength:
      return CreateProxyForMove16();
    case kRuleMoveBool:
      return LdMoveBoolForm(0);
    case kRuleMoveRealLength:
      return Move32Form(1);
    case kRuleMoveDintLength:
    case kRuleMoveDwordLength:
      return Move32Form(0);
    default:
      return RefuseNotCompiled("the list compiler has no builder for its form");
  }
}

int EBin_CompileListWalker::CreateProxyForMove16() {
  if (!Proxy() || !Helper()) return InternalError(kNotSetUp);
  STEP(GetNthInputWordAddressOperandProxy(0, 2, Slot(0)));
  STEP(GetNthInputWordAddressOperandProxy(1, 2, Slot(1)));
  STEP(GetNthOutputWordAddressOperandProxy(0, 2, Slot(2)));
  if (IlMode()) STEP(CreateIlLdAlwaysOn());
  if ((Slot(1)->value & 0xFFFF) == 1) {
    MoxInstrId oneWord = 0;
    if (Proxy()->id == kIdMoveWord)
      oneWord = kIdMoveOneWord;
    else if (Proxy()->id == kIdMoveInteger)
      oneWord = kIdMoveOneInteger;
    else
      return InternalError(kIdNotHandled);
    STEP(Slot(1)->area == MOX_CONST && Slot(1)->kind == PROXY_OP_INT_CONST);
    STEP(SetNumberOfOperands(Proxy(), 2));
    STEP(Helper()->MoveOperandProxyInfo(Slot(2), Slot(1)));
    STEP(Helper()->SetThisInstructionProxyForThisId(oneWord, Proxy()));
    STEP(PassOffTheInstructionProxy(Proxy(), 0));
    return 1;
  }
  STEP(SetNumberOfOperands(Proxy(), 3));
  STEP(SetOperandProxyFor2ByteBinaryConst(Slot(1)));
  STEP(SetByteSizeOperandOneTwiceValueOperandTwo(Slot(0), Slot(1)));
  STEP(SetByteSizeOperandOneTwiceValueOperandTwo(Slot(2), Slot(1)));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

// The REAL (real = 1) and double-word moves.
int EBin_CompileListWalker::Move32Form(int real) {
  if (IlMode()) STEP(CreateIlLdAlwaysOn());
  STEP(GetNthInputWordAddressOperandProxy(0, 4, Slot(0)));
  STEP(GetNthInputWordAddressOperandProxy(1, 2, Slot(2)));
  STEP(GetNthOutputWordAddressOperandProxy(0, 4, Slot(3)));
  STEP(real ? SplitRealOperandProxy(Slot(0), Slot(1))
            : SplitDintOperandProxy(Slot(0), Slot(1)));
  STEP(SetOperandProxyFor2ByteBinaryConst(Slot(2)));
  STEP(SetNumberOfOperands(Proxy(), 4));
  STEP(SetByteSizeOperandOneFourTimesValueOperandTwo(Slot(0), Slot(2)));
  // The destination takes the L elements too (its highest reference).
  STEP(SetByteSizeOperandOneFourTimesValueOperandTwo(Slot(3), Slot(2)));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

#undef STEP
