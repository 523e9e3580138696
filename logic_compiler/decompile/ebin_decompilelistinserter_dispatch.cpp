// ebin_decompilelistinserter_dispatch.cpp - the list inserter's instruction
// dispatch, the builder tail that appends an EInstruction to the block's
// list, the timer and counter builder, the word-pair joins of 32-bit
// operands and the small operand operations the builders share.
// Layer: library (logic_compiler).
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "base/ebin_ids.h"
#include "base/ebin_ruletable.h"
#include "base/ebin_lowword.h"
#include "decompile/ebin_decompilelistinserter.h"
#include "decompile/ebin_decompilelistinserter_faults.h"
#include "decompile/ebin_decompiler.h"

namespace {

using namespace logic_compiler::decompile;
using logic_compiler::lowword::Low16;
using logic_compiler::lowword::SetLow16;
using namespace logic_compiler::ebin_ids;
using logic_compiler::blockfile::kLanguageIL;

}  // namespace

int EBin_DecompileListInserter::ListInstruction(_InstructionProxy* proxy) {
  if (!m_nDecompTextFile || !m_pDebugWriter || !m_pDebugMemFile) return 1;
  return m_pHelper->DebugTextInstructionOutput(m_pDebugWriter.get(), proxy, 0, 0)
             ? 1
             : InternalError(kListingNotWritten);
}

int EBin_DecompileListInserter::AddAndList(_InstructionProxy* proxy) {
  if (!NewInstructionAndAddToList(proxy)) return 0;
  return ListInstruction(proxy);
}

int EBin_DecompileListInserter::CreateInstruction(_InstructionProxy* proxy) {
  if (!proxy || !proxy->definition) return InternalError(kNoProxy);
  // Code of the compiler's own (the always-on loads, the integer
  // accumulators) read as it writes it, or the file is damaged.
  if (!FollowCompilersOwnCode(proxy)) return 0;
  const int result = proxy->definition->GetILInstrId() != 0 ? CreateILComplexInstruction(proxy)
                                                            : CreateNormalInstruction(proxy);
  return result ? 1 : 0;
}

