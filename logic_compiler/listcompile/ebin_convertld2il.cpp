// ebin_convertld2il.cpp - EBin_CompileListWalker: the LD-to-IL conversion
// (compile type 3). An LD block is walked twice: the first pass finds where
// each boolean sub-expression of a rung begins and which later instruction
// takes it (position records with markers 1, 2 and 4); the second pass
// performs the recorded insertions (nesting hints, stores into boolean
// temporaries) and hands each instruction, by its conversion type, to a
// builder or converter that emits its IL form. Conversion jumps skip a box
// when the power flow is off; conversion labels close them. The converters
// are in ebin_convertld2il_stores.cpp (stores, direct-store shapes),
// _direct.cpp (direct shapes, continuation coil and contact) and
// _fblocks.cpp (function blocks, scale).
// Layer: library (logic_compiler), list compiler road.
#include <memory>
#include <new>

#include "base/ebin_compilehelper.h"
#include "base/ebin_errorreporter.h"
#include "base/ebin_ids.h"
#include "codegen/ebin_compiler.h"
#include "data/blockdoc.h"
#include "listcompile/ebin_compilelistwalker.h"
#include "listcompile/ebin_compilelistwalker_faults.h"
#include "sorn/sorn.h"

using namespace logic_compiler::list_faults;

