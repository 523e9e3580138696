// ebin_compilelistwalker_accum.cpp - EBin_CompileListWalker: the IL
// accumulator regions and their operands, the small IL instructions around
// ENO, the complex integer load and the word, integer, DINT and REAL stores,
// comment and hint items, and the hand-off of every proxy to the encoder.
// Layer: library (logic_compiler).
#include <string>

#include "base/ebin_addresstables.h"
#include "base/ebin_compilehelper.h"
#include "base/ebin_operandcontract.h"
#include "codegen/ebin_compiler.h"
#include "sorn/sorn.h"
#include "listcompile/ebin_compilelistwalker.h"
#include "base/ebin_ids.h"
#include "listcompile/ebin_compilelistwalker_faults.h"

using namespace logic_compiler::list_faults;

namespace {

// Boolean IL instruction ids.
using logic_compiler::ebin_ids::kIdLoad;
using logic_compiler::ebin_ids::kIdAnd;
using logic_compiler::ebin_ids::kIdStore;
using logic_compiler::ebin_ids::kIdComment;
using logic_compiler::ebin_ids::kIdMoveWord;
using logic_compiler::ebin_ids::kIdMoveInteger;
// The word and integer moves the IL loads and stores become.
using logic_compiler::listwalk::kHintMinorBoolLast;
using logic_compiler::listwalk::kHintMinorIntLast;
using logic_compiler::listwalk::kBitsPerByte;
using logic_compiler::ebin_ids::kErrBoolRegionStart;
using logic_compiler::format::kAlwaysOnOffset;
constexpr int kNoHint = -1;
// The codes of the simple instructions (one-byte codes, the bit
// instructions, the two-byte records) end here; a function's code lies
// above.
constexpr DWORD kLastSimpleCode = 0xFFFF;

// %S7, the always-on system bit, as a Boolean operand.
_OperandProxy AlwaysOnBit() {
  _OperandProxy on{};
  on.area = MOX_S;
  on.kind = PROXY_OP_BOOL;
  on.size = 1;
  on.value = kAlwaysOnOffset;
  return on;
}

using logic_compiler::ReachOf;
using logic_compiler::ReferenceText;
using logic_compiler::UnitRange;

bool IsBitArea(MoxMemoryRangeEnum area) { return logic_compiler::address::HasBitBase(area); }

std::string RangeText(const UnitRange& u) {
  return u.first == u.last ? ReferenceText(u.area, u.first)
                           : ReferenceText(u.area, u.first) + " to " + ReferenceText(u.area, u.last);
}

const char* const kRegionNames[] = {"the boolean accumulator region",
                                    "the integer accumulator region",
                                    "the conversion's temporary region"};

}  // namespace

bool EBin_CompileListWalker::MeasureAccumulatorRegions(UnitRange (&regions)[3]) {
  for (UnitRange& r : regions) r = UnitRange{};
  if (!m_accum.eBoolArea || !m_accum.eIntArea || !m_accum.wBoolMaxNesting ||
      !m_accum.wIntMaxNesting)
    return false;
  // ENO, then a bit for each boolean nesting level and the one above the
  // deepest (the XOR and NOT sequences take it).
  regions[0] = {m_accum.eBoolArea, m_accum.wBoolStart,
                std::int64_t{m_accum.wBoolStart} + m_accum.wBoolMaxNesting + 1};
  // A word for each integer level from 0 to the deepest nesting, and one
  // more for the high word of a DINT or REAL at the deepest; a word of a
  // bit area takes 16 bits.
  regions[1] = logic_compiler::IntegerRegionUnits(m_accum.eIntArea, m_accum.wIntStart,
                                                  m_accum.wIntMaxNesting);
  _AccumulatorProxy temporaries{};
  if (CompileType3() && Fill() && Fill()->pVarDecDoc &&
      Fill()->pVarDecDoc->GetAccumulatorProxy(temporaries, ACCUM_TYPE_1) &&
      temporaries.boolArea != MOX_NONE && temporaries.boolMaxNesting)
    regions[2] = {temporaries.boolArea, temporaries.boolStart,
                  std::int64_t{temporaries.boolStart} + temporaries.boolMaxNesting - 1};
  return true;
}

