// ebin_decompilelistinserter_funcblocks.cpp - the list inserter's builders of
// the special functions in their ladder shapes: scale, drum, sequence-event
// record, PID, bit sequencer, the shift registers, the communication and
// service requests, the array moves, the 16-bit search and the
// generation-3 DO I/O, and the IL forms of the scale and the drum. Each reshapes the decoded proxy in place (operand
// count, order, sizes, kinds, input and output flags) and appends it.
// Layer: library (logic_compiler).
#include "base/ebin_lowword.h"
#include "decompile/ebin_decompilelistinserter.h"

#include "decompile/ebin_decompilelistinserter_faults.h"
#include "decompile/ebin_decompiler.h"
#include "base/ebin_ids.h"

namespace {

using namespace logic_compiler::decompile;
using logic_compiler::lowword::Low16;
using logic_compiler::lowword::SetLow16;
using logic_compiler::blockfile::kLanguageIL;

// Slot a builder borrows beyond the decoded operands to rotate them.
constexpr int kSwapSlot = 15;
constexpr int kPidScratchSlot = 4;

// The constant the drum's bit outputs stand for when the code holds a
// constant there: an INT constant with every bit set.
constexpr std::uint16_t kDrumConstantOutput = 0xFFFF;

// Size of a Boolean address.
constexpr WORD kBitOperandSize = 1;

// The IL scale and drum: the ids their hints name, the load, and the slots
// the drum's two loads park their operands in.
using logic_compiler::ebin_ids::kIdIlScaleA;
using logic_compiler::ebin_ids::kIdIlScaleB;
using logic_compiler::ebin_ids::kIdIlDrum;
using logic_compiler::ebin_ids::kIdLoad;
constexpr int kLoadSlotFirst = 14, kLoadSlotSecond = 15;

// A bit operand of DO I/O read as a word: the bit number of the word's
// first bit is 7 further on.
constexpr int kDoIoBitOffset = 7;

}  // namespace

int EBin_DecompileListInserter::SpecialShape(_InstructionProxy* proxy, int objects, int count,
                                             int needDefinition) {
  if (!proxy || (needDefinition && !proxy->definition) || !m_pHelper)
    return InternalError(kNoProxy);
  if (count >= 0 && proxy->operandCount != count) return InternalError(kNotOfShape);
  for (int i = 0; i < objects && i < kMaxProxyOperands; ++i)
    if (!proxy->operands[i]) return InternalError(kNotOfShape);
  return 1;
}

int EBin_DecompileListInserter::SpecialFlags(_InstructionProxy* proxy, int count, int inputs) {
  if (!SetNumberOperandsForThisInstruction(proxy, static_cast<BYTE>(count))) return 0;
  for (int i = 0; i < count; ++i) {
    const int ok = i < inputs ? SetOperandProxyAsInput(proxy->operands[i])
                              : SetOperandProxyAsOutput(proxy->operands[i]);
    if (!ok) return 0;
  }
  return 1;
}

int EBin_DecompileListInserter::SpecialMove(_InstructionProxy* proxy, int to, int from) {
  return m_pHelper->MoveOperandProxyInfo(proxy->operands[from], proxy->operands[to]) ? 1 : 0;
}

// ---- scale and drum ---------------------------------------------------------

int EBin_DecompileListInserter::CreateSarnLdScaleInstruction(_InstructionProxy* proxy) {
  if (!SpecialShape(proxy, 6, -1, 0) || !SpecialFlags(proxy, 6, 5)) return 0;
  return AddAndList(proxy);
}

int EBin_DecompileListInserter::CreateSarnIlScaleInstruction(_InstructionProxy* proxy) {
  if (!SpecialShape(proxy, 6, -1, 0) || !m_pDecoder) return InternalError(kNotSetUp);
  const int c = static_cast<std::int16_t>(proxy->operands[1]->value & 0xFFFF);
  if (proxy->operandCount != 2 || proxy->operands[1]->area != MOX_CONST ||
      (c != kIdIlScaleA && c != kIdIlScaleB))
    return kDamaged;
  if (!m_pDecoder->DecodeNextInstruction(proxy)) return 0;
  if (ThisIsLoadAlwaysOn(proxy) != 1) return kDamaged;
  // The scale function, its result in the integer accumulator.
  if (!m_pDecoder->DecodeNextInstruction(proxy)) return 0;
  if (!m_pHelper->SetThisInstructionProxyForThisId(static_cast<MoxInstrId>(c), proxy) ||
      IsOperandAnIntegerAccumulator(proxy->operands[5]) != 1 || !SpecialFlags(proxy, 5, 5))
    return kDamaged;
  return AddAndList(proxy);
}

