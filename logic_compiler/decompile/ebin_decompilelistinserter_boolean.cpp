// ebin_decompilelistinserter_boolean.cpp - the list inserter's LD contact
// and coil builders (with the fixed system bits turned back into their
// operand-free instructions and the compiler's always-on loads of IL
// blocks removed) and the accumulator-region tests.
// Layer: library (logic_compiler).
#include "decompile/ebin_decompilelistinserter.h"

#include <algorithm>
#include <iterator>

#include "decompile/ebin_decompilelistinserter_faults.h"
#include "decompile/ebin_decompiler.h"
#include "base/ebin_ids.h"
#include "base/ebin_operandcontract.h"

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
constexpr int kClassNoAlwaysOn = 8;

std::uint16_t Offset16(const _OperandProxy* op) { return static_cast<std::uint16_t>(op->value); }

// The forms whose compile in an IL block loads the always-on bit right
// before their code (and no hint record stands between): a load of %S7 in
// front of one of them is the compiler's. In front of any other
// instruction the load is the block's own (LDON, LD %S7) and stays: the
// compiler writes none there. Simple forms by proxy rule, the others by
// complex type.
namespace ids = logic_compiler::ebin_ids;
constexpr int kRulesLoadingAlwaysOn[] = {
    ids::kRuleArrayMove,       ids::kRuleArrayMoveBool,      ids::kRuleArrayMoveBytes,
    ids::kRuleKvtc2ArrayMove,  ids::kRuleKvtc2ArrayMoveBool, ids::kRuleKvtc2ArrayMoveBytes,
    ids::kRuleBlockMoveInt,    ids::kRuleKvtc2BlockMoveInt,  ids::kRuleBlockMoveReal,
    ids::kRuleBlockMoveDint,   ids::kRuleBlockMoveDword,     ids::kRuleBlockClear,
    ids::kRuleServiceRequest,  ids::kRuleKvtc2ServiceRequest, ids::kRuleDoIo,
    ids::kRuleKvtc2DoIo,       ids::kRuleMoveBool,           ids::kRuleKvtc2MoveBool,
    ids::kRuleKvtc2Jump,       ids::kRuleKvtc2JumpN,         ids::kRuleKvtc2NumberedMcr,
    ids::kRuleKvtc2Call,       ids::kRuleMoveOne,            ids::kRuleJump,
    ids::kRuleMcr,             ids::kRuleEndMcr,             ids::kRuleCall,
    ids::kRuleIntCompare,      ids::kRuleKvtc2IntCompare,    ids::kRuleIntThreeIn,
    ids::kRuleKvtc2IntThreeIn, ids::kRuleSearchByte,         ids::kRuleKvtc2SearchByte,
    ids::kRuleBitTest,         ids::kRuleKvtc2BitTest,       ids::kRuleKvtc2IntLengthNoOut,
    ids::kRuleDintSearch,      ids::kRuleKvtc2DintSearch,    ids::kRuleCommRequest,
    ids::kRuleKvtc2CommRequest, ids::kRuleRealCompare,       ids::kRuleDintCompare,
    ids::kRuleKvtc2DintCompare, ids::kRuleDintRange,         ids::kRuleKvtc2DintRange,
    ids::kRuleMaskCompare,      ids::kRuleKvtc2MaskCompare,  ids::kRuleSearchWord,
    ids::kRuleKvtc2SearchWord,  ids::kRuleBitMask,           ids::kRuleKvtc2BitMask,
};
constexpr int kComplexLoadingAlwaysOn[] = {
    ids::kComplexMove,
    ids::kComplexRealOneInAccumOut,
    ids::kComplexRealOneInAccumOutB,
    ids::kComplexRealOneInAccumOutC,
    ids::kComplexIntOneInAccumOut,
    ids::kComplexIntOneInAccumOutB,
    ids::kComplexIntOneInAccumOutC,
    ids::kComplexIntOneInAccumOutD,
    ids::kComplexIntOneInAccumOutE,
    ids::kComplexDintOneInAccumOut,
    ids::kComplexDintOneInAccumOutB,
    ids::kComplexKvtc2DintOneInAccumOut,
    ids::kComplexKvtc2DintOneInAccumOutB,
    ids::kComplexIlDirectDintSearch,
    ids::kComplexKvtc2IlDirectDintSearch,
    ids::kComplexIlCommRequest,
    ids::kComplexKvtc2IlCommRequest,
    ids::kComplexIlNestedIntMath,
    ids::kComplexKvtc2IlNestedIntMath,
    ids::kComplexIlAccumIntMath,
    ids::kComplexKvtc2IlAccumIntMath,
    ids::kComplexIlNestedIntCompare,
    ids::kComplexIlAccumIntCompare,
    ids::kComplexIlDirectRealMath,
    ids::kComplexIlDirectDintMath,
    ids::kComplexIlDirectDintMulDiv,
    ids::kComplexKvtc2IlDirectDintMath,
    ids::kComplexIlBitOpLength,
    ids::kComplexIlBitOpLengthB,
    ids::kComplexKvtc2IlBitOpLength,
    ids::kComplexKvtc2IlBitOpLengthB,
    ids::kComplexIlMaskCompare,
    ids::kComplexKvtc2IlMaskCompare,
    ids::kComplexIlDirectDintRange,
    ids::kComplexKvtc2IlDirectDintRange,
    ids::kComplexIlDirectIntRange,
    ids::kComplexKvtc2IlDirectIntRange,
    ids::kComplexIlDirectRealCompare,
    ids::kComplexIlDirectIntCompare,
    ids::kComplexKvtc2IlDirectIntCompare,
    ids::kComplexIlDirectDintCompare,
    ids::kComplexKvtc2IlDirectDintCompare,
    ids::kComplexIlDirectSearchByte,
    ids::kComplexKvtc2IlDirectSearchByte,
    ids::kComplexIlDirectSearchWord,
    ids::kComplexKvtc2IlDirectSearchWord,
    ids::kComplexIlDirectIntTwoIn,
    ids::kComplexIlDirectIntTwoInB,
    ids::kComplexKvtc2IlDirectIntTwoIn,
    ids::kComplexKvtc2IlDirectIntTwoInB,
    ids::kComplexIlBitTest,
    ids::kComplexKvtc2IlBitTest,
    ids::kComplexIlBitPosition,
    ids::kComplexKvtc2IlBitPosition,
    ids::kComplexIlIntTwoInLengthOneOut,
};