bool EBin_CompileListWalker::IsOwnRegionOperand(const _OperandProxy& op,
                                                const UnitRange (&regions)[3]) const {
  const std::int64_t at = op.Reference();
  // ENO, the boolean accumulators, the temporaries: bits the compile
  // addresses one at a time.
  for (int k : {0, 2})
    if (op.kind == PROXY_OP_BOOL && op.area == regions[k].area && at >= regions[k].first &&
        at <= regions[k].last)
      return true;
  // An integer accumulator: the word of a level.
  return op.kind == PROXY_OP_WORD &&
         logic_compiler::IntegerLevelOf(m_accum.eIntArea, m_accum.wIntStart,
                                        m_accum.wIntMaxNesting, op) >= 0;
}

int EBin_CompileListWalker::CheckAccumulatorRegions() {
  m_accum.iRefusedRegion = 0;
  if (!IlMode()) return 1;
  UnitRange regions[3];
  if (!MeasureAccumulatorRegions(regions)) return 1;
  if (!Helper() || !Reporter()) return InternalError(kNotSetUp);
  for (int k = 0; k < 3; ++k) {
    const UnitRange& r = regions[k];
    if (r.area == MOX_NONE) continue;
    m_accum.iRefusedRegion = k + 1;
    // A block file names references 1 to 32767.
    if (r.first < 1 || r.last > logic_compiler::address::kMaxReference) {
      const std::string range = std::string(kRegionNames[k]) + " " + RangeText(r) +
                                " runs past the highest reference a block file holds, " +
                                ReferenceText(r.area, logic_compiler::address::kMaxReference);
      CString text;
      SornFormatError(logic_compiler::ebin_ids::kErrOperandOutOfRange, 0, text, "ss",
                      ReferenceText(r.area, r.first).c_str(), range.c_str());
      Reporter()->ReportError(logic_compiler::ebin_ids::kErrOperandOutOfRange, text.GetString());
      return InternalError(kRefused);
    }
    // Its last unit in its area (the helper names the area's size).
    _OperandProxy last{};
    last.area = r.area;
    last.value = static_cast<std::int32_t>(r.last);
    DWORD address = 0;
    if (IsBitArea(r.area)) {
      last.kind = PROXY_OP_BOOL;
      last.size = 1;
      if (!Helper()->ComputeBitOffsetForPlc(&last, address, 0)) return InternalError(kRefused);
    } else {
      last.kind = PROXY_OP_WORD;
      last.size = 2;
      if (!Helper()->ComputeWordOffsetForPlc(&last, address, 0)) return InternalError(kRefused);
    }
  }
  // The temporaries apart from ENO and the boolean levels, and from the
  // integer accumulators; the two accumulator regions apart.
  const auto refuseOverlap = [&](int region, const std::string& why) {
    m_accum.iRefusedRegion = region;
    CString text;
    SornFormatError(logic_compiler::ebin_ids::kErrOperandNotRead, 0, text, "s", why.c_str());
    Reporter()->ReportError(logic_compiler::ebin_ids::kErrOperandNotRead, text.GetString());
    return InternalError(kRefused);
  };
  if (regions[2].Meets(regions[0]) || regions[2].Meets(regions[1]))
    return refuseOverlap(
        3, "the conversion's temporary region " + RangeText(regions[2]) + " overlaps " +
               (regions[2].Meets(regions[0])
                    ? "the boolean accumulator region " + RangeText(regions[0]) +
                          " (ENO and the nesting levels)"
                    : "the integer accumulator region " + RangeText(regions[1]) +
                          " (a word for each nesting level and a DINT's high word)"));
  if (regions[0].Meets(regions[1]))
    return refuseOverlap(2, "the integer accumulator region " + RangeText(regions[1]) +
                                " (a word for each nesting level and a DINT's high word) "
                                "overlaps the boolean accumulator region " +
                                RangeText(regions[0]));
  m_accum.iRefusedRegion = 0;
  return 1;
}

std::string EBin_CompileListWalker::RegionsMetBy(const UnitRange& u, bool oneBit) {
  // (Asked only where RegionsGuarded holds: both regions are declared.)
  if (u.area == MOX_NONE) return {};
  UnitRange regions[3];
  if (!MeasureAccumulatorRegions(regions)) return {};
  // An IL block's own ENO bit is read and written as the user means it,
  // where the instruction takes one bit; an operand of more units there
  // would have its data written by the ENO stores. A converted ladder
  // block knows no ENO of its own.
  if (!CompileType3() && oneBit && u.area == regions[0].area && u.first == regions[0].first &&
      u.last == u.first)
    return {};
  return RegionsMetIn(u, regions);
}

