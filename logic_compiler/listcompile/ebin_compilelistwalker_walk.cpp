// ebin_compilelistwalker_walk.cpp - EBin_CompileListWalker: the walk over a
// block's instruction list (each item to its handler, each instruction to the
// dispatch), the neighbour queries the builders ask, and the rung-map
// records written as each rung ends.
// Layer: library (logic_compiler).
#include <cstring>
#include <new>

#include "base/ebin_compilehelper.h"
#include "base/ebin_ids.h"
#include "codegen/ebin_compiler.h"
#include "listcompile/ebin_compilelistwalker.h"
#include "listcompile/ebin_compilelistwalker_faults.h"
#include "lumo/gfile.h"
#include "sorn/sorn.h"

using namespace logic_compiler::list_faults;

namespace {

using logic_compiler::listwalk::kHintMinorBoolLast;
// The preamble before the block header: rung starts count from the header.
constexpr DWORD kPreambleSize = logic_compiler::blockfile::kPreambleSize;
using logic_compiler::blockfile::kRungRecordTag;
// One record is the four words of m_walk.wRungRecord at two bytes each.
constexpr std::size_t kRungRecordBytes = 8;
// Instruction ids the neighbour queries look for.
using logic_compiler::ebin_ids::kIdLoad;
using logic_compiler::ebin_ids::kIdLoadAlwaysOn;
using logic_compiler::ebin_ids::kIdJump;
using logic_compiler::ebin_ids::kIdJumpN;
using logic_compiler::ebin_ids::kRuleFixedBit;
using logic_compiler::ebin_ids::kRuleHint;
using logic_compiler::ebin_ids::kRuleKvtc2Hint;
using logic_compiler::format::TakesBooleanAccumulator;
using logic_compiler::format::kAlwaysOnOffset;

}  // namespace

// Returns 1 once the list is used up or was empty, and 0 at the first item whose handler fails. A
// rung marker closes only the record of the rung before it, so the last rung's record is still
// open when the walk ends; CloseRungRecord writes it.
int EBin_CompileListWalker::ConvertItemsInListToProxiesAndPassOn() {
  if (!List() || !Block()) return InternalError(kNotSetUp);
  if (List()->IsEmpty()) return 1;
  if (CompileType3()) return ConvertLdItemsInListToILProxiesAndPassOn();

  m_walk.posCurrent = m_walk.posNext = List()->GetHeadPosition();
  m_walk.wItemNumber = 0;
  if (!m_walk.posCurrent || !List()->GetAt(m_walk.posCurrent)) return InternalError(kNoItem);
  // posNext is moved ahead before the item is handled, because NextInstructionRequiresBooleanInput
  // starts its search there while a builder is still working on posCurrent.
  m_walk.posNext = EProgramDataList::NextOf(m_walk.posCurrent);

  for (;;) {
    auto* item = static_cast<ETarvikObject*>(List()->GetAt(m_walk.posCurrent));
    // Counts every item, not just instructions, and before the visit: a rung marker at the head of
    // the list is item 1, and that number goes into its record.
    ++m_walk.wItemNumber;
    const int ok = VisitTarvikItem(
        item, TarvikOverloads{
                  [&](EEndItem*) { return InternalError(kItemNotTaken); },
                  [&](EILHint* hint) { return CreateProxyForCurrentTarvikHint(hint); },
                  [&](EFloatingComment* comment) {
                    return CreateProxyForCurrentTarvikComment(comment);
                  },
                  [&](EInstruction* instruction) {
                    return CreateProxyForCurrentTarvikInstruction(instruction);
                  },
                  [&](ERung*) {
                    // Only ladder blocks outside compile type 2 get rung records; elsewhere the
                    // marker passes without touching the count.
                    if (BlockLanguage() != BLOCK_LD || CompileType2()) return 1;
                    int opened = 1;
                    // The order matters: the old rung's length is measured to the current code
                    // position, and opening the new record zeroes the words and overwrites the
                    // start. If the old record cannot be written, no new one is opened and the
                    // walk ends with 0.
                    if (m_walk.bRungRecordOpen && !FinishPreviousNobFileRungEntry()) opened = 0;
                    if (opened && !StartNewNobFileRungEntry()) opened = 0;
                    ++m_walk.wRungCount;
                    return opened;
                  },
                  [](ETarvikObject*) { return 1; }});
    if (!ok) return 0;
    m_walk.posCurrent = m_walk.posNext;
    if (!m_walk.posCurrent || !List()->GetAt(m_walk.posCurrent)) return 1;
    m_walk.posNext = EProgramDataList::NextOf(m_walk.posCurrent);
  }
}

