// ebin_decompilelistinserter_ilfunctions.cpp - the list inserter's IL forms
// of function instructions: the hint record the list compiler writes in
// front of them, the loads that carry the function's Boolean inputs (often
// after the load of the always-on bit), and the function itself, read back
// into the one IL instruction with its operands in source order: timers and
// counters of both generations, shift registers, the word shift, the bit
// sequencer, PID and the sequence-event record. The IL scale and drum are
// in ebin_decompilelistinserter_funcblocks.cpp.
// Layer: library (logic_compiler).
#include "decompile/ebin_decompilelistinserter.h"
#include "decompile/ebin_decompilelistinserter_faults.h"
#include "decompile/ebin_decompiler.h"
#include "base/ebin_ids.h"

namespace {

using namespace logic_compiler::decompile;
// A function whose IL form keeps its state in an instance has its size.
constexpr logic_compiler::Fault kNoInstanceSize{"the function's definition gives no instance size"};

using namespace logic_compiler::ebin_ids;
constexpr int kLoadOperands = 1;
// Slots the readers park the loads' operands in.
constexpr int kSerFirst = 1, kSerSecond = 2;
constexpr int kPidFirst = 7, kPidSecond = 4, kPidThird = 5, kPidScratch = 6;
constexpr int kKvtc2TimerInput = 7;

using logic_compiler::decompile::kLineAlwaysOn;
constexpr const char* kLineKvtc2AlwaysOn =
    "[ There was a AND Always_On here to get KVTC2 Processing ]";

bool IsLoad(const _InstructionProxy* p) {
  return p->operandCount == kLoadOperands && p->id == kIdLoad && p->operands[0];
}

}  // namespace

// ---- shared steps -------------------------------------------------------------

int EBin_DecompileListInserter::IlFunctionGuard(_InstructionProxy* proxy) {
  if (!proxy || !proxy->operands[1] || !m_pLookAheadProxy || !m_pLookAheadProxy->operands[0] ||
      !m_pDecoder || !m_pHelper)
    return InternalError(kNotOfShape);
  // A hint's value is a constant the compiler writes.
  if (proxy->operandCount != 2 || proxy->operands[1]->area != MOX_CONST) return kDamaged;
  return 1;
}

int EBin_DecompileListInserter::ReadSkippingAlwaysOn(_InstructionProxy* proxy, int loads) {
  DWORD first = 0, after = 0;
  if (!m_pDecoder || !m_pDecoder->GetReadPosition(first)) return InternalError(kNotSetUp);
  if (!ReadInto(proxy)) return 0;
  if (ThisIsLoadAlwaysOn(proxy) != 1) return 1;
  if (!m_pDecoder->GetReadPosition(after)) return InternalError(kNotSetUp);
  int following = 0;
  while (following < loads && !m_pDecoder->IsAtEndOfCode()) {
    if (!ReadInto(proxy)) return 0;
    if (!IsLoad(proxy)) break;
    ++following;
  }
  if (!m_pDecoder->SetReadPosition(following == loads ? after : first))
    return InternalError(kNotSetUp);
  return ReadInto(proxy);
}

int EBin_DecompileListInserter::ReadIlFunction(_InstructionProxy* proxy, MoxInstrId il) {
  if (!ReadInto(proxy)) return 0;
  if (!proxy->definition || proxy->definition->GetILInstrId() == 0 ||
      proxy->definition->GetILInstrId() != il ||
      !m_pHelper->SetThisInstructionProxyForThisId(il, proxy))
    return kDamaged;
  return 1;
}

int EBin_DecompileListInserter::SlotMove(_InstructionProxy* proxy, int to, int from) {
  if (!proxy->operands[to] || !proxy->operands[from] ||
      !m_pHelper->MoveOperandProxyInfo(proxy->operands[from], proxy->operands[to]))
    return InternalError(kNoProxy);
  return 1;
}

int EBin_DecompileListInserter::SizeFromInstance(_InstructionProxy* proxy) {
  if (!proxy->definition) return InternalError(kNoProxy);
  if (proxy->definition->GetInstanceSize() == 0) return InternalError(kNoInstanceSize);
  return SetThisInstructionOperandSizeInstance(proxy, 0);
}

// ---- sequence-event record, PID, bit sequencer ----------------------------------------

int EBin_DecompileListInserter::CreateIlSerInstruction(_InstructionProxy* proxy) {
  if (!HintGuard(proxy)) return 0;
  if (HintValue(proxy) != kIdIlSer) return kDamaged;
  if (!ReadSkippingAlwaysOn(proxy, 2)) return 0;
  if (!IsLoad(proxy) || !SlotMove(proxy, kSerFirst, 0) || !ReadInto(proxy)) return 0;
  if (!IsLoad(proxy) || !SlotMove(proxy, kSerSecond, 0) || !ReadIlFunction(proxy, kIdIlSer))
    return kDamaged;
  // d0, E1, E2: the loads' operands already sit in slots 1 and 2.
  if (!SpecialFlags(proxy, 3, 3) || !SizeFromInstance(proxy)) return 0;
  if (!ListLine(kLineAlwaysOn)) return 0;
  return AddAndList(proxy);
}