std::string EBin_CompileListWalker::RegionsMetIn(const UnitRange& u,
                                                 const UnitRange (&regions)[3]) const {
  if (u.area == MOX_NONE) return {};
  std::string met;
  if (u.Meets(regions[0]))
    met = (CompileType3() ? "the conversion's ENO bit and boolean accumulators "
                          : "the boolean accumulators ") +
          RangeText(regions[0]);
  else if (u.Meets(regions[1]))
    met = "the integer accumulators " + RangeText(regions[1]);
  else if (u.Meets(regions[2]))
    met = "the conversion's temporaries " + RangeText(regions[2]);
  if (met.empty()) return {};
  return "its operand " + RangeText(u) + " meets " + met +
         (CompileType3()
              ? ", which the conversion to IL writes on its own (give the block an "
                "'accumulators' line that places them where the block does not reach)"
              : ", which the IL code writes on its own (name memory outside the regions of the "
                "'accumulators' line)");
}

int EBin_CompileListWalker::RefuseProxyOperandsInRegions(const _InstructionProxy& proxy) {
  UnitRange regions[3];
  if (!MeasureAccumulatorRegions(regions)) return 1;
  // A bit instruction names one bit; a function's operands reach as far as
  // their sizes.
  const bool bitInstruction =
      proxy.definition && proxy.definition->GetBinaryCode() <= kLastSimpleCode;
  const int count =
      proxy.operandCount < kMaxProxyOperands ? proxy.operandCount : kMaxProxyOperands;
  for (int i = 0; i < count; ++i) {
    const _OperandProxy* op = proxy.operands[i];
    if (!op || IsOwnRegionOperand(*op, regions)) continue;
    const std::string why =
        RegionsMetIn(bitInstruction ? logic_compiler::BitReachOf(*op) : ReachOf(*op), regions);
    if (why.empty()) continue;
    // The report names the block's operand the record came from.
    ConcernNoOperand();
    LocateRefusedOperand(*op);
    return RefuseNotCompiled(why.c_str());
  }
  return 1;
}

int EBin_CompileListWalker::WeHaveValidAccumulatorRegions() {
  if (m_accum.eBoolArea && m_accum.eIntArea && m_accum.wBoolMaxNesting && m_accum.wIntMaxNesting) return 1;
  // The block declared no accumulator regions for this compile type: the
  // user's mistake, named at the instruction that needs them.
  return RefuseNotCompiled("the block declares no accumulator regions (an \"accumulators\" line)");
}

int EBin_CompileListWalker::SetOperandProxyForEnoStorage(_OperandProxy* slot) {
  if (!slot || !WeHaveValidAccumulatorRegions()) return InternalError(kNoAccumulator);
  slot->area = m_accum.eBoolArea;
  slot->kind = PROXY_OP_BOOL;
  slot->size = 2;
  slot->value = m_accum.wBoolStart;
  return 1;
}

int EBin_CompileListWalker::SetOperandProxyForCurrentBooleanAccumulator(_OperandProxy* slot) {
  if (!slot || !WeHaveValidAccumulatorRegions()) return InternalError(kNoAccumulator);
  if (m_accum.sBoolLevel == -1) m_accum.sBoolLevel = 0;
  slot->area = m_accum.eBoolArea;
  slot->kind = PROXY_OP_BOOL;
  slot->size = 2;
  slot->value = static_cast<WORD>(m_accum.wBoolStart + 1 + m_accum.sBoolLevel);
  return 1;
}

int EBin_CompileListWalker::SetOperandProxyForNextBooleanAccumulator(_OperandProxy* slot) {
  if (!slot || !WeHaveValidAccumulatorRegions()) return InternalError(kNoAccumulator);
  slot->area = m_accum.eBoolArea;
  slot->kind = PROXY_OP_BOOL;
  slot->size = 2;
  slot->value = static_cast<WORD>(m_accum.wBoolStart + 1 + m_accum.sBoolLevel + 1);
  return 1;
}

