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
#include "base/ebin_accumregions.h"
#include "base/ebin_compilehelper.h"
#include "base/ebin_ids.h"
#include "base/ebin_operandcontract.h"

namespace {

using namespace logic_compiler::decompile;
using logic_compiler::blockfile::kLanguageIL;
using logic_compiler::blockfile::kPlcTypeGeneration2;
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

// The jumps, MCRs and calls of that table: an IL compile guards them with
// the always-on load, and a conversion to IL writes them without it.
constexpr int kControlRules[] = {
    ids::kRuleKvtc2Jump, ids::kRuleKvtc2JumpN, ids::kRuleKvtc2NumberedMcr, ids::kRuleKvtc2Call,
    ids::kRuleJump,      ids::kRuleMcr,        ids::kRuleEndMcr,           ids::kRuleCall,
};

bool IsControlForm(const HInstructionDefinition& def) {
  const int rule = static_cast<int>(def.GetProxyRule());
  return def.GetComplexType() == COMPLEX_SIMPLE &&
         std::find(std::begin(kControlRules), std::end(kControlRules), rule) !=
             std::end(kControlRules);
}

bool FormLoadsAlwaysOnBefore(const HInstructionDefinition& next) {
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

bool EBin_DecompileListInserter::CompilerLoadsAlwaysOnBefore(_InstructionProxy* proxy) {
  if (!proxy || !proxy->definition || proxy->id == kIdHint) return false;
  // An IL form of the accumulators (its code names them) is the
  // compiler's too.
  for (int k = 0; k < proxy->operandCount && k < kMaxProxyOperands; ++k)
    if (proxy->operands[k] && proxy->operands[k]->area != MOX_CONST &&
        IsOperandAnIntegerAccumulator(proxy->operands[k]) == 1)
      return true;
  return FormLoadsAlwaysOnBefore(*proxy->definition);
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
      } else if (CompilerLoadsAlwaysOnBefore(m_pLookAheadProxy)) {
        if (m_nDecompTextFile && m_pDebugWriter && m_pDebugMemFile &&
            !m_pHelper->DebugTextLineOutput(
                m_pDebugWriter.get(), "[ There was a LD Always_On here to get IL Processing ]"))
          return InternalError(kListingNotWritten);
        // The next instruction comes behind its own always-on load.
        m_bAlwaysOnDropped = true;
        return 1;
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

int EBin_DecompileListInserter::LastIntegerAccumulatorUnit() const {
  // Levels 0 to the nesting and the high word of a 32-bit value at the
  // last; in a bit area, a word of bits a level.
  return IntegerAccumulatorUnitsPerLevel() * (int{m_wIntAccumMaxNesting} + 2) - 1;
}

int EBin_DecompileListInserter::IntegerAccumulatorUnitsPerLevel() const {
  const bool registers = m_dwIntAccumArea == MOX_R || m_dwIntAccumArea == MOX_AI ||
                         m_dwIntAccumArea == MOX_AQ;
  return registers ? 1 : 16;
}

logic_compiler::accum::Units EBin_DecompileListInserter::GuardedIntegerRegion() const {
  return logic_compiler::accum::IntegerRegion(static_cast<MoxMemoryRangeEnum>(m_dwIntAccumArea),
                                              m_wIntAccumStart, m_wIntAccumMaxNesting);
}

bool EBin_DecompileListInserter::MeetsAccumulatorRegions(const _OperandProxy* op) const {
  if (!op || m_wIntAccumMaxNesting == 0 || m_byBlockLanguage != kLanguageIL) return false;
  // Measured as the compile measures the regions it refuses a block's
  // operand in (the ENO bit is the block's own).
  const logic_compiler::accum::Units u = logic_compiler::accum::OperandUnits(*op);
  return u.Meets(GuardedIntegerRegion()) ||
         u.Meets(logic_compiler::accum::BooleanRegion(
             static_cast<MoxMemoryRangeEnum>(m_dwBoolAccumArea), m_wBoolAccumStart,
             m_wBoolAccumMaxNesting, false));
}

bool EBin_DecompileListInserter::RunsPastItsArea(const _OperandProxy* op) const {
  if (!op || op->area == MOX_CONST || op->area == MOX_NONE || op->area == MOX_WIRE ||
      op->area == MOX_MISSING)
    return false;
  const DWORD areaLast = EBin_Compile_Helper::HighestReferenceOfArea(
      static_cast<MoxMemoryRangeEnum>(op->area), m_nPlcType != kPlcTypeGeneration2);
  if (areaLast == 0) return false;
  const int first = static_cast<std::int16_t>(op->value & 0xFFFF);
  const int size = static_cast<int>(op->size & 0xFFFF);
  const bool registers = op->area == MOX_R || op->area == MOX_AI || op->area == MOX_AQ;
  const int last = registers ? first + (std::max(size, 2) + 1) / 2 - 1
                   : op->kind == PROXY_OP_BOOL ? first + std::max(size, 1) - 1
                                               : first + 8 * std::max(size, 1) - 1;
  return last > static_cast<int>(areaLast);
}

int EBin_DecompileListInserter::FollowCompilersOwnCode(_InstructionProxy* proxy) {
  if (!proxy || !proxy->definition) return InternalError(kNoProxy);
  const bool behindAlwaysOn = m_bAlwaysOnDropped;
  m_bAlwaysOnDropped = false;
  if (!DoWeHaveToDoILProcessing() || proxy->id == kIdHint) return 1;
  // The compile writes the always-on load right before each form it
  // guards: a form without it is code no compile wrote.
  if (!behindAlwaysOn && CompilerLoadsAlwaysOnBefore(proxy) && !IsControlForm(*proxy->definition))
    return kDamaged;
  if (m_wIntAccumMaxNesting == 0) return 1;
  // The integer accumulators the compile's own code names: the current
  // level, or (a nested form, whose first two operands both name levels)
  // the one below it in its first and third; an output of level 0 with
  // none loaded loads the first integer.
  const int unitsPerLevel = IntegerAccumulatorUnitsPerLevel();
  const bool bits = unitsPerLevel != 1;
  const int lastUnit = LastIntegerAccumulatorUnit();
  const auto levelOf = [&](const _OperandProxy* op) {
    if (!op || op->area != m_dwIntAccumArea) return -1;
    const int unit = static_cast<std::int16_t>(op->value & 0xFFFF) - int{m_wIntAccumStart};
    if (unit < 0 || unit > lastUnit) return -1;
    return unit % unitsPerLevel == 0 ? unit / unitsPerLevel : -2;  // -2: inside a level
  };
  // Past the region the compile guards, a unit the compile's own code names
  // (the deepest level, a 32-bit value's high word) may be the block's own
  // operand too: there a unit that is no level the code stands at is the
  // block's.
  const std::uint32_t guardedLast = GuardedIntegerRegion().last;
  const auto blocksOwn = [&](const _OperandProxy* op) {
    return (op->value & 0xFFFF) > guardedLast;
  };
  const int n = std::min<int>(proxy->operandCount, kMaxProxyOperands);
  const bool nestedShape = n >= 2 && m_nIntLevel >= 1 &&
                           levelOf(proxy->operands[0]) == m_nIntLevel - 1 &&
                           levelOf(proxy->operands[1]) == m_nIntLevel;
  const int inputs = proxy->definition->GetInputOperandCount();
  bool loads = false;
  int before = -3;  // the level of the operand before (a word pair's low word)
  for (int k = 0; k < n; ++k) {
    const int level = levelOf(proxy->operands[k]);
    if (level == -1) {
      before = -3;
      continue;
    }
    if (level == -2) {
      if (blocksOwn(proxy->operands[k])) continue;
      return kDamaged;
    }
    if (!bits && level == before + 1) {
      before = -3;  // the high word of the 32-bit value before
      continue;
    }
    before = level;
    const int wanted = nestedShape && k != 1 ? m_nIntLevel - 1 : m_nIntLevel;
    if (m_nIntLevel < 0) {
      // With none loaded the compile writes level 0 only: as a load, or
      // read by a compare (a store or a math form of the accumulator,
      // which has an output, is refused there).
      if (level != 0 || nestedShape ||
          (k < inputs && proxy->definition->GetOutputOperandCount() > 0)) {
        if (blocksOwn(proxy->operands[k])) continue;
        return kDamaged;
      }
      loads = true;
    } else if (level != wanted || wanted < 0) {
      if (blocksOwn(proxy->operands[k])) continue;
      return kDamaged;
    }
  }
  if (loads) m_nIntLevel = 0;
  if (nestedShape) --m_nIntLevel;
  return 1;
}
