// ebin_decompilelistinserter_boolean.cpp - the list inserter's LD contact
// and coil builders (with the fixed system bits turned back into their
// operand-free instructions and the compiler's always-on loads of IL
// blocks removed) and the accumulator-region tests.
// Layer: library (logic_compiler).
#include "decompile/ebin_decompilelistinserter.h"

#include "decompile/ebin_decompilelistinserter_faults.h"
#include "decompile/ebin_decompiler.h"
#include "base/ebin_ids.h"

namespace {

using namespace logic_compiler::decompile;
using logic_compiler::blockfile::kLanguageIL;
using logic_compiler::ebin_ids::kIdLoad;
using logic_compiler::ebin_ids::kIdStore;
using logic_compiler::ebin_ids::kIdHint;
// The operand-free instructions encoded through a fixed system bit.
using logic_compiler::ebin_ids::kIdLoadSecondBit;
using logic_compiler::ebin_ids::kIdStoreSecondBit;
using logic_compiler::ebin_ids::kIdLoadAlwaysOn;
// Accumulator effect of instructions that take the boolean accumulator:
// the first of the range, the one the always-on load is kept in front of.
constexpr int kAccumTakesBoolean = logic_compiler::format::kAccumTakesBoolFirst;
constexpr int kClassNoAlwaysOn = 8, kClassFunctionBlock = 3, kClassControl = 2;

std::uint16_t Offset16(const _OperandProxy* op) { return static_cast<std::uint16_t>(op->value); }

}  // namespace

int EBin_DecompileListInserter::DoWeHaveToDoILProcessing() {
  return m_byBlockLanguage == kLanguageIL ? 1 : 0;
}

int EBin_DecompileListInserter::IsOperandAnIntegerAccumulator(_OperandProxy* operand) {
  if (!operand) return InternalError(kNoProxy);
  const int offset = static_cast<std::int16_t>(operand->value & 0xFFFF);
  return operand->area == m_dwIntAccumArea && offset >= m_wIntAccumStart &&
                 offset <= int{m_wIntAccumStart} + int{m_wIntAccumMaxNesting} - 1
             ? 1
             : 0;
}

int EBin_DecompileListInserter::IsOperandABooleanAccumulator(_OperandProxy* operand) {
  if (!operand) return InternalError(kNoProxy);
  const int offset = static_cast<std::int16_t>(operand->value & 0xFFFF);
  return operand->area == m_dwBoolAccumArea && offset >= m_wBoolAccumNext &&
                 offset <= int{m_wBoolAccumNext} + int{m_wBoolAccumMaxNesting} - 1
             ? 1
             : 0;
}

int EBin_DecompileListInserter::CreateBooleanContact(_InstructionProxy* proxy) {
  if (!proxy || !proxy->operands[0] || proxy->operandCount != 1 || !m_pLookAheadProxy ||
      !m_pDecoder)
    return InternalError(kNotOfShape);
  _OperandProxy* op = proxy->operands[0];
  op->output = 0;
  if (op->area == m_dwSysBitArea) {
    if (Offset16(op) == m_byAlwaysOnOffset && proxy->id == kIdLoad) {
      if (!m_pDecoder->PeekNextInstruction(m_pLookAheadProxy) || !m_pLookAheadProxy->definition)
        return 0;
      const HInstructionDefinition* next = m_pLookAheadProxy->definition;
      if (!DoWeHaveToDoILProcessing()) {
        if (next->GetAccumulatorEffect() != kAccumTakesBoolean ||
            next->GetInstructionClass() == kClassNoAlwaysOn) {
          if (!m_pHelper->SetThisInstructionProxyForThisId(kIdLoadAlwaysOn, proxy)) return 0;
          proxy->operandCount = 0;
        }
      } else {
        const int cls = next->GetInstructionClass();
        const bool drop =
            next->IsFunction() ||
            (next->IsFunctionBlock() && cls != kClassFunctionBlock && cls != kClassNoAlwaysOn) ||
            (cls == kClassControl && m_pLookAheadProxy->id != kIdHint);
        if (drop) {
          if (m_nDecompTextFile && m_pDebugWriter && m_pDebugMemFile &&
              !m_pHelper->DebugTextLineOutput(
                  m_pDebugWriter.get(), "[ There was a LD Always_On here to get IL Processing ]"))
            return InternalError(kListingNotWritten);
          return 1;
        }
      }
    }
    if (proxy->operandCount == 1 && Offset16(op) == m_bySecondSysBitOffset &&
        !DoWeHaveToDoILProcessing() && proxy->id == kIdLoad) {
      if (!m_pHelper->SetThisInstructionProxyForThisId(kIdLoadSecondBit, proxy)) return 0;
      proxy->operandCount = 0;
    }
  }
  return AddAndList(proxy);
}

int EBin_DecompileListInserter::CreateBooleanCoil(_InstructionProxy* proxy) {
  if (!proxy || !proxy->operands[0] || proxy->operandCount != 1) return InternalError(kNotOfShape);
  _OperandProxy* op = proxy->operands[0];
  op->output = 1;
  if (!DoWeHaveToDoILProcessing() && proxy->id == kIdStore && op->area == m_dwSysBitArea &&
      Offset16(op) == m_bySecondSysBitOffset) {
    if (!m_pHelper->SetThisInstructionProxyForThisId(kIdStoreSecondBit, proxy)) return 0;
    proxy->operandCount = 0;
  }
  return AddAndList(proxy);
}

int EBin_DecompileListInserter::CreateBooleanTransitionCoil(_InstructionProxy* proxy) {
  if (!proxy || !proxy->operands[0]) return InternalError(kNoProxy);
  if (!SetOperandProxyAsOutput(proxy->operands[0]) ||
      !SetOperandProxyType(proxy->operands[0], PROXY_OP_BOOL))
    return 0;
  return CreateBooleanCoil(proxy);
}

int EBin_DecompileListInserter::CreateBooleanFixedBit(_InstructionProxy*) {
  // The fixed-bit instructions are encoded as contacts and coils, never as
  // themselves.
  return InternalError(kRuleHasNoBuilder);
}