int EBin_CompileListWalker::SetOperandProxyForCurrentIntegerAccumulator(_OperandProxy* slot,
                                                                        unsigned char size) {
  if (!slot || !WeHaveValidAccumulatorRegions()) return InternalError(kNoAccumulator);
  if (m_accum.sIntLevel == -1) m_accum.sIntLevel = 0;
  if (m_accum.wIntMaxNesting < m_accum.sIntLevel) return InternalError(kNestingTooDeep);
  slot->area = m_accum.eIntArea;
  slot->kind = PROXY_OP_WORD;
  slot->size = size;
  slot->value = static_cast<WORD>(
      logic_compiler::IntegerLevelReference(m_accum.eIntArea, m_accum.wIntStart, m_accum.sIntLevel));
  return 1;
}

int EBin_CompileListWalker::SetOperandProxyForPreviousIntegerAccumulator(_OperandProxy* slot,
                                                                         unsigned char size) {
  if (!slot || !WeHaveValidAccumulatorRegions() || m_accum.sIntLevel < 1)
    return NoOuter(slot, kNoOuterNesting);
  slot->area = m_accum.eIntArea;
  slot->kind = PROXY_OP_WORD;
  slot->size = size;
  slot->value = static_cast<WORD>(logic_compiler::IntegerLevelReference(
      m_accum.eIntArea, m_accum.wIntStart, m_accum.sIntLevel - 1));
  return 1;
}

// ---- small IL instructions ------------------------------------------------------

int EBin_CompileListWalker::EmitSmallInstruction(int hint, MoxInstrId id,
                                                 const _OperandProxy& operand) {
  if (!Encoder() || !Helper()) return InternalError(kNotSetUp);
  if (hint != kNoHint &&
      !Encoder()->EmitHintWithWordValue(static_cast<std::uint8_t>(hint), 0, HintEnable()))
    return InternalError(kEncoderFailed);
  _OperandProxy op = operand;
  _InstructionProxy small{};
  small.operands[0] = &op;
  _InstructionProxy* p = &small;
  if (!Helper()->SetThisInstructionProxyForThisId(id, p)) return InternalError(kIdNotInSet);
  small.operandCount = 1;
  return PassOffTheInstructionProxy(&small, 0) ? 1 : InternalError(kStepFailed);
}

int EBin_CompileListWalker::CreateAnIlStoreEno() {
  _OperandProxy eno{};
  _OperandProxy* p = &eno;
  if (!SetOperandProxyForEnoStorage(p)) return InternalError(kStepFailed);
  return EmitSmallInstruction(kHintStoreEnoAfterFunction, kIdStore, eno);
}

int EBin_CompileListWalker::CreateAnIlLoadEno() {
  _OperandProxy eno{};
  _OperandProxy* p = &eno;
  if (!SetOperandProxyForEnoStorage(p)) return InternalError(kStepFailed);
  return EmitSmallInstruction(kHintIlLoadEno, kIdLoad, eno);
}

int EBin_CompileListWalker::CreateAnIlBooleanAccumulator() {
  if (!IlMode()) return InternalError(kNotIlCompile);
  if (!NextInstructionRequiresBooleanInput()) return 1;
  _OperandProxy eno{};
  _OperandProxy* p = &eno;
  if (!SetOperandProxyForEnoStorage(p)) return InternalError(kStepFailed);
  return EmitSmallInstruction(kHintBoolAccumulatorFromEno, kIdLoad, eno);
}

int EBin_CompileListWalker::CreateKvtc2AndAlwaysOn() {
  return EmitSmallInstruction(kNoHint, kIdAnd, AlwaysOnBit());
}

int EBin_CompileListWalker::CreateIlLdAlwaysOn() {
  return EmitSmallInstruction(kNoHint, kIdLoad, AlwaysOnBit());
}

// ---- hand-off ---------------------------------------------------------------------

int EBin_CompileListWalker::StoresEnoBehind(const HInstructionDefinition* def) {
  return def && (def->IsFunction() || def->IsFunctionBlock()) &&
                 (def->InstructionHasNonEnoFlowOutput() || def->InstructionHasEnoFlowOutput())
             ? 1
             : 0;
}

int EBin_CompileListWalker::PassOffTheInstructionProxy(_InstructionProxy* proxy, int noEno) {
  if (!proxy || !proxy->definition || !Encoder()) return InternalError(kNoProxy);
  if (!CheckWrittenSizes(proxy) || !CheckFetchedExtents(proxy)) return 0;
  if (RegionsGuarded() && !RefuseProxyOperandsInRegions(*proxy)) return 0;
  if (!Encoder()->CompileInstructionProxy(proxy)) return InternalError(kEncoderFailed);
  if (!NoteJumpsOfCurrentItem()) return 0;
  if (!IlMode() || noEno || !StoresEnoBehind(proxy->definition)) return 1;
  _OperandProxy eno{};
  _OperandProxy* p = &eno;
  if (!SetOperandProxyForEnoStorage(p)) return InternalError(kStepFailed);
  return EmitSmallInstruction(kHintStoreEnoAfterFunction, kIdStore, eno);
}