// Shared by the whole-block walk and the rung recompile. The definition is looked up first, then
// forms that cannot be compiled here are refused, and only then does a simple or complex builder
// run on the working proxy. The refusals stand before the builder so that a refused form does not
// reach it.
int EBin_CompileListWalker::CreateProxyForCurrentTarvikInstruction(EInstruction* instruction) {
  if (!instruction || !Proxy() || !Fill() || !Fill()->pInstructionSet)
    return InternalError(kNotSetUp);
  m_walk.pCurrentInstruction = instruction;
  ForgetCheckedOperands();
  // Cleared until the lookup succeeds, so a failed lookup does not leave the previous
  // instruction's definition standing as the current one.
  m_walk.pCurrentDefinition = nullptr;
  ConcernNoOperand();
  ForgetFetchedOperands();
  m_walk.iCurrentId = instruction->GetInstructionIndex();
  if (m_walk.iCurrentId == 0) {
    // Id 0 is the set's empty instruction: it has no code.
    HInstructionDefinition* none = nullptr;
    if (Helper()->GetInstructionDefinitionFromId(0, none) && none && Reporter()) {
      CString text;
      SornFormatError(logic_compiler::ebin_ids::kErrNotCompiledForCpu, 0, text, "ss",
                      none->Mnemonic(), "it has no code of its own in this CPU's instruction set");
      Reporter()->ReportError(logic_compiler::ebin_ids::kErrNotCompiledForCpu, text.GetString());
    }
    return InternalError(kRefused);
  }
  if (!Helper()->SetThisInstructionProxyForThisId(m_walk.iCurrentId, Proxy()) ||
      !Proxy()->definition)
    return InternalError(kIdNotInSet);
  m_walk.pCurrentDefinition = Proxy()->definition;
  m_walk.eCurrentComplexType = Proxy()->definition->GetComplexType();
  int ok;
  if (m_walk.eCurrentComplexType == COMPLEX_REFUSED)
    return RefuseNotCompiled("the older family's list compiler does not compile its form");
  // An instruction without code of its own (a ladder element, the
  // decompiler's or the compiler's own record) has nothing to encode; the
  // fixed bits are coded as loads of their system bits.
  if (m_walk.eCurrentComplexType == COMPLEX_SIMPLE &&
      Proxy()->definition->GetBinaryCode() == 0xFFFFFFFF &&
      Proxy()->definition->GetProxyRule() != kRuleFixedBit)
    return RefuseNotCompiled("it has no code of its own in this CPU's instruction set");
  if (m_walk.eCurrentComplexType == COMPLEX_SIMPLE &&
      (Proxy()->definition->GetProxyRule() == kRuleHint ||
       Proxy()->definition->GetProxyRule() == kRuleKvtc2Hint))
    return RefuseNotCompiled("a hint record is the compiler's own: write 'hint MAJOR MINOR'");
  // The block language the instruction set gives the form (column block):
  // its code in the other language would not read back as written.
  const auto block = Proxy()->definition->GetBlockColumn();
  // Only the two plain mismatches are refused, a ladder form in IL and an IL form outside it; a
  // form with another column value passes in both.
  if (IlMode() && block == HInstructionDefinition::BlockColumn::kLd)
    return RefuseNotCompiled(
        "it stands in ladder blocks: in an IL block its code would not read back as written");
  if (!IlMode() && block == HInstructionDefinition::BlockColumn::kIl)
    return RefuseNotCompiled("it is an IL form: it stands in IL blocks");
  if (!ApplyOperandContract()) return 0;
  if (m_walk.eCurrentComplexType == COMPLEX_SIMPLE)
    ok = CreateProxyForSimpleType();
  else
    ok = CreateProxyForComplexType();
  if (!ok) return InternalError(kStepFailed);
  // This check comes after the builder and supplies the final result, so an instruction can still
  // fail here although its builder succeeded.
  return RefuseUnreadOperands();
}