// 104 proxy rules in rising order, read by both dispatches (IL form, normal
// form). Long as a table is: one row a rule, no logic between them.
const EBin_DecompileListInserter::RuleBuilders* EBin_DecompileListInserter::BuildersOf(int rule) {
  using D = EBin_DecompileListInserter;
  static constexpr RuleBuilders kBuilders[] = {
      {kRuleKvtc2ArrayMove, nullptr, &D::CreateArrayMoveInstruction},
      {kRuleKvtc2ArrayMoveBool, nullptr, &D::CreateArrayMoveInstruction},
      {kRuleKvtc2ArrayMoveBytes, nullptr, &D::CreateArrayMoveByteInstruction},
      {kRuleKvtc2BlockMoveInt, nullptr, &D::CreateKvtc2IntegerBlockMoveInstruction},
      {kRuleKvtc2Call, nullptr, &D::CreateSingleIndexControlInstruction},
      {kRuleJump, nullptr, &D::CreateSingleIndexControlInstruction},
      {kRuleKvtc2CommRequest, &D::CreateCommRequestInstruction, &D::CreateInt3InInstruction},
      {kRuleKvtc2Counter, &D::CreateKvtc2LdCounterInstruction, nullptr},
      {kRuleKvtc2DoIo, nullptr, &D::CreateKvtc3DoIoInstruction},
      {kRuleKvtc2Hint, &D::CreateHint, nullptr},
      {kRuleKvtc2IntCompare, &D::CreateInt2In0OutInstruction, nullptr},
      {kRuleKvtc2IntThreeIn, &D::CreateInt3InInstruction, nullptr},
      {kRuleKvtc2DintSearch, &D::CreateKvtc2DintSearchInstruction, nullptr},
      {kRuleKvtc2SearchWord, &D::CreateInt4In1OutInstruction, nullptr},
      {kRuleKvtc2SearchByte, &D::CreateByte4In1OutInstruction, nullptr},
      {kRuleKvtc2DintRange, &D::CreateKvtc2Dint3InInstruction, nullptr},
      {kRuleKvtc2BitTest, &D::CreateInt3InInstruction, nullptr},
      {kRuleKvtc2BitSequencer, &D::CreateBitSequencerInstruction, nullptr},
      {kRuleKvtc2BitMask, &D::CreateInt3In1OutInstruction, nullptr},
      {kRuleKvtc2DintCompare, &D::CreateKvtc2Dint2InInstruction, nullptr},
      {kRuleKvtc2MaskCompare, &D::CreateKvtc2MaskCompareInstruction, nullptr},
      {kRuleKvtc2IntTwoInOneOut, &D::CreateInt2In1OutInstruction, nullptr},
      {kRuleKvtc2DintTwoInOneOut, &D::CreateKvtc2Dint2In1OutInstruction, nullptr},
      {kRuleKvtc2IntLengthNoOut, nullptr, &D::CreateInt2In0OutInstruction},
      {kRuleKvtc2IntOneInLength, &D::CreateInt1InLen1OutInstruction,
       &D::CreateInt2In1OutInstruction},
      {kRuleKvtc2MoveBool, nullptr, &D::CreateMoveBoolInstruction},
      {kRuleKvtc2Shift, &D::CreateInt3In1OutInstruction, nullptr},
      {kRuleKvtc2IntOneInOneOut, &D::CreateInt1In1OutInstruction, nullptr},
      {kRuleKvtc2DintOneInOneOut, &D::CreateKvtc2Dint1In1OutInstruction, nullptr},
      {kRuleKvtc2Jump, nullptr, &D::CreateSingleIndexControlInstruction},
      {kRuleKvtc2JumpN, nullptr, &D::CreateKvtc2JumpNInstruction},
      {kRuleKvtc2Label, nullptr, &D::CreateSingleIndexControlInstruction},
      {kRuleKvtc2LabelN, nullptr, &D::CreateSingleIndexControlInstruction},
      {kRuleKvtc2NumberedMcr, nullptr, &D::CreateSingleIndexControlInstruction},
      {kRuleKvtc2NonNestedMcr, nullptr, &D::CreateSingleIndexControlInstruction},
      {kRuleKvtc2Pid, &D::CreateLdPidInstruction, nullptr},
      {kRuleKvtc2ShiftRegisterBit, &D::CreateKvtc2LdShiftRegisterBitInstruction, nullptr},
      {kRuleKvtc2ShiftRegisterWord, &D::CreateLdShiftRegisterWordInstruction, nullptr},
      {kRuleKvtc2ServiceRequest, nullptr, &D::CreateServiceRequestInstruction},
      {kRuleKvtc2Timer, &D::CreateKvtc2LdTimerInstruction, &D::CreateKvtc2LdTimerInstruction},
      {kRuleArrayMove, nullptr, &D::CreateArrayMoveInstruction},
      {kRuleArrayMoveBool, nullptr, &D::CreateArrayMoveInstruction},
      {kRuleArrayMoveBytes, nullptr, &D::CreateArrayMoveByteInstruction},
      {kRuleBlockMoveInt, nullptr, &D::CreateIntegerBlockMoveInstruction},
      {kRuleBlockMoveReal, nullptr, &D::CreateRealBlockMoveInstruction},
      {kRuleLabel, nullptr, &D::CreateSingleIndexControlInstruction},
      {kRuleMcr, nullptr, &D::CreateSingleIndexControlInstruction},
      {kRuleCommRequest, &D::CreateCommRequestInstruction, &D::CreateInt3InInstruction},
      {kRuleTimerCounter, &D::CreateTimerCounterInstruction, &D::CreateTimerCounterInstruction},
      {kRuleDoIo, nullptr, &D::CreateKvtc3DoIoInstruction},
      {kRuleDrum, &D::CreateSarnLdDrumInstruction, nullptr},
      {kRuleFixedBit, nullptr, &D::CreateBooleanFixedBit},
      {kRuleHint, &D::CreateHint, &D::RefuseHintOutsideIl},
      {kRuleContact, nullptr, &D::CreateBooleanContact},
      {kRuleIntCompare, &D::CreateInt2In0OutInstruction, nullptr},
      {kRuleIntThreeIn, &D::CreateInt3InInstruction, nullptr},
      {kRuleDintSearch, &D::CreateDintSearchInstruction, nullptr},
      {kRuleSearchWord, &D::CreateInt4In1OutInstruction, &D::CreateSearch16Instruction},
      {kRuleSearchByte, &D::CreateByte4In1OutInstruction, nullptr},
      {kRuleDintRange, &D::CreateDint3InInstruction, nullptr},
      {kRuleBitTest, &D::CreateInt3InInstruction, nullptr},
      {kRuleBitSequencer, &D::CreateBitSequencerInstruction, nullptr},
      {kRuleBitMask, &D::CreateInt3In1OutInstruction, nullptr},
      {kRuleRealCompare, &D::CreateReal2In0OutInstruction, nullptr},
      {kRuleDintCompare, &D::CreateDint2InInstruction, nullptr},
      {kRuleMaskCompare, &D::CreateMaskCompareInstruction, &D::CreateMaskCompareInstruction},
      {kRuleIntTwoInOneOut, &D::CreateInt2In1OutInstruction, nullptr},
      {kRuleDintMulDiv, &D::CreateDintMulDivMovInstruction, nullptr},
      {kRuleRealTwoInOneOut, &D::CreateReal2In1OutInstruction, nullptr},
      {kRuleDintTwoInOneOut, &D::CreateDint2In1OutInstruction, nullptr},
      {kRuleMoveWordLength, &D::CreateInt1InLen1OutInstruction, &D::CreateInt2In1OutInstruction},
      {kRuleMoveOne, &D::CreateMovenInstruction, nullptr},
      {kRuleBlockClear, nullptr, &D::CreateInt2In0OutInstruction},
      {kRuleIntOneInLength, &D::CreateInt1InLen1OutInstruction, nullptr},
      {kRuleMoveBool, nullptr, &D::CreateMoveBoolInstruction},
      {kRuleShift, &D::CreateInt3In1OutInstruction, nullptr},
      {kRuleIntToBcd, &D::CreateInt1In1OutInstruction, nullptr},
      {kRuleDintOneInOneOut, &D::CreateDint1In1OutInstruction, nullptr},
      {kRuleRealOneInOneOut, &D::CreateReal1In1OutInstruction, nullptr},
      {kRuleEndMcr, nullptr, &D::CreateSingleIndexControlInstruction},
      {kRuleCall, nullptr, &D::CreateSingleIndexControlInstruction},
      {kRuleRealToInt, &D::CreateRealIn16BitOutInstruction, nullptr},
      {kRuleMoveRealLength, &D::CreateReal1InLen1OutInstruction, &D::CreateMoveRealInstruction},
      {kRuleComment, nullptr, &D::CreateSingleIndexControlInstruction},
      {kRuleNoOperands, nullptr, &D::CreateInstructionWithNoOperands},
      {kRuleCoil, nullptr, &D::CreateBooleanCoil},
      {kRuleTransitionCoil, nullptr, &D::CreateBooleanTransitionCoil},
      {kRulePid, &D::CreateLdPidInstruction, nullptr},
      {kRuleScale, &D::CreateSarnLdScaleInstruction, nullptr},
      {kRuleSequenceRecord, &D::CreateSeqEventRecordInstruction, nullptr},
      {kRuleShiftRegisterBit, &D::CreateLdShiftRegisterBitInstruction, nullptr},
      {kRuleShiftRegisterWord, &D::CreateLdShiftRegisterWordInstruction, nullptr},
      {kRuleServiceRequest, nullptr, &D::CreateServiceRequestInstruction},
      {kRuleTypedTimerCounter, &D::CreateTimerCounterInstruction,
       &D::CreateTimerCounterInstruction},
      {kRuleBlockMoveDint, &D::CreateDIntBlockMoveInstruction, &D::CreateDIntBlockMoveInstruction},
      {kRuleBlockMoveDword, &D::CreateDWordBlockMoveInstruction,
       &D::CreateDWordBlockMoveInstruction},
      {kRuleMoveDintLength, &D::CreateDINT1InLen1OutInstruction,
       &D::CreateDINT1InLen1OutInstruction},
      {kRuleMoveDwordLength, &D::CreateDWORD1InLen1OutInstruction,
       &D::CreateDWORD1InLen1OutInstruction},
      {kRuleFindHome, &D::CreateFindHomeInstruction, &D::CreateFindHomeInstruction},
      {kRuleGoHome, &D::CreateGoHomeInstruction, &D::CreateGoHomeInstruction},
      {kRuleBlending, &D::CreateBlendingInstruction, &D::CreateBlendingInstruction},
      {kRuleJogging, &D::CreateJoggingInstruction, &D::CreateJoggingInstruction},
      {kRuleStopMotion, &D::CreateStopMotionInstruction, &D::CreateStopMotionInstruction},
      {kRuleModbusTcp, &D::CreateModbusTCPRWInstruction, &D::CreateModbusTCPRWInstruction},
  };
  static_assert(logic_compiler::RuleTableSorted(kBuilders), "rules in rising order, each once");
  return logic_compiler::FindRule(kBuilders, rule);
}