namespace {

using logic_compiler::listwalk::kNoLabel;
using Shape = logic_compiler::listwalk::FunctionShape;
// The name the block's end label is registered under with the label indexer.
constexpr const char* kEndLabelName = "$__EOF__$";
using logic_compiler::format::TakesBooleanAccumulator;
// One position record: the 0-based list position of an item (every item
// counts) and, once known, what is inserted before it.
struct Ld2IlPositionRecord {
  DWORD position;
  DWORD marker;
};

// ORDER MARKERS: what pass 2 inserts before an item.
enum : DWORD {
  kMarkerNestedOr = 1,   // hint 0, value 2
  kMarkerNestedAnd = 2,  // hint 0, value 0
  kMarkerStoreTemp = 4,  // the boolean accumulator into the next temporary
};
constexpr WORD kNestedOrValue = 2, kNestedAndValue = 0;

// The stack effect of an instruction that starts a boolean sub-expression.
constexpr int kStackStartsExpression = 6;

// Instruction ids the passes and the jump emit.
using logic_compiler::ebin_ids::kIdLoad;
using logic_compiler::ebin_ids::kErrOutOfMemory;
using logic_compiler::ebin_ids::kIdLoadNot;
using logic_compiler::ebin_ids::kIdStore;
using logic_compiler::ebin_ids::kIdAndBlock;
using logic_compiler::ebin_ids::kIdOrBlock;
using logic_compiler::ebin_ids::kIdLabel;
using logic_compiler::ebin_ids::kIdJump;
using logic_compiler::ebin_ids::kIdMcr;
using logic_compiler::ebin_ids::kIdEndMcr;
using logic_compiler::ebin_ids::kIdJumpN;
using logic_compiler::ebin_ids::kIdLabelN;
using logic_compiler::ebin_ids::kIdIlJumpTrue;
using logic_compiler::ebin_ids::kIdIlJumpFalse;
// The function blocks that take further boolean inputs.
using logic_compiler::ebin_ids::kIdCountDown;
using logic_compiler::ebin_ids::kIdCountUp;
using logic_compiler::ebin_ids::kIdCountUpDown;
using logic_compiler::ebin_ids::kIdDrum;
using logic_compiler::ebin_ids::kIdDrumSequencer;
using logic_compiler::ebin_ids::kIdKvtc2ResetCounter;
using logic_compiler::ebin_ids::kIdOneBooleanInputA;
using logic_compiler::ebin_ids::kIdOneBooleanInputB;
using logic_compiler::ebin_ids::kIdOneBooleanInputC;
using logic_compiler::ebin_ids::kIdOneBooleanInputD;
using logic_compiler::ebin_ids::kIdPidA;
using logic_compiler::ebin_ids::kIdPidB;
using logic_compiler::ebin_ids::kIdResetBitSequencer;
using logic_compiler::ebin_ids::kIdResetTimer;
using logic_compiler::ebin_ids::kIdResetTimerOnDelay;
using logic_compiler::ebin_ids::kIdSequenceRecord;
using logic_compiler::ebin_ids::kIdShiftRegisterBit;
using logic_compiler::ebin_ids::kIdShiftRegisterWord;
using logic_compiler::ebin_ids::kIdTwoBooleanInputs;
using logic_compiler::ebin_ids::kRuleJogging;
// The conversion types of the dispatch.
using logic_compiler::ebin_ids::kConvArrayMoveBool;
using logic_compiler::ebin_ids::kConvBlockClear;
using logic_compiler::ebin_ids::kConvBlockMoveInt;
using logic_compiler::ebin_ids::kConvBlockMoveIntB;
using logic_compiler::ebin_ids::kConvBlockMoveReal;
using logic_compiler::ebin_ids::kConvCallOrMcr;
using logic_compiler::ebin_ids::kConvCallOrMcrB;
using logic_compiler::ebin_ids::kConvCoil;
using logic_compiler::ebin_ids::kConvCoilB;
using logic_compiler::ebin_ids::kConvCoilC;
using logic_compiler::ebin_ids::kConvCoilD;
using logic_compiler::ebin_ids::kConvCoilE;
using logic_compiler::ebin_ids::kConvCoilF;
using logic_compiler::ebin_ids::kConvContact;
using logic_compiler::ebin_ids::kConvContactB;
using logic_compiler::ebin_ids::kConvContactC;
using logic_compiler::ebin_ids::kConvContactD;
using logic_compiler::ebin_ids::kConvContactE;
using logic_compiler::ebin_ids::kConvContactF;
using logic_compiler::ebin_ids::kConvContinuationCoil;
using logic_compiler::ebin_ids::kConvContinuationContact;
using logic_compiler::ebin_ids::kConvControl;
using logic_compiler::ebin_ids::kConvControlB;
using logic_compiler::ebin_ids::kConvControlC;
using logic_compiler::ebin_ids::kConvFixedBit;
using logic_compiler::ebin_ids::kConvFixedBitB;
using logic_compiler::ebin_ids::kConvIntThreeIn;
using logic_compiler::ebin_ids::kConvIntThreeInB;
using logic_compiler::ebin_ids::kConvIntThreeInC;
using logic_compiler::ebin_ids::kConvIntThreeInD;
using logic_compiler::ebin_ids::kConvJump;
using logic_compiler::ebin_ids::kConvKvtc2ArrayMoveBool;
using logic_compiler::ebin_ids::kConvKvtc2BlockMoveInt;
using logic_compiler::ebin_ids::kConvKvtc2BlockMoveIntB;
using logic_compiler::ebin_ids::kConvKvtc2Call;
using logic_compiler::ebin_ids::kConvKvtc2Coil;
using logic_compiler::ebin_ids::kConvKvtc2CoilB;
using logic_compiler::ebin_ids::kConvKvtc2CoilC;
using logic_compiler::ebin_ids::kConvKvtc2CoilD;
using logic_compiler::ebin_ids::kConvKvtc2CoilE;
using logic_compiler::ebin_ids::kConvKvtc2CoilF;
using logic_compiler::ebin_ids::kConvKvtc2Contact;
using logic_compiler::ebin_ids::kConvKvtc2ContactB;
using logic_compiler::ebin_ids::kConvKvtc2ContactC;
using logic_compiler::ebin_ids::kConvKvtc2ContactD;
using logic_compiler::ebin_ids::kConvKvtc2ContactE;
using logic_compiler::ebin_ids::kConvKvtc2ContactF;
using logic_compiler::ebin_ids::kConvKvtc2ContinuationCoil;
using logic_compiler::ebin_ids::kConvKvtc2ContinuationContact;
using logic_compiler::ebin_ids::kConvKvtc2Control;
using logic_compiler::ebin_ids::kConvKvtc2EndMcr;
using logic_compiler::ebin_ids::kConvKvtc2EndMcrN;
using logic_compiler::ebin_ids::kConvKvtc2FixedBit;
using logic_compiler::ebin_ids::kConvKvtc2FixedBitB;
using logic_compiler::ebin_ids::kConvKvtc2IntLengthNoOut;
using logic_compiler::ebin_ids::kConvKvtc2IntThreeIn;
using logic_compiler::ebin_ids::kConvKvtc2IntThreeInB;
using logic_compiler::ebin_ids::kConvKvtc2IntThreeInC;
using logic_compiler::ebin_ids::kConvKvtc2IntThreeInD;
using logic_compiler::ebin_ids::kConvKvtc2Jump;
using logic_compiler::ebin_ids::kConvKvtc2JumpB;
using logic_compiler::ebin_ids::kConvKvtc2Label;
using logic_compiler::ebin_ids::kConvKvtc2LabelN;
using logic_compiler::ebin_ids::kConvKvtc2LoadTemporary;
using logic_compiler::ebin_ids::kConvKvtc2MaskCompare;
using logic_compiler::ebin_ids::kConvKvtc2MaskCompareB;
using logic_compiler::ebin_ids::kConvKvtc2Mcr;
using logic_compiler::ebin_ids::kConvKvtc2McrN;
using logic_compiler::ebin_ids::kConvKvtc2NoOperands;
using logic_compiler::ebin_ids::kConvKvtc2NoOperandsB;
using logic_compiler::ebin_ids::kConvKvtc2NoOperandsC;
using logic_compiler::ebin_ids::kConvKvtc2ServiceRequest;
using logic_compiler::ebin_ids::kConvKvtc2StoreTemporary;
using logic_compiler::ebin_ids::kConvKvtc2Timer;
using logic_compiler::ebin_ids::kConvKvtc2TimerB;
using logic_compiler::ebin_ids::kConvKvtc2TimerC;
using logic_compiler::ebin_ids::kConvKvtc2TimerD;
using logic_compiler::ebin_ids::kConvKvtc2TimerE;
using logic_compiler::ebin_ids::kConvKvtc2TimerF;
using logic_compiler::ebin_ids::kConvLoadTemporary;
using logic_compiler::ebin_ids::kConvMaskCompare;
using logic_compiler::ebin_ids::kConvMaskCompareB;
using logic_compiler::ebin_ids::kConvNoOperands;
using logic_compiler::ebin_ids::kConvNoOperandsB;
using logic_compiler::ebin_ids::kConvNoOperandsC;
using logic_compiler::ebin_ids::kConvServiceRequest;
using logic_compiler::ebin_ids::kConvStoreTemporary;
using logic_compiler::ebin_ids::kConvTimerCounter;
using logic_compiler::ebin_ids::kConvTimerCounterB;
using logic_compiler::ebin_ids::kConvTimerCounterC;
using logic_compiler::ebin_ids::kConvTimerCounterD;
using logic_compiler::ebin_ids::kConvTimerCounterE;
using logic_compiler::ebin_ids::kConvTimerCounterF;
constexpr int kMaxConversionType = 326;

// User errors of the conversion.
using logic_compiler::ebin_ids::kErrInvalidInstruction;
using logic_compiler::ebin_ids::kErrTooFewBooleanInputs;
using logic_compiler::ebin_ids::kErrTemporariesExhausted;

// How many of the most recent sub-expression starts an instruction takes
// as further boolean inputs (marker 4 each).
int BooleanInputsTaken(MoxInstrId id) {
  switch (id) {
    case kIdCountUp: case kIdCountDown: case kIdCountUpDown: case kIdOneBooleanInputA:
    case kIdOneBooleanInputB: case kIdOneBooleanInputC: case kIdOneBooleanInputD:
    case kIdShiftRegisterWord: case kIdShiftRegisterBit: case kIdResetTimer:
    case kIdResetTimerOnDelay: case kIdKvtc2ResetCounter:
      return 1;
    case kIdSequenceRecord: case kIdTwoBooleanInputs: case kIdDrum: case kIdResetBitSequencer:
    case kIdDrumSequencer:
      return 2;
    case kIdPidA: case kIdPidB:
      return 3;
    default:
      return 0;
  }
}

// A timer or counter whose set gives it no reset pin (a control block and
// a preset, no power-flow operand) takes its reset from the rung when the
// rung opens one after its count or enable, and runs without one when the
// rung opens none: converted then as its set's plain form.
bool ResetIsOptional(const HInstructionDefinition& def) {
  switch (def.GetInstID()) {
    case kIdCountUp: case kIdCountDown: case kIdCountUpDown: case kIdResetTimer:
    case kIdResetTimerOnDelay:
      return def.GetInputOperandCount() == 2;
    default:
      return false;
  }
}

// The operand of boolean temporary index (a BOOL of size 2).
void FillTemporary(_OperandProxy& slot, MoxMemoryRangeEnum area, WORD base, int index) {
  slot.area = area;
  slot.kind = PROXY_OP_BOOL;
  slot.size = 2;
  slot.value = static_cast<WORD>(base + index);
}

// Frees the records of a list; the list object stays.
void FreeRecords(CPtrList* list) {
  if (!list) return;
  // The list holds untyped pointers and owns the records they point to.
  for (POSITION pos = list->GetHeadPosition(); pos;)
    delete static_cast<Ld2IlPositionRecord*>(list->GetNext(pos));
  list->RemoveAll();
}

}  // namespace