// Searches forward from posNext. Rung markers and comments are skipped, and the first hint or
// instruction met decides; the end of the list answers 0.
int EBin_CompileListWalker::NextInstructionRequiresBooleanInput() {
  if (!List()) return InternalError(kNotSetUp);
  POSITION pos = m_walk.posNext;
  if (!pos || !List()->GetAt(pos)) return 0;
  // ahead is the distance from the current item: 1 for the item at posNext, and skipped items
  // count too.
  for (DWORD ahead = 1; pos; pos = EProgramDataList::NextOf(pos), ++ahead) {
    auto* item = static_cast<ETarvikObject*>(List()->GetAt(pos));
    if (!item) return 0;
    // What the conversion puts in front of the item comes first.
    if (CompileType3() && ConversionStepBeforeItemAhead(ahead)) return 1;
    const BYTE cls = item->GetClassType();
    if (cls == TARVIK_IL_HINT) {
      auto* hint = static_cast<EILHint*>(item);
      // A hint settles the question without looking at the instruction behind it: major 0 with a
      // minor from 0 to kHintMinorBoolLast answers 1, every other hint 0.
      if (hint->GetMajor() != 0) return 0;
      return hint->GetMinor() >= 0 && hint->GetMinor() <= kHintMinorBoolLast ? 1 : 0;
    }
    if (cls != TARVIK_INSTRUCTION) continue;
    const MoxInstrId id = static_cast<EInstruction*>(item)->GetInstructionIndex();
    if (id < 0) return InternalError(kIdNotInSet);
    HInstructionDefinition* def = nullptr;
    if (!Helper() || !Helper()->GetInstructionDefinitionFromId(id, def) || !def)
      return InternalError(kIdNotInSet);
    const int effect = def->GetAccumulatorEffect();
    if (TakesBooleanAccumulator(effect)) return 1;
    // In compile type 3 both jumps count as taking a Boolean, even when their accumulator effect
    // does not say so.
    if (CompileType3() && (def->GetInstID() == kIdJump || def->GetInstID() == kIdJumpN)) return 1;
    return 0;
  }
  return 0;
}

// Looks at the directly preceding item only. Unlike the forward search it skips nothing, so a rung
// marker or comment in between gives null. List() is not tested here; callers must have done so.
EInstruction* EBin_CompileListWalker::PreviousInstruction() {
  if (!m_walk.posCurrent) return nullptr;
  POSITION before = EProgramDataList::PrevOf(m_walk.posCurrent);
  if (!before) return nullptr;
  auto* item = static_cast<ETarvikObject*>(List()->GetAt(before));
  // The first item of the list never counts as previous instruction.
  if (!item || item->GetClassType() != TARVIK_INSTRUCTION || !EProgramDataList::PrevOf(before))
    return nullptr;
  return static_cast<EInstruction*>(item);
}

int EBin_CompileListWalker::PreviousInstructionIsFunctionOrFunBlk() {
  if (!List()) return InternalError(kNotSetUp);
  EInstruction* previous = PreviousInstruction();
  if (!previous) return 0;
  const MoxInstrId id = previous->GetInstructionIndex();
  if (id < 0) return InternalError(kIdNotInSet);
  HInstructionDefinition* def = nullptr;
  if (!Helper() || !Helper()->GetInstructionDefinitionFromId(id, def) || !def)
    return InternalError(kIdNotInSet);
  return def->IsFunction() || def->IsFunctionBlock() ? 1 : 0;
}

int EBin_CompileListWalker::PreviousInstructionIsLoadAlwaysOn() {
  if (!Fill() || !List()) return InternalError(kNotSetUp);
  EInstruction* previous = PreviousInstruction();
  if (!previous) return 0;
  const MoxInstrId id = previous->GetInstructionIndex();
  if (id < 0) return InternalError(kIdNotInSet);
  // Always-on has two spellings: its own instruction id, or a plain load of the system bit, which
  // needs the operand examined below.
  if (id == kIdLoadAlwaysOn) return 1;
  if (id != kIdLoad) return 0;
  _OperandProxy operand{};
  _OperandProxy* p = &operand;
  if (!previous->FillinNthInputOperandProxy(0, Fill(), p)) return InternalError(kOperandNotFilled);
  // Both the area and the low 16 bits of the value must match; higher bits of the value are
  // ignored.
  return operand.area == MOX_S && (operand.value & 0xFFFF) == kAlwaysOnOffset ? 1 : 0;
}

// ---- rung map records ---------------------------------------------------------