// ---- list items --------------------------------------------------------------------

int EBin_CompileListWalker::CreateProxyForCurrentTarvikComment(EFloatingComment* comment) {
  if (!comment || !Proxy() || !Helper()) return InternalError(kNotSetUp);
  SwitchCurrentId(kIdComment);
  if (!Helper()->SetThisInstructionProxyForThisId(kIdComment, Proxy()))
    return InternalError(kIdNotInSet);
  _OperandProxy* slot = Slot(0);
  slot->area = MOX_CONST;
  slot->kind = PROXY_OP_INT_CONST;
  slot->size = 2;
  slot->value = comment->GetCommentIndex();
  Proxy()->operandCount = 1;
  return PassOffTheInstructionProxy(Proxy(), 0) ? 1 : InternalError(kStepFailed);
}

int EBin_CompileListWalker::CreateProxyForCurrentTarvikHint(EILHint* hint) {
  if (CompileType2()) return 1;
  if (!hint || hint->GetMajor() != 0 || !Encoder()) return InternalError(kHintNotKnown);
  const int m = hint->GetMinor();
  if (!Encoder()->EmitHintWithWordValue(kHintNestedBlock, static_cast<std::uint16_t>(m), 1))
    return InternalError(kEncoderFailed);
  if (m >= 0 && m <= kHintMinorBoolLast) return 1;
  if (m > kHintMinorBoolLast && m <= kHintMinorIntLast) {
    if (m_accum.sIntLevel < 0) return InternalError(kNoIntegerLoaded);
    ++m_accum.sIntLevel;
    return 1;
  }
  return InternalError(kHintNotKnown);
}

// ---- complex loads and stores ---------------------------------------------------------

int EBin_CompileListWalker::ComplexWordMove(MoxInstrId emitted, int fromAccumulator) {
  if (!Proxy() || !Helper()) return InternalError(kNotSetUp);
  // A store with nothing loaded is the block's mistake: refused by number.
  if (fromAccumulator && m_accum.sIntLevel == -1) return RefuseIntegerNesting(kNoIntegerLoaded);
  SwitchCurrentId(emitted);
  _OperandProxy* length = Slot(1);
  length->area = MOX_CONST;
  length->kind = Generation2() ? PROXY_OP_INT_CONST : PROXY_OP_BIN_CONST_2BYTE;
  length->size = 2;
  length->value = 1;
  const int counted = Generation2() ? SetNumberOfOperandsAndAddZeroByte(Proxy(), 3)
                                    : SetNumberOfOperands(Proxy(), 3);
  if (!counted || !Helper()->SetThisInstructionProxyForThisId(emitted, Proxy()))
    return InternalError(kStepFailed);
  int ok;
  if (fromAccumulator)
    ok = SetOperandProxyForCurrentIntegerAccumulator(Slot(0), 2) &&
         GetNthOutputWordAddressOperandProxy(0, 2, Slot(2));
  else
    ok = GetNthInputWordAddressOperandProxy(0, 2, Slot(0)) &&
         SetOperandProxyForCurrentIntegerAccumulator(Slot(2), 2);
  if (!ok || !CreateIlLdAlwaysOn() || !PassOffTheInstructionProxy(Proxy(), 1))
    return InternalError(kStepFailed);
  return 1;
}

int EBin_CompileListWalker::ComplexDoubleStore(std::uint8_t hint) {
  if (!Proxy() || !Proxy()->definition || !Helper() || !Encoder())
    return InternalError(kNotSetUp);
  const bool real = hint == kHintIlStoreReal;
  _OperandProxy* length = Slot(1);
  length->area = MOX_CONST;
  length->kind = (Generation2() && !real) ? PROXY_OP_WORD : PROXY_OP_BIN_CONST_2BYTE;
  length->value = 2;
  const int counted = (Generation2() && !real) ? SetNumberOfOperandsAndAddZeroByte(Proxy(), 3)
                                               : SetNumberOfOperands(Proxy(), 3);
  const auto ownId = static_cast<std::uint16_t>(Proxy()->definition->GetInstID());
  if (!counted || !Encoder()->EmitHintWithWordValue(hint, ownId, HintEnable()) ||
      !Helper()->SetThisInstructionProxyForThisId(kIdMoveWord, Proxy()) ||
      !GetNthOutputWordAddressOperandProxy(0, 4, Slot(2)) ||
      // the two words of the accumulator the move reads
      !SetOperandProxyForCurrentIntegerAccumulator(Slot(0), 4) || !CreateIlLdAlwaysOn() ||
      !PassOffTheInstructionProxy(Proxy(), 1))
    return InternalError(kStepFailed);
  return 1;
}