#define STEP(cond)                                    \
  do {                                                \
    if (!(cond)) return ConversionError(kStepFailed); \
  } while (0)

int EBin_CompileListWalker::ConversionError(logic_compiler::Fault why, int line) {
  return logic_compiler::InternalError(Reporter(), 0, why, logic_compiler::kUnitConvertLd2Il,
                                       line);
}

int EBin_CompileListWalker::RefuseConversion(unsigned code) {
  if (Reporter()) Reporter()->ReportError(code);
  return 0;
}

void EBin_CompileListWalker::CleanUpLd2IlConversionList(CPtrList* list) { FreeRecords(list); }

// ---- the whole conversion ----------------------------------------------------------

int EBin_CompileListWalker::ConvertLdItemsInListToILProxiesAndPassOn() {
  if (!Block() || !List() || !CompileType3() || !m_conversion.pUnknownActions || !m_conversion.pKnownActions ||
      !Fill() || !Fill()->pVarDecDoc)
    return ConversionError(kNotSetUp);
  if (List()->IsEmpty()) return 1;

  m_conversion.eTempArea = MOX_NONE;
  m_conversion.wTempBase = 0;
  m_conversion.wTempLastIndex = 0;
  m_conversion.wNextConversionLabel = kNoLabel;
  _AccumulatorProxy region{};
  if (!Fill()->pVarDecDoc->GetAccumulatorProxy(region, ACCUM_TYPE_1))
    return ConversionError(kNoTempRegion);
  // A region without room (maximum nesting 0) is no region: its last index
  // would wrap to 0xFFFF and the temporaries run past it.
  if (region.boolArea == MOX_NONE || region.boolStart == 0 || region.boolMaxNesting == 0)
    return ConversionError(kNoTempRegion);
  m_conversion.eTempArea = region.boolArea;
  m_conversion.wTempBase = region.boolStart;
  m_conversion.wTempLastIndex = static_cast<WORD>(region.boolMaxNesting - 1);

  // Pass 1.
  int ok = 1;
  DWORD position = 0;
  // The walk keeps the current position, so that a refusal is named at its
  // item.
  for (m_walk.posCurrent = List()->GetHeadPosition(); m_walk.posCurrent && ok; ++position) {
    auto* item = static_cast<ETarvikObject*>(List()->GetAt(m_walk.posCurrent));
    if (!item) break;
    if (item->GetClassType() == TARVIK_INSTRUCTION)
      ok = HandleCurrentTarvikLdInstructionFirstPassConversion(static_cast<EInstruction*>(item),
                                                               position);
    else if (item->GetClassType() == TARVIK_RUNG)
      ok = HandleCurrentTarvikLdRungFirstPassConversion(static_cast<ERung*>(item), position);
    if (ok) m_walk.posCurrent = EProgramDataList::NextOf(m_walk.posCurrent);
  }
  FreeRecords(m_conversion.pUnknownActions.get());
  // A refusal has reported its own numbered error.
  if (!ok) return ConversionError(kStepFailed);

  // Pass 2.
  position = 0;
  m_walk.wItemNumber = 0;
  for (m_walk.posCurrent = List()->GetHeadPosition(); m_walk.posCurrent; ++position) {
    auto* item = static_cast<ETarvikObject*>(List()->GetAt(m_walk.posCurrent));
    if (!item) break;
    m_walk.posNext = EProgramDataList::NextOf(m_walk.posCurrent);
    ++m_walk.wItemNumber;
    m_conversion.dwPosition = position;
    while (!m_conversion.pKnownActions->IsEmpty() &&
           static_cast<Ld2IlPositionRecord*>(m_conversion.pKnownActions->GetHead())->position == position)
      STEP(HandleFunkyLdIlAdditionOnSecondPass());
    if (item->GetClassType() == TARVIK_INSTRUCTION)
      STEP(HandleCurrentTarvikLdInstructionSecondPassConversion(static_cast<EInstruction*>(item),
                                                                position));
    else if (item->GetClassType() == TARVIK_RUNG)
      STEP(HandleCurrentTarvikLdRungSecondPassConversion(static_cast<ERung*>(item), position));
    m_walk.posCurrent = m_walk.posNext;
  }
  // A label still pending at the end of the block.
  STEP(HandleCurrentTarvikLdRungSecondPassConversion(nullptr, position));
  return 1;
}

// ---- pass 1 ------------------------------------------------------------------------