int EBin_DecompileListInserter::CreateILComplexInstruction(_InstructionProxy* proxy) {
  if (!proxy || !proxy->definition) return InternalError(kNoProxy);
  const int rule = proxy->definition->GetProxyRule();
  // The ladder timers of both generations (kRuleTimerCounter and
  // kRuleKvtc2Timer) stay readable in an IL block: the conversion of a ladder
  // block writes them there as they are, without a hint, taking the
  // accumulator as their power flow (generation 2 with its always-on AND);
  // the IL compile of the same mnemonic writes the same code.
  // A typed timer or counter with an IL form of its own stands there too
  // (an IL block compiles it as written), unless it stands in ladder blocks
  // only (TON).
  if (m_byBlockLanguage == kLanguageIL) {
    const bool ladderOnly =
        proxy->definition->GetBlockColumn() == HInstructionDefinition::BlockColumn::kLd;
    switch (rule) {
      case kRuleTypedTimerCounter:
        if (ladderOnly) return InternalError(kRuleHasNoBuilder);
        break;
      case kRuleKvtc2Counter:
      case kRuleKvtc2BitSequencer:
      case kRuleBitSequencer:
      case kRuleMoveRealLength:
        return InternalError(kRuleHasNoBuilder);
      default:
        break;
    }
  }
  const RuleBuilders* row = BuildersOf(rule);
  // Rules outside the table, and the IL forms of functions this
  // decompiler does not rebuild yet: refused, never a wrong list.
  if (!row || !row->il) return InternalError(kRuleHasNoBuilder);
  return (this->*row->il)(proxy);
}