int EBin_CompileListWalker::NoOuter(const _OperandProxy* slot, logic_compiler::Fault why,
                                    int line) {
  if (!slot) return InternalError(kNoSlot, line);
  return WeHaveValidAccumulatorRegions() ? RefuseIntegerNesting(why, line)
                                         : InternalError(kNoAccumulator, line);
}

// ---- the accumulator regions an IL block names in its hints ----------------------------

int EBin_CompileListWalker::PutHintsInForAccumulatorsUsed() {
  if (!Encoder()) return InternalError(kNotSetUp);
  if (BlockLanguage() != BLOCK_IL || CompileType2() || !m_accum.eBoolArea || !m_accum.eIntArea ||
      !m_accum.wBoolStart || !m_accum.wIntStart)
    return 1;
  // The hint carries the boolean region's start as the address of the word
  // that holds it, which names only the first bit of a byte: a start
  // elsewhere would come back from the block file as another bit, and the
  // ENO and accumulator bits with it.
  if (EBin_Compile_Helper::IsThisMemoryAreaBitAddressable(m_accum.eBoolArea) &&
      (m_accum.wBoolStart - 1) % kBitsPerByte != 0) {
    if (!Reporter()) return InternalError(kNotSetUp);
    Reporter()->ReportError(kErrBoolRegionStart);
    return 0;
  }
  _OperandProxy boolRegion{};
  boolRegion.area = m_accum.eBoolArea;
  boolRegion.kind = PROXY_OP_WORD;
  boolRegion.size = 1;
  boolRegion.value = m_accum.wBoolStart;
  _OperandProxy intRegion{};
  intRegion.area = m_accum.eIntArea;
  intRegion.kind = PROXY_OP_WORD;
  intRegion.size = 2;
  intRegion.value = m_accum.wIntStart;
  if (!Encoder()->EmitHintRecord(kHintBoolAccumulatorStart, &boolRegion, 1) ||
      !Encoder()->EmitHintWithWordValue(kHintAccumulatorMaxNesting, m_accum.wBoolMaxNesting, 1) ||
      !Encoder()->EmitHintRecord(kHintIntAccumulatorStart, &intRegion, 1) ||
      !Encoder()->EmitHintWithWordValue(kHintAccumulatorMaxNesting, m_accum.wIntMaxNesting, 1))
    return InternalError(kEncoderFailed);
  return 1;
}

// Boolean accumulator slot k as the XOR and NOT sequences address it.
int EBin_CompileListWalker::BooleanAccumulatorSlot(int k, _OperandProxy& slot) {
  if (!WeHaveValidAccumulatorRegions()) return InternalError(kNoAccumulator);
  slot = _OperandProxy{};
  slot.area = m_accum.eBoolArea;
  slot.kind = PROXY_OP_BOOL;
  slot.value = static_cast<WORD>(m_accum.wBoolStart + 1 + k);
  return 1;
}

// ---- the accumulators' own state ----------------------------------------------------

void EBin_CompileListWalker::TakeAccumulatorRegions(const _AccumulatorProxy& regions) {
  m_accum.wBoolMaxNesting = regions.boolMaxNesting;
  m_accum.eBoolArea = regions.boolArea;
  m_accum.wBoolStart = regions.boolStart;
  m_accum.wBoolStartPlusOne = static_cast<WORD>(regions.boolStart + 1);
  m_accum.wIntMaxNesting = regions.intMaxNesting;
  m_accum.eIntArea = regions.intArea;
  m_accum.wIntStart = regions.intStart;
}

void EBin_CompileListWalker::ResetAccumulatorLevels() {
  m_accum.sBoolLevel = -1;
  m_accum.sIntLevel = -1;
}

void EBin_CompileListWalker::DropIntegerLevel() { --m_accum.sIntLevel; }