int EBin_CompileListWalker::HandleCurrentTarvikLdInstructionFirstPassConversion(
    EInstruction* instruction, DWORD position) {
  if (!instruction || !Fill() || !Fill()->pInstructionSet || !Helper() || !Proxy())
    return ConversionError(kNotSetUp);
  m_walk.pCurrentInstruction = instruction;
  ForgetCheckedOperands();
  m_walk.iCurrentId = instruction->GetInstructionIndex();
  if (m_walk.iCurrentId < 0) return ConversionError(kIdNotInSet);
  HInstructionDefinition* def = nullptr;
  if (!Helper()->GetInstructionDefinitionFromId(m_walk.iCurrentId, def) || !def)
    return ConversionError(kIdNotInSet);
  // The operands first: an operand its slot cannot hold (one at a
  // power-flow input among them) is named before the rung's shape is.
  m_walk.pCurrentDefinition = def;
  ConcernNoOperand();
  if (!ApplyOperandContract() || !HasCodeToConvert(*def)) return 0;
  if (def->GetStackEffect() == kStackStartsExpression)
    return AddPositionOfUnknownActionToList(m_conversion.pUnknownActions.get(), position);

  const MoxInstrId id = def->GetInstID();
  // A block instruction with no sub-expression open has nothing to nest.
  if ((id == kIdAndBlock || id == kIdOrBlock) && m_conversion.pUnknownActions && m_conversion.pUnknownActions->IsEmpty())
    return RefuseConversion(kErrTooFewBooleanInputs);
  if (id == kIdAndBlock)
    return AddPositionOfKnownActionToListAndRemoveUnknownTop(
        m_conversion.pKnownActions.get(), m_conversion.pUnknownActions.get(), kMarkerNestedAnd);
  if (id == kIdOrBlock)
    return AddPositionOfKnownActionToListAndRemoveUnknownTop(
        m_conversion.pKnownActions.get(), m_conversion.pUnknownActions.get(), kMarkerNestedOr);
  const int taken = BooleanInputsTaken(id);
  const int open = m_conversion.pUnknownActions ? m_conversion.pUnknownActions->GetCount() : 0;
  // The second enable of the motion block with two (each a power-flow
  // input of the ladder box) stays where the rung loads it, as its code
  // takes it in the ladder (the box converts as an IL block compiles it):
  // its sub-expression is the box's, not a later rung's.
  if (def->GetProxyRule() == kRuleJogging && open >= 2) {
    delete static_cast<Ld2IlPositionRecord*>(m_conversion.pUnknownActions->RemoveHead());
    return 1;
  }
  // A timer or counter without a reset pin and without a reset in its rung.
  if (taken == 1 && open == 1 && ResetIsOptional(*def)) {
    try {
      m_conversion.plainBoxes.push_back(position);
    } catch (const std::bad_alloc&) {
      return RefuseConversion(kErrOutOfMemory);
    }
    return 1;
  }
  // Each further input is a sub-expression of its own after the box's
  // power flow: a rung that gives fewer would have the box read a boolean
  // the rung never computed.
  if (taken > 0 && open <= taken) return RefuseConversion(kErrTooFewBooleanInputs);
  for (int k = 0; k < taken; ++k)
    if (!AddPositionOfKnownActionToListAndRemoveUnknownTop(
            m_conversion.pKnownActions.get(), m_conversion.pUnknownActions.get(), kMarkerStoreTemp))
      return 0;
  return 1;
}

int EBin_CompileListWalker::HandleCurrentTarvikLdRungFirstPassConversion(ERung* /*rung*/,
                                                                         DWORD /*position*/) {
  if (!m_conversion.pUnknownActions) return ConversionError(kPositionLists);
  if (m_conversion.pUnknownActions->GetCount() == 1) FreeRecords(m_conversion.pUnknownActions.get());
  return 1;
}

int EBin_CompileListWalker::AddPositionOfUnknownActionToList(CPtrList* list, DWORD position) {
  if (!list) return ConversionError(kPositionLists);
  try {
    auto record = std::make_unique<Ld2IlPositionRecord>(Ld2IlPositionRecord{position, 0});
    list->AddHead(record.get());
    // The list holds untyped pointers; from here on it owns the record.
    record.release();
  } catch (const std::bad_alloc&) {
    return RefuseConversion(kErrOutOfMemory);
  }
  return 1;
}

int EBin_CompileListWalker::AddPositionOfKnownActionToListAndRemoveUnknownTop(CPtrList* known,
                                                                              CPtrList* unknown,
                                                                              int marker) {
  if (!known || !unknown || unknown->IsEmpty() || marker == 0)
    return ConversionError(kPositionLists);
  auto* record = static_cast<Ld2IlPositionRecord*>(unknown->GetHead());
  record->marker = static_cast<DWORD>(marker);
  try {
    // Sorted by position; equal positions keep the order they became known.
    // A record goes after the last one at or before its position, sought
    // from the tail: it starts a sub-expression of the current rung, so it
    // lands among the last few (from the head, a long block costs the whole
    // list on every nested block).
    POSITION after = known->GetTailPosition();
    while (after && static_cast<Ld2IlPositionRecord*>(known->GetAt(after))->position >
                        record->position)
      after = CPtrList::PrevOf(after);
    if (after)
      known->InsertAfter(after, record);
    else
      known->AddHead(record);
  } catch (const std::bad_alloc&) {
    return RefuseConversion(kErrOutOfMemory);
  }
  unknown->RemoveHead();
  return 1;
}

// ---- pass 2 ------------------------------------------------------------------------

int EBin_CompileListWalker::HandleFunkyLdIlAdditionOnSecondPass() {
  if (!m_conversion.pKnownActions || m_conversion.pKnownActions->IsEmpty() || !Encoder())
    return ConversionError(kPositionLists);
  const std::unique_ptr<Ld2IlPositionRecord> record(
      static_cast<Ld2IlPositionRecord*>(m_conversion.pKnownActions->RemoveHead()));
  const DWORD marker = record->marker;
  switch (marker) {
    case kMarkerNestedOr:
      STEP(Encoder()->EmitHintWithWordValue(kHintNestedBlock, kNestedOrValue, 1));
      return 1;
    case kMarkerNestedAnd:
      STEP(Encoder()->EmitHintWithWordValue(kHintNestedBlock, kNestedAndValue, 1));
      return 1;
    case kMarkerStoreTemp:
      STEP(CreateByProxyNextBooleanStoreConversionTemp());
      return 1;
    default:
      return ConversionError(kMarkerNotKnown);
  }
}