int EBin_DecompileListInserter::CreateSarnIlDrumInstruction(_InstructionProxy* proxy) {
  if (!SpecialShape(proxy, 11, -1, 0) || !proxy->operands[kLoadSlotFirst] ||
      !proxy->operands[kLoadSlotSecond] || !m_pDecoder)
    return InternalError(kNotOfShape);
  if (proxy->operandCount != 2 || proxy->operands[1]->area != MOX_CONST ||
      static_cast<std::int16_t>(proxy->operands[1]->value & 0xFFFF) != kIdIlDrum)
    return kDamaged;
  _OperandProxy** d = proxy->operands;
  auto readLoad = [&](int slot) {
    return proxy->operandCount == 1 && proxy->id == kIdLoad && SpecialMove(proxy, slot, 0);
  };
  // The always-on load may be missing (the IL compile writes none), and
  // the first input may be %S7.
  if (!ReadSkippingAlwaysOn(proxy, 2)) return 0;
  if (!readLoad(kLoadSlotFirst) || !m_pDecoder->DecodeNextInstruction(proxy) ||
      !readLoad(kLoadSlotSecond) || !m_pDecoder->DecodeNextInstruction(proxy))
    return kDamaged;
  if (!proxy->definition || proxy->definition->GetILInstrId() != kIdIlDrum ||
      !m_pHelper->SetThisInstructionProxyForThisId(kIdIlDrum, proxy) ||
      IsOperandAnIntegerAccumulator(d[5]) != 1)
    return kDamaged;
  // [f1, L1, L2, f0, f2, f3, f4 | f6, f7, f8, f9].
  if (!SpecialMove(proxy, 10, 9)) return 0;
  for (int to : {9, 8, 7}) {
    if (!SpecialMove(proxy, to, to - 1) || !DrumBitOutput(d[to])) return 0;
  }
  if (!SpecialMove(proxy, 6, 4) || !SpecialMove(proxy, 5, 3) || !SpecialMove(proxy, 4, 2) ||
      !SpecialMove(proxy, 3, 0) || !SpecialMove(proxy, 0, 1) ||
      !SpecialMove(proxy, 2, kLoadSlotSecond) || !SpecialMove(proxy, 1, kLoadSlotFirst))
    return 0;
  GivePlainForm(d[10]);
  if (!SpecialFlags(proxy, 11, 7)) return 0;
  if (m_nDecompTextFile && m_pDebugWriter && m_pDebugMemFile &&
      !m_pHelper->DebugTextLineOutput(m_pDebugWriter.get(),
                                      "[ There was a LD Always_On here to get IL Processing ]"))
    return InternalError(kListingNotWritten);
  return AddAndList(proxy);
}

// The code holds a drum's bit output as its bit address, which the decoder
// read as a word address: the same address read as a bit address is the
// bit (the word and bit bases of %SA, %SB, %SC and %S differ, so a word's
// first bit would name another bit there). A bit is one bit wide.
int EBin_DecompileListInserter::DrumBitOutput(_OperandProxy*& operand) {
  if (!operand) return InternalError(kNoProxy);
  if (operand->area == MOX_CONST) {
    if (!ConvertOperandToDefaultIfConstant(operand)) return 0;
  } else if (!m_pHelper->ConvertKvtc3WordProxyToBit(operand)) {
    return 0;
  }
  return SetOperandSize(operand, kBitOperandSize);
}

int EBin_DecompileListInserter::ConvertOperandToDefaultIfConstant(_OperandProxy*& operand) {
  if (!operand) return InternalError(kNoProxy);
  if (operand->area == MOX_CONST) {
    operand->kind = PROXY_OP_INT_CONST;
    SetLow16(operand, kDrumConstantOutput);
  }
  return 1;
}