int EBin_CompileListWalker::StartNewNobFileRungEntry() {
  if (!RungMapOpen()) return InternalError(kNotSetUp);
  for (WORD& w : m_walk.wRungRecord) w = 0;
  DWORD p = 0;
  if (!CodePosition(p)) return InternalError(kFileFailed);
  // Word 0 is the start counted from the end of the preamble, word 1 the length, word 2 the item
  // number and word 3 the tag. A rung running from preamble + 100 to preamble + 130 is stored as
  // 100 and 30, and SynchronizePdtNobAndTarvikList adds the preamble back. Sixteen bits reach
  // 65535, which is why CompileRung refuses larger block files.
  m_walk.wRungRecord[0] = static_cast<WORD>(p - kPreambleSize);
  // Without a fresh start word 2 stays 0.
  if (FreshStart()) m_walk.wRungRecord[2] = m_walk.wItemNumber;
  // The full position is kept beside the 16-bit start, since the length is computed from it when
  // the rung ends.
  m_walk.dwRungStart = p;
  m_walk.bRungRecordOpen = 1;
  return 1;
}

int EBin_CompileListWalker::FinishPreviousNobFileRungEntry() {
  if (!RungMapOpen() || !m_walk.bRungRecordOpen) return InternalError(kNotSetUp);
  m_walk.wRungRecord[3] = kRungRecordTag;
  DWORD q = 0;
  if (!CodePosition(q)) return InternalError(kFileFailed);
  // A rung that produced no code gets length 0 and still has its record.
  m_walk.wRungRecord[1] = static_cast<WORD>(q - m_walk.dwRungStart);
  BYTE record[kRungRecordBytes];
  for (std::size_t i = 0; i < 4; ++i) {
    // Low byte first, whatever the host's byte order: 0x0130 is written as 30 01.
    record[2 * i] = static_cast<BYTE>(m_walk.wRungRecord[i] & 0xFF);
    record[2 * i + 1] = static_cast<BYTE>(m_walk.wRungRecord[i] >> 8);
  }
  // The open flag stays set after the write. The next StartNewNobFileRungEntry reuses it; after
  // the last rung ResetRungRecord has to clear it, or another close would write the same record
  // again.
  if (!WriteRungRecord(record, kRungRecordBytes)) return InternalError(kFileFailed);
  return 1;
}

const void* EBin_CompileListWalker::CurrentItem() const {
  // A jump whose label lies out of its reach is found when the block's file
  // is finished, after the walk: its error stands at the jump's item.
  if (List() && Helper() && Helper()->JumpOutOfReach() >= 0) {
    // The helper's jump number indexes jumpItems directly. If no position was noted for that jump,
    // the walk's own position is used instead.
    const auto k = static_cast<std::size_t>(Helper()->JumpOutOfReach());
    if (k < m_walk.jumpItems.size() && m_walk.jumpItems[k]) return List()->GetAt(m_walk.jumpItems[k]);
  }
  return List() && m_walk.posCurrent ? List()->GetAt(m_walk.posCurrent) : nullptr;
}

// Keeps jumpItems parallel to the helper's recorded jumps. With 3 entries noted and 5 jumps
// recorded, entries 3 and 4 both receive the current position. It must run before posCurrent moves
// on, or the jumps would be charged to a later item.
int EBin_CompileListWalker::NoteJumpsOfCurrentItem() {
  if (!Helper()) return 1;
  try {
    while (m_walk.jumpItems.size() < Helper()->RecordedJumpCount())
      m_walk.jumpItems.push_back(m_walk.posCurrent);
  } catch (const std::bad_alloc&) {
    if (Reporter()) Reporter()->ReportError(logic_compiler::ebin_ids::kErrOutOfMemory);
    return 0;
  }
  return 1;
}

// ---- the walk's own state ----------------------------------------------------------

void EBin_CompileListWalker::ResetWalk() {
  m_walk.posCurrent = m_walk.posNext = nullptr;
  // These are positions in the list that was walked, so they must not outlive it. wItemNumber is
  // not reset here; the walk zeroes it itself.
  m_walk.jumpItems.clear();
  m_walk.wRungCount = 0;
  ResetRungRecord();
}

void EBin_CompileListWalker::ResetRungRecord() {
  // An open record is dropped unwritten. Its words may stay, because the next start zeroes them.
  m_walk.bRungRecordOpen = 0;
  m_walk.dwRungStart = 0;
}

int EBin_CompileListWalker::CloseRungRecord() {
  // Having no open record is success, as in a block without rung markers.
  return !m_walk.bRungRecordOpen || FinishPreviousNobFileRungEntry() ? 1 : 0;
}

// Moves posCurrent alone: the backward queries follow it, while the forward search still starts at
// the old posNext.
void EBin_CompileListWalker::StandAt(POSITION pos) { m_walk.posCurrent = pos; }

// Changes the id only; the current definition and complex type remain those of the instruction
// looked up.
void EBin_CompileListWalker::SwitchCurrentId(MoxInstrId id) { m_walk.iCurrentId = id; }