int EBin_CompileListWalker::HandleCurrentTarvikLdInstructionSecondPassConversion(
    EInstruction* instruction, DWORD /*position*/) {
  if (!instruction || !Proxy() || !Helper()) return ConversionError(kNotSetUp);
  m_walk.pCurrentInstruction = instruction;
  ForgetCheckedOperands();
  m_walk.pCurrentDefinition = nullptr;
  ConcernNoOperand();
  ForgetFetchedOperands();
  Proxy()->definition = nullptr;
  m_walk.iCurrentId = instruction->GetInstructionIndex();
  if (m_walk.iCurrentId <= 0) return ConversionError(kIdNotInSet);
  STEP(Helper()->SetThisInstructionProxyForThisId(m_walk.iCurrentId, Proxy()) && Proxy()->definition);
  m_walk.pCurrentDefinition = Proxy()->definition;
  m_walk.eCurrentComplexType = Proxy()->definition->GetComplexType();
  const int type = Proxy()->definition->GetLd2IlConversionType();
  if (type < 0 || type > kMaxConversionType) {
    RefuseConversion(kErrInvalidInstruction);
    return 0;
  }
  if (!ApplyOperandContract()) return 0;
  if (!DispatchLd2IlConversionType(type)) return 0;
  return RefuseUnreadOperands();
}

int EBin_CompileListWalker::HandleCurrentTarvikLdRungSecondPassConversion(ERung* /*rung*/,
                                                                          DWORD /*position*/) {
  if (m_conversion.bConversionJumpPending) {
    WORD label = 0;
    STEP(GetUniqueLabelNumber(label));
    STEP(CreateConversionLabelBeforeRungMarker(label));
  }
  ForgetConversionJump();
  m_conversion.bEnoReloadBehindStore = 0;
  return 1;
}

void EBin_CompileListWalker::ForgetConversionJump() {
  m_conversion.wCurrentConversionLabel = kNoLabel;
  m_conversion.bConversionJumpPending = 0;
  m_conversion.bEnoReload = 0;
}

// ---- dispatch by conversion type ------------------------------------------------------

int EBin_CompileListWalker::DispatchLd2IlConversionType(int type) {
  if (!DispatchLd2IlConversionRow(type)) return 0;
  return CloseConvertedBoxFlow();
}

// The power flow after a converted box is the box's ENO, and what follows
// the box in the rung (contacts, branches, coils, further boxes) works on
// it. The conversion label that skips a box whose flow is off is placed
// right behind the box, and ENO is loaded there: ENO holds the flow the
// jump stored (off) when the box was skipped, and the box's own ENO when it
// ran. (Placed at the next coil instead, the label would skip the logic
// between the box and the coil and leave a coil of a continuation stale;
// the reload at that coil would drop that logic even when the box ran.)
// A box without conversion jump whose ENO must be reloaded (timers and
// counters) gets the reload here too.
int EBin_CompileListWalker::CloseConvertedBoxFlow() {
  if (m_conversion.bConversionJumpPending) {
    WORD label = 0;
    STEP(GetUniqueLabelNumber(label));
    STEP(CreateConversionLabelBeforeStore(label));
    ForgetConversionJump();
  } else if (m_conversion.bEnoReloadBehindStore) {
    // Behind the store of a result (the PID, the drum), which loaded %S7
    // first, whatever follows: the plain load of the ENO bit, as the block's
    // IL text (the store, then the load) compiles again.
    STEP(CreatePlainLoadOfEno());
    m_conversion.bEnoReload = 0;
  } else if (m_conversion.bEnoReload) {
    // Behind a timer or counter, whose ENO store left its ENO in the
    // accumulator: reloaded where the next instruction takes it, as the IL
    // compile of the timer's IL form reloads it.
    if (NextInstructionRequiresBooleanInput()) STEP(CreateAnIlLoadEno());
    m_conversion.bEnoReload = 0;
  }
  m_conversion.bEnoReloadBehindStore = 0;
  return 1;
}

int EBin_CompileListWalker::CreatePlainLoadOfEno() {
  _OperandProxy eno{};
  _OperandProxy* p = &eno;
  STEP(SetOperandProxyForEnoStorage(p));
  STEP(EmitSmallInstruction(-1, kIdLoad, eno));
  return 1;
}

