// ebin_decompilelistinserter_kvtc2.cpp - the list inserter's builders of the
// generation-2 ladder timer and counter. The compiler follows each with an
// AND of the always-on bit %S0007, which is consumed here and not rebuilt.
// Timers that share a code come back by the timer type their code carries.
// Layer: library (logic_compiler).
#include "decompile/ebin_decompilelistinserter.h"

#include "decompile/ebin_decompilelistinserter_faults.h"
#include "decompile/ebin_decompiler.h"
#include "base/ebin_ids.h"

namespace {

using namespace logic_compiler::decompile;
// The always-on AND the compiler adds after a generation-2 timer or counter.
using logic_compiler::ebin_ids::kIdAnd;
constexpr std::uint16_t kAlwaysOnBit = 7;
constexpr const char* kAlwaysOnListingLine =
    "[ There was a AND Always_On here to get KVTC2 Processing ]";

}  // namespace

int EBin_DecompileListInserter::CreateKvtc2LdTimerInstruction(_InstructionProxy* proxy) {
  if (!SelectKvtc2TimerByType(proxy)) return 0;
  return CreateKvtc2LdTimerCounter(proxy);
}

int EBin_DecompileListInserter::SelectKvtc2TimerByType(_InstructionProxy* proxy) {
  if (!proxy || !proxy->definition || !proxy->operands[2] || !m_pInstructionSet || !m_pHelper)
    return InternalError(kNoProxy);
  const _OperandProxy* type = proxy->operands[2];
  if (type->area != MOX_CONST) return kDamaged;
  const WORD wanted = static_cast<WORD>(type->value & 0xFFFF);
  if (proxy->definition->GetTimerType() == wanted) return 1;
  const DWORD code = proxy->definition->GetBinaryCode();
  for (const HInstructionDefinition* def : m_pInstructionSet->All()) {
    if (def->GetBinaryCode() != code || def->GetTimerType() != wanted ||
        def->GetProxyRule() != proxy->definition->GetProxyRule())
      continue;
    return m_pHelper->SetThisInstructionProxyForThisId(def->GetInstID(), proxy) ? 1 : 0;
  }
  // No timer of this code has the type: the list would get the wrong timer.
  return kDamaged;
}

int EBin_DecompileListInserter::CreateKvtc2LdCounterInstruction(_InstructionProxy* proxy) {
  return CreateKvtc2LdTimerCounter(proxy);
}

int EBin_DecompileListInserter::CreateKvtc2LdTimerCounter(_InstructionProxy* proxy) {
  if (!proxy || !proxy->operands[0] || !proxy->operands[1]) return InternalError(kNoProxy);
  if (!SetNumberOperandsForThisInstruction(proxy, 2) ||
      !SetOperandProxyAsInput(proxy->operands[0]) || !SetOperandProxyAsInput(proxy->operands[1]) ||
      !SetThisInstructionOperandSizeInstance(proxy, 0) || !NewInstructionAndAddToList(proxy))
    return 0;
  if (!SwallowKvtc2AndAlwaysOn() || !ListInstruction(proxy)) return 0;
  if (m_nDecompTextFile && m_pDebugWriter &&
      !m_pHelper->DebugTextLineOutput(m_pDebugWriter.get(), kAlwaysOnListingLine))
    return InternalError(kListingNotWritten);
  return 1;
}

int EBin_DecompileListInserter::SwallowKvtc2AndAlwaysOn() {
  if (!m_pLookAheadProxy || !m_pLookAheadProxy->operands[0] || !m_pDecoder)
    return InternalError(kNotSetUp);
  if (!m_pDecoder->DecodeNextInstruction(m_pLookAheadProxy)) return 0;
  const _OperandProxy* bit = m_pLookAheadProxy->operands[0];
  if (!m_pLookAheadProxy->definition ||
      m_pLookAheadProxy->definition->GetInstID() != kIdAnd ||
      m_pLookAheadProxy->operandCount != 1 || bit->area != MOX_S ||
      static_cast<std::uint16_t>(bit->value) != kAlwaysOnBit)
    return kDamaged;
  return 1;
}
