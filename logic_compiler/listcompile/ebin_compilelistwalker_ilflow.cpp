// ebin_compilelistwalker_ilflow.cpp - EBin_CompileListWalker: builders of
// the IL instructions that change a block's flow (return, conditional
// return, call and jump) and of the IL boolean forms the coprocessor has no
// single instruction for (the end of an XOR, XOR NOT, AND NOT or OR NOT
// nesting, XOR and XOR NOT with a bit, NOT), and the block's end label that
// the returns jump to. Each form is a fixed sequence of plain instructions
// after a hint carrying the IL instruction's own id: the decompiler folds
// the sequence back, so ids, operands and order are a file format.
// Layer: library (logic_compiler).
#include <string>

#include "base/ebin_compilehelper.h"
#include "base/ebin_errorreporter.h"
#include "base/ebin_ids.h"
#include "base/ebin_operandcontract.h"
#include "codegen/ebin_compiler.h"
#include "data/blockdoc.h"
#include "listcompile/ebin_compilelistwalker.h"
#include "listcompile/ebin_compilelistwalker_faults.h"
#include "sorn/sorn.h"

using namespace logic_compiler::list_faults;

namespace {

using logic_compiler::listwalk::kNoLabel;
// Boolean instructions of the sequences.
using logic_compiler::ebin_ids::kIdLoad;
using logic_compiler::ebin_ids::kIdLoadNot;
using logic_compiler::ebin_ids::kIdOr;
using logic_compiler::ebin_ids::kIdAnd;
using logic_compiler::ebin_ids::kIdAndNot;
using logic_compiler::ebin_ids::kIdStore;
using logic_compiler::ebin_ids::kIdAndBlock;
using logic_compiler::ebin_ids::kIdOrBlock;
using logic_compiler::ebin_ids::kIdPop;
using logic_compiler::ebin_ids::kIdLabel;
using logic_compiler::ebin_ids::kIdJump;
using logic_compiler::ebin_ids::kIdCall;

// The IL instructions these builders recognise by id.
constexpr MoxInstrId kIlReturnTrue = 177, kIlReturnFalse = 178;
constexpr MoxInstrId kIlCallTrue = 179, kIlCallFalse = 180;
constexpr MoxInstrId kIlJumpTrue = 174, kIlJumpFalse = 175;
constexpr MoxInstrId kIlXorBlock = 64, kIlXorNotBlock = 157;
constexpr MoxInstrId kIlAndNotBlock = 155, kIlOrNotBlock = 156;
constexpr MoxInstrId kIlXorBit = 62, kIlXorNotBit = 63;

// User errors: the form cannot be compiled as LD (compile type 2).
using logic_compiler::ebin_ids::kErrXorUnderType2;
using logic_compiler::ebin_ids::kErrNotBlockUnderType2;
using logic_compiler::ebin_ids::kErrNotUnderType2;

}  // namespace

#define STEP(cond) \
  if (!(cond)) return InternalError(kStepFailed)

// ---- the end label ----------------------------------------------------------------

int EBin_CompileListWalker::CreateConversionLabelBeforeRungMarker(WORD label) {
  if (!Helper()) return InternalError(kNotSetUp);
  _OperandProxy constant{};
  constant.area = MOX_CONST;
  constant.kind = PROXY_OP_INT_CONST;
  constant.size = 2;
  constant.value = label;
  _InstructionProxy place{};
  place.operands[0] = &constant;
  _InstructionProxy* p = &place;
  STEP(Helper()->SetThisInstructionProxyForThisId(kIdLabel, p));
  place.operandCount = 1;
  STEP(PassOffTheInstructionProxy(&place, 0));
  return 1;
}

// ---- emitting through the working proxy --------------------------------------------