int EBin_DecompileListInserter::CreateIlPidInstruction(_InstructionProxy* proxy) {
  if (!HintGuard(proxy)) return 0;
  const int c = HintValue(proxy);
  if (c != kIdIlPidA && c != kIdIlPidB) return kDamaged;
  if (!ReadSkippingAlwaysOn(proxy, 3)) return 0;
  if (!IsLoad(proxy) || !SlotMove(proxy, kPidFirst, 0) || !ReadInto(proxy)) return 0;
  if (!IsLoad(proxy) || !SlotMove(proxy, kPidSecond, 0) || !ReadInto(proxy)) return 0;
  if (!IsLoad(proxy) || !SlotMove(proxy, kPidThird, 0)) return kDamaged;
  if (!ReadIlFunction(proxy, static_cast<MoxInstrId>(c))) return 0;
  // The function's result goes to the integer accumulator: no operand of
  // the IL instruction.
  if (!proxy->operands[3] || IsOperandAnIntegerAccumulator(proxy->operands[3]) != 1)
    return kDamaged;
  // d2, d0, d1, E1, E2, E3.
  if (!SlotMove(proxy, kPidScratch, 2) || !SlotMove(proxy, 2, 1) || !SlotMove(proxy, 1, 0) ||
      !SlotMove(proxy, 0, kPidScratch) || !SlotMove(proxy, 3, kPidFirst) ||
      !SpecialFlags(proxy, 6, 6) || !SizeFromInstance(proxy))
    return 0;
  if (!ListLine(kLineAlwaysOn)) return 0;
  return AddAndList(proxy);
}

int EBin_DecompileListInserter::CreateIlBitSequencerInstruction(_InstructionProxy* proxy) {
  if (!HintGuard(proxy)) return 0;
  const auto c = static_cast<MoxInstrId>(HintValue(proxy));
  _InstructionProxy* L = m_pLookAheadProxy;
  _OperandProxy e1{}, e2{};
  if (!ReadInto(L)) return 0;
  if (!IsLoad(L)) return kDamaged;
  e1 = *L->operands[0];
  if (!ReadInto(L)) return 0;
  if (!IsLoad(L)) return kDamaged;
  e2 = *L->operands[0];
  if (!ReadIlFunction(proxy, c)) return 0;
  _OperandProxy** d = proxy->operands;
  for (int i = 0; i < 6; ++i)
    if (!d[i]) return InternalError(kNoProxy);
  // d3, E1, E2, d0, d1, d2.
  const _OperandProxy f0 = *d[0], f1 = *d[1], f2 = *d[2], f3 = *d[3];
  *d[0] = f3;
  *d[1] = e1;
  *d[2] = e2;
  *d[3] = f0;
  *d[4] = f1;
  *d[5] = f2;
  GivePlainForm(d[4]);  // the bit buffer: its length sizes it
  if (!SpecialFlags(proxy, 6, 6) || !SetOperandProxyType(d[1], PROXY_OP_BOOL) ||
      !SetOperandProxyType(d[2], PROXY_OP_BOOL) || !SizeFromInstance(proxy))
    return 0;
  if (!ListLine(kLineAlwaysOn)) return 0;
  return AddAndList(proxy);
}

// ---- shift registers and the word shift -----------------------------------------------

int EBin_DecompileListInserter::CreateIlShiftRegisterInstruction(_InstructionProxy* proxy) {
  if (!IlFunctionGuard(proxy)) return 0;
  const int c = HintValue(proxy);
  if (c != kIdIlShiftRegisterWord && c != kIdIlShiftRegisterBit) return kDamaged;
  _InstructionProxy* L = m_pLookAheadProxy;
  if (!ReadSkippingAlwaysOn(L, 1)) return 0;
  if (!IsLoad(L)) return kDamaged;
  const _OperandProxy e = *L->operands[0];
  if (!ReadIlFunction(proxy, static_cast<MoxInstrId>(c))) return 0;
  _OperandProxy** d = proxy->operands;
  // E, d0, d1, d2, d3.
  if (!SlotMove(proxy, 4, 3) || !SlotMove(proxy, 3, 2) || !SlotMove(proxy, 2, 1) ||
      !SlotMove(proxy, 1, 0))
    return 0;
  *d[0] = e;
  if (!SpecialFlags(proxy, 5, 4) || !SetOperandProxyType(d[0], PROXY_OP_BOOL)) return 0;
  if (c == kIdIlShiftRegisterBit) {
    for (int i : {1, 2, 4}) {
      if (EBin_Compile_Helper::IsThisMemoryAreaBitAddressable(d[i]->area) &&
          d[i]->kind != PROXY_OP_BOOL && !m_pHelper->ConvertKvtc3WordProxyToBit(d[i]))
        return 0;
    }
  }
  if (!ListLine(kLineAlwaysOn)) return 0;
  return AddAndList(proxy);
}