int EBin_CompileListWalker::DispatchLd2IlConversionRow(int type) {
  using W = EBin_CompileListWalker;
  // Re-identifies the working proxy (and the current id the builders read).
  auto reidentify = [this](MoxInstrId id) {
    m_walk.iCurrentId = id;
    return Helper()->SetThisInstructionProxyForThisId(id, Proxy()) && Proxy()->definition;
  };
  switch (type) {
    // ORDER CONVERSION TYPES: the rows of the dispatch.
    case kConvCoil: case kConvCoilB: case kConvCoilC: case kConvCoilD: case kConvCoilE:
    case kConvCoilF: case kConvKvtc2Coil: case kConvKvtc2CoilB: case kConvKvtc2CoilC:
    case kConvKvtc2CoilD: case kConvKvtc2CoilE: case kConvKvtc2CoilF:
      return ConvertLdCoil();
    case kConvTimerCounter: case kConvTimerCounterB: case kConvTimerCounterC:
    case kConvTimerCounterD: case kConvTimerCounterE: case kConvTimerCounterF:
    case kConvKvtc2Timer: case kConvKvtc2TimerB: case kConvKvtc2TimerC: case kConvKvtc2TimerD:
    case kConvKvtc2TimerE: case kConvKvtc2TimerF:
      return ConvertBoxAsIlBlockCompilesIt();
    case kConvServiceRequest: case kConvKvtc2ServiceRequest:
      return ConvertBoxBehindJump(&W::Build<&W::BuildFunctionShape, Shape::kTwoIntegersNoOutput>);
    case kConvNoOperands: case kConvNoOperandsB: case kConvNoOperandsC: case kConvKvtc2NoOperands:
    case kConvKvtc2NoOperandsB: case kConvKvtc2NoOperandsC:
      return CreateProxyForInstructionWithNoOperands();
    case kConvFixedBit: case kConvFixedBitB: case kConvKvtc2FixedBit: case kConvKvtc2FixedBitB:
      return CreateProxyForBooleanFixedBit();
    case kConvContact: case kConvContactB: case kConvContactC: case kConvContactD:
    case kConvContactE: case kConvContactF: case kConvKvtc2Contact: case kConvKvtc2ContactB:
    case kConvKvtc2ContactC: case kConvKvtc2ContactD: case kConvKvtc2ContactE:
    case kConvKvtc2ContactF:
      return CreateProxyForBooleanContact();
    case kConvCallOrMcr: case kConvCallOrMcrB:
      STEP(CreateConversionJMPCNHere());
      return CreateProxyForKVTC3Control();
    case kConvMaskCompare: case kConvMaskCompareB:
      STEP(CreateConversionJMPCNHere());
      STEP(CreateIlLdAlwaysOn());
      return BuildFunctionShape(Shape::kMaskCompare);
    case kConvContinuationContact: case kConvKvtc2ContinuationContact:
      return CreateByProxyConversionContinuationContact();
    case kConvStoreTemporary: case kConvKvtc2StoreTemporary:
      return CreateByProxyNextBooleanStoreConversionTemp();
    case kConvControl: case kConvControlB: case kConvControlC: case kConvKvtc2Control:
      return CreateProxyForKVTC3Control();
    case kConvJump: case kConvKvtc2Jump: case kConvKvtc2JumpB:
      STEP(reidentify(kIdIlJumpTrue));
      return ConditionalCallOrJump(0);
    case kConvLoadTemporary: case kConvKvtc2LoadTemporary:
      return CreateByProxyCurrentBooleanLoadConversionTemp();
    case kConvIntThreeIn: case kConvIntThreeInB: case kConvIntThreeInC: case kConvIntThreeInD:
    case kConvKvtc2IntThreeIn: case kConvKvtc2IntThreeInB: case kConvKvtc2IntThreeInC:
    case kConvKvtc2IntThreeInD:
      return ConvertBoxBehindJump(&W::Build<&W::BuildFunctionShape, Shape::kThreeIntegers>);
    case kConvContinuationCoil: case kConvKvtc2ContinuationCoil:
      if (m_conversion.bEnoReload || PreviousInstructionIsFunctionOrFunBlk()) STEP(CreateAnIlLoadEno());
      return CreateByProxyConversionContinuationCoil();
    case kConvBlockMoveInt: case kConvBlockMoveIntB:
      return ConvertBoxBehindJump(&EBin_CompileListWalker::CreateProxyForLDIntegerBlockMove);
    case kConvBlockMoveReal:
      return ConvertBoxBehindJump(&W::Build<&W::CreateProxyForBlockMoveOf32Bit, 1>);
    case kConvBlockClear:
      return ConvertBoxBehindJump(&EBin_CompileListWalker::CreateProxyForBlockClear);
    case kConvArrayMoveBool:
      return ConvertBoxBehindJump(&W::Build<&W::ArrayMoveBoolForm, 0>);
    case kConvKvtc2Mcr:
      STEP(CreateConversionJMPCNHere());
      return CreateProxyForKVTC2McrN();
    case kConvKvtc2McrN:
      STEP(reidentify(kIdMcr));
      STEP(CreateConversionJMPCNHere());
      return CreateProxyForKVTC2McrN();
    case kConvKvtc2MaskCompare: case kConvKvtc2MaskCompareB:
      STEP(CreateConversionJMPCNHere());
      STEP(CreateIlLdAlwaysOn());
      return BuildFunctionShape(Shape::kKvtc2MaskCompare);
    case kConvKvtc2Label:
      return CreatProxyForKvtc2Label();
    case kConvKvtc2LabelN:
      STEP(reidentify(kIdLabel));
      return CreatProxyForKvtc2Label();
    case kConvKvtc2EndMcr:
      return CreateProxyForKVTC2McrN();
    case kConvKvtc2EndMcrN:
      STEP(reidentify(kIdEndMcr));
      return CreateProxyForKVTC2McrN();
    case kConvKvtc2Call:
      STEP(CreateConversionJMPCNHere());
      return BuildFunctionShape(Shape::kKvtc2Call);
    case kConvKvtc2BlockMoveInt: case kConvKvtc2BlockMoveIntB:
      return ConvertBoxBehindJump(&EBin_CompileListWalker::CreateProxyForKvtc2LDIntegerBlockMove);
    case kConvKvtc2IntLengthNoOut:
      return ConvertBoxBehindJump(&W::Build<&W::BuildFunctionShape, Shape::kKvtc2LengthNoOutput>);
    case kConvKvtc2ArrayMoveBool:
      return ConvertBoxBehindJump(&W::Build<&W::ArrayMoveBoolForm, 1>);
    default:
      break;
  }
  return ConvertLdToIlByFamily(type);
}

// A coil closes the conversion jump still open before it (its label), or
// reloads the ENO of the box before it.
int EBin_CompileListWalker::ConvertLdCoil() {
  if (m_conversion.bConversionJumpPending) {
    WORD label = 0;
    STEP(GetUniqueLabelNumber(label));
    STEP(CreateConversionLabelBeforeStore(label));
    m_conversion.wCurrentConversionLabel = kNoLabel;
    m_conversion.bConversionJumpPending = 0;
  } else if (m_conversion.bEnoReload) {
    STEP(CreateAnIlLoadEno());
  }
  return CreateProxyForBooleanCoil();
}

// A box that runs whatever its flow (a timer or counter, a motion or Modbus
// TCP block reading its enable, a numbered MCR of generation 2) converts as
// an IL block compiles it: its own builder, without a conversion jump (the
// timers' builder loads their ENO behind them where the next instruction
// takes it, as in an IL block).
int EBin_CompileListWalker::ConvertBoxAsIlBlockCompilesIt() {
  return CurrentComplexType() == COMPLEX_SIMPLE ? CreateProxyForSimpleType()
                                                : CreateProxyForComplexType();
}