int EBin_DecompileListInserter::CreateSarnLdDrumInstruction(_InstructionProxy* proxy) {
  if (!SpecialShape(proxy, 10, -1, 0) || !proxy->operands[kSwapSlot]) return 0;
  _OperandProxy** d = proxy->operands;
  if (!SpecialMove(proxy, kSwapSlot, 0) || !SpecialMove(proxy, 0, 1) ||
      !SpecialMove(proxy, 1, kSwapSlot))
    return 0;
  for (int i : {6, 7, 8})
    if (!DrumBitOutput(d[i])) return 0;
  GivePlainForm(d[9]);
  if (!SpecialFlags(proxy, 10, 5)) return 0;
  return AddAndList(proxy);
}

// ---- sequence-event record, requests, PID -----------------------------------

int EBin_DecompileListInserter::CreateSeqEventRecordInstruction(_InstructionProxy* proxy) {
  if (!SpecialShape(proxy, 1, -1, 0) || !SpecialFlags(proxy, 1, 1) ||
      !SetThisInstructionOperandSizeInstance(proxy, 0) || !NewInstructionAndAddToList(proxy))
    return 0;
  // The listing's answer does not decide this builder's result.
  ListInstruction(proxy);
  return 1;
}

int EBin_DecompileListInserter::CreateServiceRequestInstruction(_InstructionProxy* proxy) {
  if (!SpecialShape(proxy, 2, 2, 1) || !SpecialFlags(proxy, 2, 2)) return 0;
  return AddAndList(proxy);
}

int EBin_DecompileListInserter::CreateCommRequestInstruction(_InstructionProxy* proxy) {
  if (!SpecialShape(proxy, 3, 3, 1)) return 0;
  if (m_byBlockLanguage == kLanguageIL) {
    const MoxInstrId il = proxy->definition->GetILInstrId();
    if (il == 0 || !m_pHelper->SetThisInstructionProxyForThisId(il, proxy))
      return InternalError(kIdNotInSet);
  }
  if (!SpecialFlags(proxy, 3, 3)) return 0;
  return AddAndList(proxy);
}

int EBin_DecompileListInserter::CreateLdPidInstruction(_InstructionProxy* proxy) {
  if (!SpecialShape(proxy, kPidScratchSlot + 1, 4, 1)) return 0;
  if (!SpecialFlags(proxy, 4, 3) || !SetThisInstructionOperandSizeInstance(proxy, 2)) return 0;
  // (f0, f1, f2, f3) becomes (f2, f0, f1, f3): the instance block first.
  if (!SpecialMove(proxy, kPidScratchSlot, 2) || !SpecialMove(proxy, 2, 1) ||
      !SpecialMove(proxy, 1, 0) || !SpecialMove(proxy, 0, kPidScratchSlot))
    return 0;
  return AddAndList(proxy);
}

// ---- shift registers and the bit sequencer ----------------------------------

int EBin_DecompileListInserter::CreateKvtc2LdShiftRegisterBitInstruction(
    _InstructionProxy* proxy) {
  if (!SpecialShape(proxy, 4, 4, 1) || !SpecialFlags(proxy, 4, 3)) return 0;
  return AddAndList(proxy);
}

int EBin_DecompileListInserter::CreateLdShiftRegisterWordInstruction(_InstructionProxy* proxy) {
  if (!SpecialShape(proxy, 4, 4, 1) || !SpecialFlags(proxy, 4, 3)) return 0;
  return AddAndList(proxy);
}

int EBin_DecompileListInserter::CreateLdShiftRegisterBitInstruction(_InstructionProxy* proxy) {
  if (!SpecialShape(proxy, 4, 4, 1)) return 0;
  for (int i : {0, 1, 3}) {
    if (EBin_Compile_Helper::IsThisMemoryAreaBitAddressable(proxy->operands[i]->area) &&
        !m_pHelper->ConvertKvtc3WordProxyToBit(proxy->operands[i]))
      return 0;
  }
  if (!SpecialFlags(proxy, 4, 3)) return 0;
  return AddAndList(proxy);
}