bool CompilerLoadsAlwaysOnBefore(const HInstructionDefinition& next) {
  if (next.GetComplexType() == COMPLEX_SIMPLE) {
    const int rule = static_cast<int>(next.GetProxyRule());
    return std::find(std::begin(kRulesLoadingAlwaysOn), std::end(kRulesLoadingAlwaysOn), rule) !=
           std::end(kRulesLoadingAlwaysOn);
  }
  const int type = static_cast<int>(next.GetComplexType());
  return std::find(std::begin(kComplexLoadingAlwaysOn), std::end(kComplexLoadingAlwaysOn),
                   type) != std::end(kComplexLoadingAlwaysOn);
}

}  // namespace

int EBin_DecompileListInserter::DoWeHaveToDoILProcessing() {
  return m_byBlockLanguage == kLanguageIL ? 1 : 0;
}

int EBin_DecompileListInserter::IsOperandAnIntegerAccumulator(_OperandProxy* operand) {
  if (!operand) return InternalError(kNoProxy);
  // The word of a level from 0 to the nesting, as the IL compile addresses it.
  return logic_compiler::IntegerLevelOf(static_cast<MoxMemoryRangeEnum>(m_dwIntAccumArea),
                                        m_wIntAccumStart, m_wIntAccumMaxNesting, *operand) >= 0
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
        // An IL form of the accumulators (its code names them) is the
        // compiler's too.
        bool accumulatorForm = false;
        for (int k = 0; k < m_pLookAheadProxy->operandCount && k < kMaxProxyOperands; ++k)
          if (m_pLookAheadProxy->operands[k] &&
              m_pLookAheadProxy->operands[k]->area != MOX_CONST &&
              IsOperandAnIntegerAccumulator(m_pLookAheadProxy->operands[k]) == 1)
            accumulatorForm = true;
        if (m_pLookAheadProxy->id != kIdHint &&
            (accumulatorForm || CompilerLoadsAlwaysOnBefore(*next))) {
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