int EBin_DecompileListInserter::CreateIlShiftWordInstruction(_InstructionProxy* proxy) {
  if (!IlFunctionGuard(proxy)) return 0;
  const int c = HintValue(proxy);
  if (c != kIdIlShiftWordA && c != kIdIlShiftWordB) return kDamaged;
  _InstructionProxy* L = m_pLookAheadProxy;
  if (!ReadInto(L)) return 0;
  if (ThisIsLoadAlwaysOn(L) != 1) return kDamaged;
  if (!ReadInto(L)) return 0;
  if (!IsLoad(L)) return kDamaged;
  const _OperandProxy e = *L->operands[0];
  if (!ReadIlFunction(proxy, static_cast<MoxInstrId>(c))) return 0;
  // d0, d1, d2, E, d3.
  if (!SlotMove(proxy, 4, 3)) return 0;
  *proxy->operands[3] = e;
  if (!SpecialFlags(proxy, 5, 4) || !SetOperandProxyType(proxy->operands[3], PROXY_OP_BOOL))
    return 0;
  return AddAndList(proxy);
}

// ---- timers and counters ----------------------------------------------------------------

int EBin_DecompileListInserter::CreateIlTimerCounterInstruction(_InstructionProxy* proxy) {
  if (!IlFunctionGuard(proxy)) return 0;
  const int c = HintValue(proxy);
  if (c < kIdIlTimerFirst || c > kIdIlTimerLast) return kDamaged;
  _InstructionProxy* L = m_pLookAheadProxy;
  if (!ReadInto(L)) return 0;
  if (!IsLoad(L)) return kDamaged;
  const _OperandProxy e = *L->operands[0];
  if (!ReadIlFunction(proxy, static_cast<MoxInstrId>(c))) return 0;
  _OperandProxy** d = proxy->operands;
  if (!d[2] || proxy->operandCount < 2) return InternalError(kNotOfShape);
  // d0, E, d1; the operand count stays as decoded.
  if (!SlotMove(proxy, 2, 1)) return 0;
  *d[1] = e;
  for (int i = 0; i < 3; ++i)
    if (!SetOperandProxyAsInput(d[i])) return 0;
  if (!SetOperandProxyType(d[1], PROXY_OP_BOOL) || !SizeFromInstance(proxy)) return 0;
  return AddAndList(proxy);
}

int EBin_DecompileListInserter::CreateKvtc2IlTimerCounterInstruction(_InstructionProxy* proxy) {
  if (!IlFunctionGuard(proxy)) return 0;
  const int c = HintValue(proxy);
  if (c < kIdIlTimerFirst || c > kIdKvtc2IlTimerLast) return kDamaged;
  return CreateKvtc2IlTimerCounter(proxy);
}

int EBin_DecompileListInserter::CreateKvtc2IlTimerCounter(_InstructionProxy* proxy) {
  if (!proxy || !proxy->operands[0] || !proxy->operands[1] || !proxy->operands[kKvtc2TimerInput])
    return InternalError(kNoProxy);
  const auto c = static_cast<MoxInstrId>(HintValue(proxy));
  if (!ReadInto(proxy)) return 0;
  if (!IsLoad(proxy) || !SlotMove(proxy, kKvtc2TimerInput, 0) || !ReadInto(proxy)) return 0;
  // Timers that share a code come back by the timer type their code
  // carries, as in the ladder form.
  if (proxy->definition && proxy->definition->GetProxyRule() == kRuleKvtc2Timer &&
      !SelectKvtc2TimerByType(proxy))
    return 0;
  if (!proxy->definition || proxy->definition->GetILInstrId() != c ||
      !m_pHelper->SetThisInstructionProxyForThisId(c, proxy))
    return kDamaged;
  // d0, E, d1.
  if (!SlotMove(proxy, 2, 1) || !SlotMove(proxy, 1, kKvtc2TimerInput) ||
      !SpecialFlags(proxy, 3, 3) || !SizeFromInstance(proxy))
    return 0;
  if (!NewInstructionAndAddToList(proxy)) return 0;
  if (!SwallowKvtc2AndAlwaysOn() || !ListInstruction(proxy)) return 0;
  return ListLine(kLineKvtc2AlwaysOn);
}