EBin_DecompileListInserter::Appended EBin_DecompileListInserter::AppendInstruction(
    MoxInstrId id, EInstruction*& instruction) {
  std::unique_ptr<EInstruction> owned;
  try {
    owned = std::make_unique<EInstruction>(id);
  } catch (const std::bad_alloc&) {
    return Appended::kNoMemory;
  }
  POSITION pos = nullptr;
  try {
    pos = m_pProgramList->AddTail(owned.get());
  } catch (const std::bad_alloc&) {
    pos = nullptr;
  }
  if (!pos) return Appended::kNotListed;
  // The program list holds raw pointers; from here on it owns the instruction.
  instruction = owned.release();
  return Appended::kDone;
}

EInstruction* EBin_DecompileListInserter::NewInstructionAndAddToList(_InstructionProxy* proxy) {
  if (!m_pProgramList || !proxy || !proxy->definition) return InternalError(kNoProxy), nullptr;
  // An IL block's operand in the regions its code writes on its own is no
  // operand a compile writes (it refuses it): the file is damaged.
  for (int i = 0; i < proxy->operandCount && i < kMaxProxyOperands; ++i)
    if (MeetsAccumulatorRegions(proxy->operands[i]) || RunsPastItsArea(proxy->operands[i]))
      return nullptr;
  EInstruction* instruction = nullptr;
  if (AppendInstruction(proxy->id, instruction) != Appended::kDone) {
    ReportCode(kErrOutOfMemory);
    return nullptr;
  }
  HInstructionDefinition* def = proxy->definition;
  int in = 0, out = 0;
  const int count = proxy->operandCount;
  if (count < 0 || count > kMaxProxyOperands) return InternalError(kNotOfShape), nullptr;
  // The slots the operands land in (power-flow slots stay empty), counted
  // first so that the instruction makes room for them once.
  for (int i = 0; i < count; ++i) {
    const _OperandProxy* op = proxy->operands[i];
    if (!op) return InternalError(kNoProxy), nullptr;
    int& slot = op->output ? out : in;
    while (slot < kMaxProxyOperands && (op->output ? def->DoesThisOutputOperandRequireFlow(slot)
                                                   : def->DoesThisInputOperandRequireFlow(slot)))
      ++slot;
    ++slot;
  }
  try {
    instruction->ReserveOperands(in + out);
  } catch (const std::bad_alloc&) {
    ReportCode(kErrOutOfMemory);
    return nullptr;
  }
  in = 0;
  out = 0;
  for (int i = 0; i < count; ++i) {
    _OperandProxy* op = proxy->operands[i];
    if (!op) return InternalError(kNoProxy), nullptr;
    int ok;
    // A constant where the instruction writes its result is damage: no
    // compile writes one there, and the text form has no output that is
    // not memory. The file is refused (8271). The drum is the exception: its
    // builder gives an unused bit output back as the mask of every bit.
    if (op->output && op->area == MOX_CONST &&
        def->GetProxyRule() != logic_compiler::ebin_ids::kRuleDrum)
      return nullptr;
    if (op->output) {
      while (out < kMaxProxyOperands && def->DoesThisOutputOperandRequireFlow(out)) ++out;
      ok = SetOutputOperandSizeBasedOnDefinition(op, def, static_cast<BYTE>(out)) &&
           instruction->SetNthOutputOperandFromProxy(out, &m_ProxySetInfo, op);
      ++out;
    } else {
      while (in < kMaxProxyOperands && def->DoesThisInputOperandRequireFlow(in)) ++in;
      ok = SetInputOperandSizeBasedOnDefinition(op, def, static_cast<BYTE>(in)) &&
           instruction->SetNthInputOperandFromProxy(in, &m_ProxySetInfo, op);
      ++in;
    }
    if (!ok) return InternalError(kNotAddedToList), nullptr;
  }
  return instruction;
}