int EBin_CompileListWalker::ConvertedWithoutFurtherInput() const {
  for (const DWORD at : m_conversion.plainBoxes)
    if (at == m_conversion.dwPosition) return 1;
  return 0;
}

// A box skipped by a conversion jump when its flow is off, its ENO loaded
// behind it when needed.
int EBin_CompileListWalker::ConvertBoxBehindJump(int (EBin_CompileListWalker::*build)()) {
  STEP(CreateConversionJMPCNHere());
  if (!(this->*build)()) return 0;
  return AddLoadEnoIfNecessary();
}

// The conversion types of the direct stores, the IL-direct functions and
// the function blocks; any other is refused.
int EBin_CompileListWalker::ConvertLdToIlByFamily(int type) {
  int found = 0;
  int ok = ConvertLdToIlDirectStore(type, found);
  if (!found) ok = ConvertLdToIlDirect(type, found);
  if (!found) ok = ConvertLdToIlFunctionBlock(type, found);
  if (found) return ok;
  // The types of the error row.
  RefuseConversion(kErrInvalidInstruction);
  return 0;
}

// ---- conversion jumps and labels -----------------------------------------------------

int EBin_CompileListWalker::CreateConversionJMPCNHere() {
  // The box before (its jump's label and ENO load, or the ENO reload of a
  // box without jump) has left ENO as the flow: no second load of it, which
  // the block's IL text would not compile again.
  if (m_conversion.bConversionJumpPending) STEP(CreateAnIlLoadEno());
  m_conversion.bEnoReload = 1;
  m_conversion.bConversionJumpPending = 1;
  WORD label = 0;
  STEP(GetUniqueLabelNumber(label));
  STEP(CreateConversionJumpConditionalNot(label));
  return 1;
}

int EBin_CompileListWalker::CreateConversionJumpConditionalNot(WORD label) {
  if (!Encoder() || !Helper()) return ConversionError(kNotSetUp);
  STEP(Encoder()->EmitHintWithWordValue(kHintConditionalJump, kIdIlJumpFalse, HintEnable()));
  _OperandProxy eno{};
  _OperandProxy* p = &eno;
  STEP(SetOperandProxyForEnoStorage(p));
  STEP(EmitSmallInstruction(-1, kIdStore, eno));
  STEP(EmitSmallInstruction(-1, kIdLoadNot, eno));
  _OperandProxy target{};
  target.area = MOX_CONST;
  target.kind = PROXY_OP_INT_CONST;
  target.size = 2;
  target.value = label;
  STEP(EmitSmallInstruction(-1, kIdJump, target));
  // The jump reads back as the IL JMPCN, whose compile reloads ENO behind
  // it when the instruction after it takes the boolean accumulator: written
  // the same, the converted block compiles
  // again from its IL text to the same bytes.
  // (the box it skips, as its IL form reads back).
  const HInstructionDefinition* box = m_walk.pCurrentDefinition;
  HInstructionDefinition* ilForm = nullptr;
  if (box && box->GetILInstrId() != 0 &&
      Helper()->GetInstructionDefinitionFromId(box->GetILInstrId(), ilForm) && ilForm)
    box = ilForm;
  if (box && TakesBooleanAccumulator(box->GetAccumulatorEffect())) STEP(CreateAnIlLoadEno());
  return 1;
}

int EBin_CompileListWalker::CreateConversionLabelBeforeStore(WORD label) {
  STEP(CreateConversionLabelBeforeRungMarker(label));
  // The power flow behind the label is ENO: the plain load of the ENO bit,
  // which is what the IL text of the block (the label, then the load)
  // compiles to again.
  STEP(CreatePlainLoadOfEno());
  return 1;
}

int EBin_CompileListWalker::HighestLabelNumberOfBlock(WORD& highest) {
  if (m_conversion.iHighestBlockLabel < 0) {
    if (!List() || !Helper() || !Fill()) return ConversionError(kNotSetUp);
    int top = 0;
    for (POSITION pos = List()->GetHeadPosition(); pos;) {
      auto* item = static_cast<ETarvikObject*>(List()->GetNext(pos));
      if (!item || item->GetClassType() != TARVIK_INSTRUCTION) continue;
      auto* instruction = static_cast<EInstruction*>(item);
      HInstructionDefinition* def = nullptr;
      const MoxInstrId index = instruction->GetInstructionIndex();
      if (index < 0 || !Helper()->GetInstructionDefinitionFromId(index, def) || !def) continue;
      const MoxInstrId id = def->GetInstID();
      if (id != kIdLabel && id != kIdLabelN && id != kIdJump && id != kIdJumpN &&
          id != kIdIlJumpTrue && id != kIdIlJumpFalse)
        continue;
      _OperandProxy operand{};
      _OperandProxy* p = &operand;
      if (!instruction->FillinNthInputOperandProxy(0, Fill(), p) || operand.area != MOX_CONST)
        continue;
      const int number = static_cast<int>(operand.value & 0xFFFF);
      if (number > top) top = number;
    }
    m_conversion.iHighestBlockLabel = top;
  }
  highest = static_cast<WORD>(m_conversion.iHighestBlockLabel);
  return 1;
}

// ---- boolean temporaries ---------------------------------------------------------------

int EBin_CompileListWalker::IncrementConversionBooleanTempBeforeSetOperandProxy(
    _OperandProxy* slot) {
  if (!slot || !WeHaveValidTempConversionRegions()) return ConversionError(kNoTempRegion);
  if (m_conversion.sTempIndex >= static_cast<int>(m_conversion.wTempLastIndex)) {
    RefuseConversion(kErrTemporariesExhausted);
    return ConversionError(kRefused);
  }
  ++m_conversion.sTempIndex;
  FillTemporary(*slot, m_conversion.eTempArea, m_conversion.wTempBase, m_conversion.sTempIndex);
  return 1;
}