// The working proxy switched to id, slot 0 a copy of operand (none when
// null), its count set and handed over.
int EBin_CompileListWalker::EmitIlStep(MoxInstrId id, const _OperandProxy* operand) {
  if (!Proxy() || !Helper()) return InternalError(kNotSetUp);
  STEP(Helper()->SetThisInstructionProxyForThisId(id, Proxy()));
  if (operand) {
    STEP(Slot(0));
    *Slot(0) = *operand;
  }
  STEP(SetNumberOfOperands(Proxy(), operand ? 1 : 0));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

// The user error of a boolean form under compile type 2; always 0.
int EBin_CompileListWalker::RefuseUnderCompileType2(unsigned code) {
  if (!Reporter()) return InternalError(kNotSetUp);
  Reporter()->ReportError(code);
  return 0;
}

// ---- returns, calls and jumps -------------------------------------------------------

int EBin_CompileListWalker::CreateProxyForIlReturn() {
  if (!Encoder() || !Slot(0)) return InternalError(kNotSetUp);
  STEP(Encoder()->EmitHintWithWordValue(kHintIlReturn, static_cast<std::uint16_t>(CurrentId()),
                                         HintEnable()));
  WORD label = 0;
  STEP(GetUniqueLabelNumber(label));
  STEP(SetOperandProxyFor3ByteBinaryConst(Slot(0), static_cast<short>(label)));
  STEP(CreateIlLdAlwaysOn());
  STEP(SetNumberOfOperands(Proxy(), 1));
  STEP(Helper()->SetThisInstructionProxyForThisId(kIdJump, Proxy()));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  m_ilflow.bLabelBeforeEnd = 1;
  return 1;
}

// Steps 4-5 of the conditional forms: the result saved into the ENO storage
// and reloaded (load) or inverted (load not) as the condition.
int EBin_CompileListWalker::SaveResultAsCondition(MoxInstrId load) {
  _OperandProxy eno{};
  _OperandProxy* p = &eno;
  STEP(SetOperandProxyForEnoStorage(p));
  STEP(EmitIlStep(kIdStore, &eno));
  STEP(EmitIlStep(load, &eno));
  return 1;
}

// Step 7 of the conditional forms.
int EBin_CompileListWalker::ReloadResultIfNeeded() {
  if (NextInstructionRequiresBooleanInput()) STEP(CreateAnIlLoadEno());
  return 1;
}

int EBin_CompileListWalker::CreateProxyForIlConditionalReturn() {
  if (!Encoder() || !Helper() || !Proxy() || !Slot(0) || !Slot(1))
    return InternalError(kNotSetUp);
  const MoxInstrId own = CurrentId();
  MoxInstrId load = 0;
  if (own == kIlReturnTrue)
    load = kIdLoad;
  else if (own == kIlReturnFalse)
    load = kIdLoadNot;
  else
    return InternalError(kIdNotHandled);
  STEP(Encoder()->EmitHintWithWordValue(kHintConditionalReturn, static_cast<std::uint16_t>(own),
                                         HintEnable()));
  WORD label = 0;
  STEP(GetUniqueLabelNumber(label));
  STEP(SetOperandProxyFor3ByteBinaryConst(Slot(1), static_cast<short>(label)));
  STEP(SaveResultAsCondition(load));
  STEP(Helper()->MoveOperandProxyInfo(Slot(1), Slot(0)));
  STEP(SetNumberOfOperands(Proxy(), 1));
  STEP(Helper()->SetThisInstructionProxyForThisId(kIdJump, Proxy()));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  STEP(ReloadResultIfNeeded());
  m_ilflow.bLabelBeforeEnd = 1;
  return 1;
}

// The conditional call (call = 1) and jump (call = 0).
int EBin_CompileListWalker::ConditionalCallOrJump(int call) {
  if (!Encoder() || !Helper() || !Proxy() || !Slot(0) || !Slot(1))
    return InternalError(kNotSetUp);
  const MoxInstrId own = CurrentId();
  const MoxInstrId whenTrue = call ? kIlCallTrue : kIlJumpTrue;
  const MoxInstrId whenFalse = call ? kIlCallFalse : kIlJumpFalse;
  MoxInstrId load = 0;
  if (own == whenTrue)
    load = kIdLoad;
  else if (own == whenFalse)
    load = kIdLoadNot;
  else
    return InternalError(kIdNotHandled);
  STEP(Encoder()->EmitHintWithWordValue(call ? kHintConditionalCall : kHintConditionalJump,
                                         static_cast<std::uint16_t>(own), HintEnable()));
  STEP(GetNthInputIntegerConstantOperandProxy(0, Slot(0)));
  STEP(Helper()->MoveOperandProxyInfo(Slot(0), Slot(1)));
  STEP(SaveResultAsCondition(load));
  STEP(Helper()->SetThisInstructionProxyForThisId(call ? kIdCall : kIdJump, Proxy()));
  STEP(Helper()->MoveOperandProxyInfo(Slot(1), Slot(0)));
  STEP(call ? SetNumberOfFunctionOperands(Proxy(), 1) : SetNumberOfOperands(Proxy(), 1));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  STEP(ReloadResultIfNeeded());
  return 1;
}

// ---- boolean blocks -----------------------------------------------------------------

int EBin_CompileListWalker::CreateProxyForComplexXorBlock() {
  if (CompileType2()) return RefuseUnderCompileType2(kErrXorUnderType2);
  if (!Encoder() || !Slot(0)) return InternalError(kNotSetUp);
  const MoxInstrId own = CurrentId();
  MoxInstrId a = 0, b = kIdLoadNot, c = 0;
  if (own == kIlXorBlock) {
    a = kIdAndNot;
    c = kIdAnd;
  } else if (own == kIlXorNotBlock) {
    a = kIdAnd;
    c = kIdAndNot;
  } else {
    return InternalError(kIdNotHandled);
  }
  STEP(Encoder()->EmitHintWithWordValue(kHintXorBlock, static_cast<std::uint16_t>(own),
                                         HintEnable()));
  _OperandProxy current{}, next{};
  _OperandProxy* p = &current;
  STEP(SetOperandProxyForCurrentBooleanAccumulator(p));
  p = &next;
  STEP(SetOperandProxyForNextBooleanAccumulator(p));
  STEP(EmitIlStep(kIdStore, &current));
  STEP(EmitIlStep(kIdPop, nullptr));
  STEP(EmitIlStep(kIdStore, &next));
  STEP(EmitIlStep(a, &current));
  STEP(EmitIlStep(b, &next));
  STEP(EmitIlStep(c, &current));
  STEP(EmitIlStep(kIdOrBlock, nullptr));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForComplexNotBlock() {
  if (CompileType2()) return RefuseUnderCompileType2(kErrNotBlockUnderType2);
  if (!Encoder()) return InternalError(kNotSetUp);
  const MoxInstrId own = CurrentId();
  MoxInstrId combine = 0;
  if (own == kIlAndNotBlock)
    combine = kIdAndBlock;
  else if (own == kIlOrNotBlock)
    combine = kIdOrBlock;
  else
    return InternalError(kIdNotHandled);
  STEP(Encoder()->EmitHintWithWordValue(kHintNotBlock, static_cast<std::uint16_t>(own),
                                         HintEnable()));
  _OperandProxy current{};
  _OperandProxy* p = &current;
  STEP(SetOperandProxyForCurrentBooleanAccumulator(p));
  STEP(EmitIlStep(kIdStore, &current));
  STEP(EmitIlStep(kIdPop, nullptr));
  STEP(EmitIlStep(kIdLoadNot, &current));
  STEP(EmitIlStep(combine, nullptr));
  return 1;
}

// An expansion that nests the boolean accumulator `level` deep, past the
// nesting the block declares: the user's mistake, named.
int EBin_CompileListWalker::RefuseBooleanNesting(int level) {
  const std::string why = "its expansion nests the boolean accumulator " + std::to_string(level) +
                          " deep, and the block's 'accumulators' line gives its boolean "
                          "accumulators a nesting of " +
                          std::to_string(BoolMaxNesting());
  return RefuseNotCompiled(why.c_str());
}

int EBin_CompileListWalker::CreateProxyForComplexXor() {
  const MoxInstrId own = CurrentId();
  if (own != kIlXorBit && own != kIlXorNotBit) return InternalError(kIdNotHandled);
  STEP(WeHaveValidAccumulatorRegions());
  if (CompileType2()) return RefuseUnderCompileType2(kErrXorUnderType2);
  if (!Encoder() || !Helper() || !Proxy() || !Slot(0)) return InternalError(kNotSetUp);
  STEP(Helper()->SetThisInstructionProxyForThisId(own, Proxy()));
  STEP(SetNumberOfOperands(Proxy(), 1));
  STEP(GetNthInputBitAddressOperandProxy(0, Slot(0)));
  const _OperandProxy bit = *Slot(0);
  const int k = BoolLevel() + 1;
  if (BoolMaxNesting() < k + 1) return RefuseBooleanNesting(k + 1);
  _OperandProxy a{}, b{};
  STEP(BooleanAccumulatorSlot(k, a));
  STEP(BooleanAccumulatorSlot(k + 1, b));
  STEP(Encoder()->EmitHintWithWordValue(kHintXorSequence, static_cast<std::uint16_t>(own), 1));
  const MoxInstrId first = own == kIlXorBit ? kIdAndNot : kIdAnd;
  const MoxInstrId second = own == kIlXorBit ? kIdAnd : kIdAndNot;
  STEP(EmitIlStep(kIdStore, &a));
  STEP(EmitIlStep(first, &bit));
  STEP(EmitIlStep(kIdStore, &b));
  STEP(EmitIlStep(kIdPop, nullptr));
  STEP(EmitIlStep(kIdLoadNot, &a));
  STEP(EmitIlStep(second, &bit));
  STEP(EmitIlStep(kIdOr, &b));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForIlComplexBooleanNot() {
  STEP(WeHaveValidAccumulatorRegions());
  if (CompileType2()) return RefuseUnderCompileType2(kErrNotUnderType2);
  if (!Encoder()) return InternalError(kNotSetUp);
  const int k = BoolLevel() + 1;
  if (BoolMaxNesting() < k) return RefuseBooleanNesting(k);
  _OperandProxy a{};
  STEP(BooleanAccumulatorSlot(k, a));
  STEP(Encoder()->EmitHintWithWordValue(kHintIlNot, static_cast<std::uint16_t>(CurrentId()), 1));
  STEP(EmitIlStep(kIdStore, &a));
  STEP(EmitIlStep(kIdPop, nullptr));
  STEP(EmitIlStep(kIdLoadNot, &a));
  return 1;
}

// ---- the IL flow's own state ---------------------------------------------------------

void EBin_CompileListWalker::ResetIlFlow() { m_ilflow.bLabelBeforeEnd = 0; }