int EBin_DecompileListInserter::CreateTimerCounterInstruction(_InstructionProxy* proxy) {
  if (!proxy || !proxy->operands[0] || !proxy->operands[1] || !proxy->operands[2] ||
      proxy->operandCount != 3)
    return InternalError(kNotOfShape);
  if (!SetNumberOperandsForThisInstruction(proxy, 2) ||
      !SetOperandProxyAsInput(proxy->operands[0]) || !SetOperandProxyAsInput(proxy->operands[1]) ||
      !SetThisInstructionOperandSizeInstance(proxy, 0) || !NewInstructionAndAddToList(proxy))
    return 0;
  return ListInstruction(proxy);
}

// ---- word-pair joins ----------------------------------------------------

int EBin_DecompileListInserter::CombineOperandProxies(_OperandProxy*& low, _OperandProxy*& high,
                                                      int form) {
  if (form == kJoinDint && low && high && low->area != high->area && high->area == MOX_CONST &&
      Low16(high) / 2 == Low16(low)) {
    // The high word was written as a count of the low word's place: it is
    // the word after the low one.
    high->area = low->area;
    high->kind = low->kind;
    const int step = EBin_Compile_Helper::IsThisMemoryAreaBitAddressable(low->area) ? 16 : 1;
    SetLow16(high, Low16(low) + step);
  }
  if (!low || !high) return InternalError(kNoProxy);
  // Two words that are not the halves of one value: no code the compiler
  // writes.
  if (low->area != high->area || low->kind != high->kind) return kDamaged;
  const bool constant = low->area == MOX_CONST;
  if (!constant) {
    const int step = EBin_Compile_Helper::IsThisMemoryAreaBitAddressable(low->area) ? 16 : 1;
    if (static_cast<std::uint16_t>(high->value) != static_cast<std::uint16_t>(low->value + step))
      return kDamaged;
    low->size = 4;
    low->kind = PROXY_OP_WORD;
    return 1;
  }
  low->size = 4;
  const std::uint32_t v = (static_cast<std::uint32_t>(high->value & 0xFFFF) << 16) |
                          static_cast<std::uint32_t>(low->value & 0xFFFF);
  if (form == kJoinReal) {
    // The single-precision number whose bits are v, kept bit for bit (so
    // that -0.0 and subnormals come back as written). A NaN or an infinity
    // is damage: no compile writes one (a REAL constant is a number) and
    // the text form has none, so the file is refused (8271), never read
    // into a block no text can hold.
    float f = 0;
    static_assert(sizeof f == sizeof v);
    std::memcpy(&f, &v, sizeof f);
    if (!std::isfinite(f)) return kDamaged;
    std::memcpy(&low->value, &f, sizeof f);
    low->kind = PROXY_OP_REAL_CONST;
  } else {
    low->value = static_cast<std::int32_t>(v);
    low->kind = PROXY_OP_DINT_CONST;
  }
  return 1;
}

int EBin_DecompileListInserter::CombineRealOperandProxies(_OperandProxy*& low,
                                                          _OperandProxy*& high) {
  return CombineOperandProxies(low, high, kJoinReal);
}

int EBin_DecompileListInserter::CombineDintOperandProxies(_OperandProxy*& low,
                                                          _OperandProxy*& high) {
  return CombineOperandProxies(low, high, kJoinDint);
}

int EBin_DecompileListInserter::CombineDWordOperandProxies(_OperandProxy*& low,
                                                           _OperandProxy*& high) {
  return CombineOperandProxies(low, high, kJoinDword);
}