int EBin_DecompileListInserter::CreateBitSequencerInstruction(_InstructionProxy* proxy) {
  if (!SpecialShape(proxy, 5, 4, 1)) return 0;
  if (m_byBlockLanguage == kLanguageIL) return InternalError(kRuleHasNoBuilder);
  _OperandProxy** d = proxy->operands;
  GivePlainForm(d[1]);
  if (!SpecialFlags(proxy, 4, 4)) return 0;
  // (f0, f1, f2, f3) becomes (f3, f0, f1, f2): the instance block first.
  if (!SpecialMove(proxy, 4, 3) || !SpecialMove(proxy, 3, 2) || !SpecialMove(proxy, 2, 1) ||
      !SpecialMove(proxy, 1, 0) || !SpecialMove(proxy, 0, 4) ||
      !SetThisInstructionOperandSizeInstance(proxy, 0))
    return 0;
  return AddAndList(proxy);
}

// ---- array moves, search, DO I/O --------------------------------------------

void EBin_DecompileListInserter::GivePlainForm(_OperandProxy* operand) {
  if (!operand || operand->area == MOX_CONST || operand->area == MOX_WIRE ||
      operand->area == MOX_NONE)
    return;
  const bool bits = EBin_Compile_Helper::IsThisMemoryAreaBitAddressable(operand->area) != 0;
  operand->kind = bits ? PROXY_OP_BOOL : PROXY_OP_WORD;
  operand->size = bits ? 1 : 2;
}

int EBin_DecompileListInserter::CreateArrayMoveByteInstruction(_InstructionProxy* proxy) {
  if (!SpecialShape(proxy, 6, 6, 1)) return 0;
  GivePlainForm(proxy->operands[0]);
  GivePlainForm(proxy->operands[5]);
  if (!SpecialFlags(proxy, 6, 5)) return 0;
  return AddAndList(proxy);
}

int EBin_DecompileListInserter::CreateArrayMoveInstruction(_InstructionProxy* proxy) {
  if (!SpecialShape(proxy, 6, 6, 1)) return 0;
  const std::int32_t type = static_cast<std::int32_t>(proxy->definition->GetDataType());
  for (int i : {0, 5}) {
    _OperandProxy*& op = proxy->operands[i];
    if (type == DT_BIT && m_nPlcType != 0 &&
        EBin_Compile_Helper::IsThisMemoryAreaBitAddressable(op->area) &&
        !m_pHelper->ConvertKvtc3WordProxyToBit(op))
      return 0;
    GivePlainForm(op);
  }
  if (!SpecialFlags(proxy, 6, 5)) return 0;
  return AddWithPlainRanges(proxy, 0, 5);
}

int EBin_DecompileListInserter::AddWithPlainRanges(_InstructionProxy* proxy, int inSlot,
                                                   int outSlot) {
  EInstruction* added = NewInstructionAndAddToList(proxy);
  if (!added) return 0;
  GivePlainForm(proxy->operands[inSlot]);
  GivePlainForm(proxy->operands[outSlot]);
  if (!added->SetNthInputOperandFromProxy(0, proxy->operands[inSlot]) ||
      !added->SetNthOutputOperandFromProxy(0, proxy->operands[outSlot]))
    return InternalError(kNotAddedToList);
  return ListInstruction(proxy);
}

int EBin_DecompileListInserter::CreateSearch16Instruction(_InstructionProxy* proxy) {
  if (!SpecialShape(proxy, 5, 5, 1)) return 0;
  if (m_byBlockLanguage == kLanguageIL) return InternalError(kRuleHasNoBuilder);
  GivePlainForm(proxy->operands[0]);
  if (!SpecialFlags(proxy, 5, 4)) return 0;
  return AddAndList(proxy);
}

int EBin_DecompileListInserter::CreateKvtc3DoIoInstruction(_InstructionProxy* proxy) {
  if (!SpecialShape(proxy, 3, 3, 1)) return 0;
  if (m_byBlockLanguage == kLanguageIL) {
    const MoxInstrId direct = proxy->definition->GetIlDirectVersion();
    if (direct != 0 && !m_pHelper->SetThisInstructionProxyForThisId(direct, proxy)) return 0;
  }
  _OperandProxy* bits = proxy->operands[1];
  if (EBin_Compile_Helper::IsThisMemoryAreaBitAddressable(bits->area))
    SetLow16(bits, Low16(bits) + kDoIoBitOffset);
  GivePlainForm(proxy->operands[0]);
  GivePlainForm(bits);
  if (!SpecialFlags(proxy, 3, 3)) return 0;
  return AddAndList(proxy);
}