int EBin_CompileListWalker::DecrementConversionBooleanTempAfterSetOperandProxy(
    _OperandProxy* slot) {
  if (!slot || !WeHaveValidTempConversionRegions()) return ConversionError(kNoTempRegion);
  if (m_conversion.sTempIndex < 0) return ConversionError(kTempNotTaken);
  FillTemporary(*slot, m_conversion.eTempArea, m_conversion.wTempBase, m_conversion.sTempIndex);
  --m_conversion.sTempIndex;
  return 1;
}

// A store takes the next temporary, a load gives back the current one.
int EBin_CompileListWalker::EmitBooleanConversionTempAccess(bool store) {
  if (!Proxy()) return ConversionError(kNoProxy);
  _OperandProxy temp{};
  STEP(store ? IncrementConversionBooleanTempBeforeSetOperandProxy(&temp)
             : DecrementConversionBooleanTempAfterSetOperandProxy(&temp));
  STEP(EmitSmallInstruction(-1, store ? kIdStore : kIdLoad, temp));
  return 1;
}

int EBin_CompileListWalker::CreateByProxyNextBooleanStoreConversionTemp() {
  return EmitBooleanConversionTempAccess(true);
}

int EBin_CompileListWalker::CreateByProxyCurrentBooleanLoadConversionTemp() {
  return EmitBooleanConversionTempAccess(false);
}

#undef STEP

int EBin_CompileListWalker::ConversionStepBeforeItemAhead(DWORD ahead) const {
  const CPtrList* known = m_conversion.pKnownActions.get();
  if (!known) return 0;
  const DWORD position = m_conversion.dwPosition + ahead;
  // The records are sorted by position; every marker's step (a nested-block
  // hint of a boolean nesting, a store into a temporary) takes the boolean
  // accumulator.
  for (POSITION pos = known->GetHeadPosition(); pos; pos = CPtrList::NextOf(pos)) {
    const auto* record = static_cast<const Ld2IlPositionRecord*>(known->GetAt(pos));
    if (record->position == position) return 1;
    if (record->position > position) return 0;
  }
  return 0;
}

// ---- the temporaries' region; the labels of the conversion and of the IL
// returns' end label ---------------------------------------------------------------------

int EBin_CompileListWalker::WeHaveValidTempConversionRegions() {
  return m_conversion.eTempArea != MOX_NONE ? 1 : InternalError(kNoTempRegion);
}

int EBin_CompileListWalker::GetUniqueLabelNumber(WORD& label) {
  if (m_conversion.wCurrentConversionLabel != kNoLabel) {
    label = m_conversion.wCurrentConversionLabel;
    return 1;
  }
  // The conversion's labels are numbered as the block's: 0 to kMaxLabel
  // (a higher one would read back as a negative number).
  const auto noneLeft = [this] {
    WORD highest = 0;
    if (Reporter() && HighestLabelNumberOfBlock(highest)) {
      // Who takes the label: the conversion, or an IL return of the block
      // (which jumps to the end of the code).
      const HInstructionDefinition* def = CurrentDefinition();
      const std::string who = CompileType3() ? std::string("The conversion to IL")
                              : def          ? std::string("The IL return ") + def->Mnemonic()
                                             : std::string("An IL return of the block");
      CString text;
      SornFormatError(logic_compiler::ebin_ids::kErrNoConversionLabel, 0, text, "sii", who.c_str(),
                      static_cast<int>(highest), static_cast<int>(logic_compiler::kMaxLabel));
      Reporter()->ReportError(logic_compiler::ebin_ids::kErrNoConversionLabel, text.GetString());
    }
    return InternalError(kRefused);
  };
  if (m_conversion.wNextConversionLabel != kNoLabel) {
    if (m_conversion.wNextConversionLabel > logic_compiler::kMaxLabel) return noneLeft();
    label = m_conversion.wNextConversionLabel++;
    m_conversion.wCurrentConversionLabel = label;
    return 1;
  }
  if (!Fill() || !Fill()->pControlTextIndexer) return InternalError(kNotSetUp);
  int number = Fill()->pControlTextIndexer->AddUsedLabelMCR(kEndLabelName);
  // The block's own labels and jumps are numbers too, which the indexer
  // need not know: the labels handed out here start above all of them, so
  // that no jump of the block lands on one.
  WORD highest = 0;
  if (!HighestLabelNumberOfBlock(highest)) return InternalError(kStepFailed);
  if (number <= highest) number = highest + 1;
  if (number < 0) return InternalError(kNoLabelLeft);
  if (number > static_cast<int>(logic_compiler::kMaxLabel)) return noneLeft();
  label = static_cast<WORD>(number);
  m_conversion.wNextConversionLabel = static_cast<WORD>(number + 1);
  m_conversion.wCurrentConversionLabel = label;
  return 1;
}

// ---- the conversion's own state ------------------------------------------------------

void EBin_CompileListWalker::ResetConversion() {
  m_conversion.sTempIndex = -1;
  m_conversion.bConversionJumpPending = m_conversion.bEnoReload = 0;
  m_conversion.bEnoReloadBehindStore = 0;
  // Labels are numbered per block: a label of an earlier block on this
  // walker means nothing here.
  m_conversion.wCurrentConversionLabel = m_conversion.wNextConversionLabel = 0xFFFF;
  m_conversion.iHighestBlockLabel = -1;
  m_conversion.plainBoxes.clear();
  DropConversionLists();
}

void EBin_CompileListWalker::NewConversionLists() {
  if (m_conversion.pKnownActions) return;
  m_conversion.pKnownActions.reset(new (std::nothrow) CPtrList());
  m_conversion.pUnknownActions.reset(new (std::nothrow) CPtrList());
}

bool EBin_CompileListWalker::HasConversionLists() const {
  return m_conversion.pKnownActions && m_conversion.pUnknownActions;
}

void EBin_CompileListWalker::DropConversionLists() {
  DeleteLd2IlConversionList(m_conversion.pKnownActions);
  DeleteLd2IlConversionList(m_conversion.pUnknownActions);
}