// ---- operand operations -------------------------------------------------

int EBin_DecompileListInserter::SetInputOperandSizeBasedOnDefinition(_OperandProxy*& operand,
                                                                     HInstructionDefinition* def,
                                                                     BYTE index) {
  if (!operand || !def) return InternalError(kNoProxy);
  // A 16-bit constant is read as its bits: it holds the value its input's
  // type gives them (-1 at an INT, 65535 at a WORD or UINT), the value the
  // compile takes back at that input.
  if (operand->area == MOX_CONST && operand->kind == PROXY_OP_INT_CONST && operand->size == 2 &&
      operand->value >= 0 && operand->value <= 0xFFFF) {
    EDataType type{};
    if (def->GetInputOperandDataType(index, type) && type == DT_INT)
      operand->value = static_cast<std::int16_t>(static_cast<std::uint16_t>(operand->value));
    return 1;
  }
  if (operand->kind != PROXY_OP_WORD) return 1;
  EDataType type{};
  if (!def->GetInputOperandDataType(index, type)) return InternalError(kNotOfShape);
  if ((type == DT_DINT || type == DT_DWORD) && operand->size < 4) operand->size = 4;
  return 1;
}

int EBin_DecompileListInserter::SetOutputOperandSizeBasedOnDefinition(_OperandProxy*& operand,
                                                                      HInstructionDefinition* def,
                                                                      BYTE index) {
  if (!operand || !def) return InternalError(kNoProxy);
  if (operand->kind != PROXY_OP_WORD) return 1;
  EDataType type{};
  if (!def->GetOutputOperandDataType(index, type)) return InternalError(kNotOfShape);
  if ((type == DT_DINT || type == DT_DWORD || type == DT_REAL) && operand->size < 4)
    operand->size = 4;
  return 1;
}

int EBin_DecompileListInserter::SetNumberOperandsForThisInstruction(_InstructionProxy*& proxy,
                                                                    BYTE count) {
  if (!proxy) return InternalError(kNoProxy);
  proxy->operandCount = count;
  return 1;
}

int EBin_DecompileListInserter::SetOperandProxyAsOutput(_OperandProxy*& operand) {
  if (!operand) return InternalError(kNoProxy);
  operand->output = 1;
  return 1;
}

int EBin_DecompileListInserter::SetOperandProxyAsInput(_OperandProxy*& operand) {
  if (!operand) return InternalError(kNoProxy);
  operand->output = 0;
  return 1;
}

int EBin_DecompileListInserter::SetOperandProxyType(_OperandProxy*& operand,
                                                    EProxyOperandType kind) {
  if (!operand) return InternalError(kNoProxy);
  operand->kind = kind;
  return 1;
}

int EBin_DecompileListInserter::ConvertMisreadWordAddressToBitAddress(_OperandProxy*& operand) {
  if (!operand) return InternalError(kNoProxy);
  operand->kind = PROXY_OP_BOOL;
  const int o = Low16(operand);
  SetLow16(operand, (o - 1) / 8 + 1);
  return 1;
}

int EBin_DecompileListInserter::SetThisInstructionOperandSizeInstance(_InstructionProxy*& proxy,
                                                                      int operand) {
  if (!proxy || !proxy->definition || operand < 0 || operand >= kMaxProxyOperands ||
      !proxy->operands[operand])
    return InternalError(kNoProxy);
  // A control block is memory the instruction keeps its state in: a
  // constant there is no code the compiler writes (a damaged file).
  if (proxy->operands[operand]->area == MOX_CONST) return kDamaged;
  // A control block its set gives no size keeps the word the code names
  // (an operand of no bytes would address nothing).
  if (const WORD instance = proxy->definition->GetInstanceSize(); instance != 0)
    proxy->operands[operand]->size = instance;
  return 1;
}

int EBin_DecompileListInserter::SetOperandSize(_OperandProxy*& operand, WORD size) {
  if (!operand) return InternalError(kNoProxy);
  operand->size = size;
  return 1;
}

int EBin_DecompileListInserter::ResetKvtc2DintOperand(_OperandProxy*& operand) {
  if (!operand) return InternalError(kNoProxy);
  operand->size = 4;
  if (operand->area == MOX_CONST) {
    operand->kind = PROXY_OP_DINT_CONST;
    operand->value = Low16(operand);
  } else {
    operand->kind = PROXY_OP_WORD;
  }
  return 1;
}
