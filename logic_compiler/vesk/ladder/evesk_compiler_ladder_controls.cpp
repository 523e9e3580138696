// logic_compiler (library): EVesk_Compiler, the control elements of ladder
// rungs and their pairing across a block: MCR and ENDMCR, labels and
// jumps, FOR loops with EXITFOR and ENDFOR, subroutine calls; and the
// branch-end test of calls and boxes.
#include <cctype>
#include <string>

#include "base/ebin_ids.h"
#include "base/ebin_language.h"
#include "base/ebin_lexical.h"
#include "data/blockdoc.h"
#include "data/ladder.h"
#include "lumo/gfile.h"
#include "matrix/ebin_compilematrixwalker.h"
#include "matrix/ebin_compilematrixwalker_inline.h"
#include "sorn/instructionset.h"
#include "sorn/sorn_vesk.h"
#include "vesk/evesk_compiler.h"
#include "vesk/evesk_compiler_internal.h"

// Trace directions and side masks of the matrix walker.
using logic_compiler::kDirNone;
using logic_compiler::kDirRight;

using logic_compiler::ebin_ids::kMessageCallText;

namespace {

// Limits of the block format's control bookkeeping.
constexpr std::size_t kMaxOpenMcrs = 255;
// Compared after the new loop is pushed, so five nested loops pass and the sixth is reported.
constexpr std::size_t kMaxOpenForLoops = 5;
// Counted per FOR loop, not per block: the 21st EXITFOR of the same loop is refused.
constexpr int kMaxExitFor = 20;

// An element that is not a control yields an empty string, which the label and jump methods report
// as a missing name.
std::string ControlText(ELadderElement* element) {
  auto* control = DYNAMIC_DOWNCAST(ELadderElementControl, element);
  return control ? std::string(control->GetText().GetString()) : std::string();
}

// As CString::CompareNoCase compares them: up to the first null, in any
// letter case.
bool SameNoCase(const std::string& a, const std::string& b) {
  // Going through c_str() is what cuts both names at their first null; comparing the std::string
  // objects would take in whatever follows it.
  return logic_compiler::lexical::SameNoCase(a.c_str(), b.c_str());
}

}  // namespace

// An ENDMCR of this name that is already waiting means the pair stands in reverse order. The error
// is placed at that earlier ENDMCR's cell, and the MCR is not opened, so neither half is left over
// for a second report.
bool EVesk_Compiler::processMCR(ELadderElement* element, int row, int column) {
  emitFlowByte(0x34, -1, 0);
  const std::string name = ControlText(element);
  for (auto it = m_ladder.pendingEndMcrs.begin(); it != m_ladder.pendingEndMcrs.end(); ++it) {
    if (SameNoCase(it->name, name)) {
      ProcessError(true, nullptr, TOLV_BACKWARD_MCR, it->row, it->column, it->rung,
                   VESK_BLOCK_LADDER, nullptr);
      m_ladder.pendingEndMcrs.erase(it);
      return true;
    }
  }
  // The entry is pushed before the limit is tested, so the 256th open MCR is reported but can
  // still be paired by its ENDMCR.
  m_ladder.openMcrs.push_back(McrEntry{name, row, column, CurrentRung()});
  if (m_ladder.openMcrs.size() > kMaxOpenMcrs) {
    CString text;
    SornFormatError(TOLV_MAX_MCR_NESTING_EXCEEDED, 0, text, "si", name.c_str(),
                    static_cast<int>(kMaxOpenMcrs));
    ProcessError(true, text, TOLV_MAX_MCR_NESTING_EXCEEDED, row, column, -1, VESK_BLOCK_LADDER,
                 nullptr);
  }
  return true;
}

// The name is looked for at the innermost open MCR first, then among the outer ones, and if
// neither has it the ENDMCR waits for processMCR to find it.
bool EVesk_Compiler::processENDMCR(ELadderElement* element, int row, int column) {
  // The +1 and -1 of these two bytes cancel, so the element leaves the flow depth as it found it.
  emitFlowByte(0x01, +1, 0);
  emitFlowByte(0x35, -1, 0);
  const std::string name = ControlText(element);
  // Names compare without case (CString::CompareNoCase): each is kept in
  // lower case beside the list, so that a block of many MCRs is not
  // compared name by name.
  std::string key = name.substr(0, name.find('\0'));
  for (char& ch : key) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  // insert() reports through .second whether the key was new, which makes one call both the test
  // and the registration. A duplicate is reported but still goes through the pairing below.
  const bool duplicate = !m_ladder.endMcrNameKeys.insert(key).second;
  if (duplicate)
    ProcessError(true, nullptr, TOLV_MULTI_DEF_LABEL_OR_ENDMCR, row, column, -1,
                 VESK_BLOCK_LADDER, nullptr);
  else
    m_ladder.pendingEndMcrNames.Add(CString(name.c_str()));
  if (!m_ladder.openMcrs.empty() && SameNoCase(m_ladder.openMcrs.back().name, name)) {
    m_ladder.openMcrs.pop_back();
    return true;
  }
  // Reached when the innermost MCR has another name. With MCR A, MCR B, ENDMCR A, the nesting
  // error is raised and A is removed, while B stays open so that a following ENDMCR B pairs
  // normally.
  for (auto it = m_ladder.openMcrs.begin(); it != m_ladder.openMcrs.end(); ++it) {
    if (SameNoCase(it->name, name)) {
      ProcessError(true, nullptr, TOLV_MCR_NESTING, row, column, -1, VESK_BLOCK_LADDER, nullptr);
      m_ladder.openMcrs.erase(it);
      return true;
    }
  }
  // No open MCR has this name, so the entry keeps its own cell and rung for the error a later MCR
  // of that name would raise.
  m_ladder.pendingEndMcrs.push_back(McrEntry{name, row, column, CurrentRung()});
  return true;
}

// Records where the label stands and then resolves the forward jumps that were waiting for it. A
// missing or repeated name is reported and returns true, which lets the walk go on.
bool EVesk_Compiler::processLABEL(ELadderElement* element, int row, int column) {
  const std::string name = ControlText(element);
  if (name.empty()) {
    ProcessError(true, nullptr, TOLV_MISSING_LABELNAME, row, column, -1, VESK_BLOCK_LADDER,
                 nullptr);
    return true;
  }
  LabelEntry* entry = addLabel(name);
  if (!entry) {
    ProcessError(true, nullptr, TOLV_MULTI_DEF_LABEL_OR_ENDMCR, row, column, -1,
                 VESK_BLOCK_LADDER, nullptr);
    return true;
  }
  entry->position = ByteCount();
  entry->row = static_cast<std::uint32_t>(row);
  entry->rung = static_cast<std::uint32_t>(CurrentRung());
  // Set to 1 once a jump to this label is resolved, here or in processJump.
  entry->referenced = 0;
  LabelEntry* label = entry;
  if (m_ladder.pendingJumps.empty()) return true;
  const std::uint32_t here = logic_compiler::vesk::WriterPosition(codeWriter());
  for (auto it = m_ladder.pendingJumps.begin(); it != m_ladder.pendingJumps.end();) {
    if (!SameNoCase(it->label, name)) {
      ++it;
      continue;
    }
    BYTE field[4];
    // The distance counts from the 0x33 opcode, one byte before the field, hence the +1: a field
    // at 10 and a label at 30 give 21.
    logic_compiler::vesk::PutLe32(field, here - it->field + 1);
    logic_compiler::vesk::PatchAt(codeWriter(), it->field, field, 4);
    label->referenced = 1;
    checkJump(it->row, it->column, it->rung, it->field, here);
    // erase() hands back the next entry, so the iterator must not be advanced again here. Several
    // jumps may wait for the same label, so the scan continues to the end of the list.
    it = m_ladder.pendingJumps.erase(it);
  }
  return true;
}

// A jump to a label already seen gets its offset at once; a jump to a later one is put on
// pendingJumps and patched by processLABEL.
bool EVesk_Compiler::processJump(ELadderElement* element, int row, int column) {
  const std::string name = ControlText(element);
  if (name.empty()) {
    ProcessError(true, nullptr, TOLV_MISSING_LABELNAME, row, column, -1, VESK_BLOCK_LADDER,
                 nullptr);
    return true;
  }
  emitFlowByte(0x33, -1, 0);
  // Read after the opcode is written, so it is the address of the four offset bytes; processLABEL
  // patches at exactly this place.
  const std::uint32_t field = logic_compiler::vesk::WriterPosition(codeWriter());
  std::uint32_t offset = 0;
  if (LabelEntry* found = findLabel(name)) {
    // A backward distance wraps in 32 bits: position 30 and byte count 50 give -19, written as ED
    // FF FF FF.
    offset = found->position - ByteCount() + 1;
    found->referenced = 1;
    checkJump(row, column, CurrentRung(), field, found->position + 1);
  } else {
    m_ladder.pendingJumps.push_back(PendingJump{name, row, column, CurrentRung(), field});
  }
  BYTE bytes[4];
  logic_compiler::vesk::PutLe32(bytes, offset);
  // For a forward jump these four bytes are zero and only reserve the room that the patch fills.
  WriteByteBuffer(bytes, 4, false);
  return true;
}

// Jump and label must lie in the same loops. A forward jump is checked when its label is reached,
// because only then are both positions known. The result is true even after an error, so it does
// not tell whether the jump was legal.
bool EVesk_Compiler::checkJump(int row, int column, int rung, unsigned long jump,
                               unsigned long label) {
  auto report = [&]() {
    ProcessError(true, nullptr, TOLV_CANT_JUMP_IN_OR_OUT_OF_FOR_LOOP, row, column, rung,
                 VESK_BLOCK_LADDER, nullptr);
    return true;
  };
  for (const ForLoopEntry& f : m_ladder.closedForLoops) {
    // With a loop from 100 to 200, a jump at 150 to a label at 250 has one end inside and one
    // outside and is reported.
    const bool jumpInside = f.start < jump && jump < f.end;
    const bool labelInside = f.start < label && label < f.end;
    if (jumpInside != labelInside) return report();
  }
  for (const ForLoopEntry& f : m_ladder.openForLoops) {
    // An open loop has no end yet, so it is enough that its start lies between the two: start 100,
    // jump 40 and label 120 enter the loop from outside.
    if ((jump < f.start && f.start < label) || (label < f.start && f.start < jump)) return report();
  }
  return true;
}

bool EVesk_Compiler::processFORLOOP(ELadderElement*, int row, int column) {
  ForLoopEntry loop;
  // Name and depth of the MCRs open at the FOR are kept so that processENDFOR can see whether the
  // loop and an MCR zone overlap.
  loop.mcrName = m_ladder.openMcrs.empty() ? std::string() : m_ladder.openMcrs.back().name;
  loop.row = row;
  loop.column = column;
  loop.rung = CurrentRung();
  loop.mcrDepth = static_cast<int>(m_ladder.openMcrs.size());
  loop.start = logic_compiler::vesk::WriterPosition(codeWriter());
  m_ladder.openForLoops.push_back(loop);
  if (m_ladder.openForLoops.size() > kMaxOpenForLoops) {
    // Reported once; the loop stays on the list so that its ENDFOR pairs
    // with it and the compile goes on.
    ProcessError(true, nullptr, TOLV_MAX_FORLOOP_NESTING_EXCEEDED, row, column, -1,
                 VESK_BLOCK_LADDER, nullptr);
  }
  return true;
}

bool EVesk_Compiler::processEXITFOR(ELadderElement* element, int row, int column) {
  if (m_ladder.openForLoops.empty()) {
    ProcessError(true, nullptr, TOLV_FORLOOP_OUT_OF_SEQUENCE, row, column, -1, VESK_BLOCK_LADDER,
                 nullptr);
    return true;
  }
  // The count belongs to the innermost open loop. An EXITFOR over the limit is reported and writes
  // no code.
  if (++m_ladder.openForLoops.back().exitCount > kMaxExitFor) {
    ProcessError(true, nullptr, TOLV_TOO_MANY_EXIT_FOR, row, column, -1, VESK_BLOCK_LADDER,
                 nullptr);
    return true;
  }
  if (HInstructionDefinition* def = ladderDefinition(element->GetInstructionIndex(), row, column)) {
    emitFlowByte(0x3A, -1, 0);
    writeBinaryCode(def);
    // This is the length field of the call frame; it stays zero because no operands follow.
    const BYTE zero[2] = {0, 0};
    WriteByteBuffer(zero, 2, false);
  }
  return true;
}

bool EVesk_Compiler::processENDFOR(ELadderElement* element, int row, int column) {
  if (m_ladder.openForLoops.empty()) {
    ProcessError(true, nullptr, TOLV_FORLOOP_OUT_OF_SEQUENCE, row, column, -1, VESK_BLOCK_LADDER,
                 nullptr);
    return true;
  }
  // Copied before the pop, since the reference from back() dies with the entry.
  ForLoopEntry loop = m_ladder.openForLoops.back();
  m_ladder.openForLoops.pop_back();
  loop.end = logic_compiler::vesk::WriterPosition(codeWriter());
  // Moved to the closed list before the instruction is looked up, so later jump checks know the
  // loop's range even if ENDFOR itself is refused.
  m_ladder.closedForLoops.push_back(loop);
  // Depth alone would miss an MCR closed inside the loop and replaced by another: with A open at
  // FOR and B at ENDFOR the depth is 1 both times, but the names differ.
  if (loop.mcrDepth != static_cast<int>(m_ladder.openMcrs.size()) ||
      (!m_ladder.openMcrs.empty() && m_ladder.openMcrs.back().name != loop.mcrName))
    ProcessError(true, nullptr, TOLV_ILLEGAL_FORLOOP_MCR_NESTING, row, column, -1,
                 VESK_BLOCK_LADDER, nullptr);
  if (HInstructionDefinition* def = ladderDefinition(element->GetInstructionIndex(), row, column)) {
    emitFlowByte(0x01, +1, 0);
    emitFlowByte(0x3A, -1, 0);
    writeBinaryCode(def);
    const BYTE zero[2] = {0, 0};
    WriteByteBuffer(zero, 2, false);
    // Taken after ENDFOR's own bytes, so the address patched into the FOR box points past the
    // whole loop.
    const std::uint32_t after = logic_compiler::vesk::WriterPosition(codeWriter());
    // A loop whose FOR box wrote no end-address operand has nothing to
    // patch (its box was refused and reported).
    if (loop.patch != 0) {
      BYTE field[4];
      logic_compiler::vesk::PutLe32(field, after);
      logic_compiler::vesk::PatchAt(codeWriter(), loop.patch, field, 4);
    }
  }
  return true;
}

// Reports a call from a downloadable block but still processes it, so that errors in the name are
// found in the same run. The overload below writes the call itself.
bool EVesk_Compiler::processCALL(ELadderElement* element, int& row, int& column, int& direction,
                                 bool& handled) {
  direction = kDirRight;
  CString name(ControlText(element).c_str());
  if (coordinator() && coordinator()->downloadable) {
    CString message = logic_compiler::FormatModuleMessage(kMessageCallText, "CALL", "");
    CString text;
    SornFormatError(TOLV_12549_NOT_SUPPORTED_IN_DLB, 0, text, "s", message.GetString());
    ProcessError(true, text, TOLV_12549_NOT_SUPPORTED_IN_DLB, row, column, -1, VESK_BLOCK_LADDER,
                 nullptr);
  }
  bool called = false;
  bool result = processCALL(name, row, column, 0, called);
  // A refused call also returns true, with called still false; the closing bytes and the ENO
  // handling must then be left out because no call was written.
  if (result && called) {
    const BYTE one[2] = {0x01, 0x00};
    WriteByteBuffer(one, 2, false);
    unsigned long position = 0;
    return processENO(m_ladder.matrix, row, column, direction, handled, position);
  }
  return result;
}

// Sets called only once the call's bytes are written and does not clear it on failure, so the
// caller must pass it in as false.
bool EVesk_Compiler::processCALL(CString& name, int row, int column, short parameterCount,
                                 bool& called) {
  if (name.IsEmpty()) {
    ProcessError(true, nullptr, TOLV_BLOCK_NAME_MISSING, row, column, -1, VESK_BLOCK_LADDER,
                 nullptr);
    return true;
  }
  // Cleared first, so a failed lookup does not leave the block of an earlier call recorded.
  setCalledBlock(-1);
  int index = -1;
  EBlockIndexer* indexer = coordinator() ? coordinator()->pBlockIndexer : nullptr;
  if (!indexer || !indexer->GetIndexOfSubroutineBlock(name, index)) {
    CString text;
    SornFormatError(TOLV_BLOCK_NOT_FOUND, 0, text, "s", name.GetString());
    ProcessError(true, text, TOLV_BLOCK_NOT_FOUND, row, column, -1, VESK_BLOCK_LADDER, nullptr);
    return true;
  }
  if (index < 1) {
    ProcessError(true, nullptr, TOLV_CANT_CALL_MAIN, row, column, -1, VESK_BLOCK_LADDER, nullptr);
    return true;
  }
  setCalledBlock(index);
  short declared = 0;
  // IsBlockScheduled also supplies the declared parameter count. Without a walker it stays 0,
  // which matches a call without parameters.
  const bool scheduled =
      m_ladder.matrixWalker && m_ladder.matrixWalker->IsBlockScheduled(index, declared);
  if (scheduled)
    ProcessError(false, nullptr, TOLV_WARN_CALL_INTERRUPT, row, column, -1, VESK_BLOCK_LADDER,
                 nullptr);
  if (static_cast<std::uint16_t>(declared) != static_cast<std::uint16_t>(parameterCount))
    ProcessError(true, nullptr, TOLV_WRONG_NUMBER_PARAMS, row, column, -1, VESK_BLOCK_LADDER,
                 nullptr);
  emitFlowByte(0x3B, -1, 0);
  const std::uint16_t word = coordinator() ? coordinator()->callWord : 0;
  // Both words go out low byte first: block index 300 becomes 2C 01.
  const BYTE tail[4] = {static_cast<BYTE>(word & 0xFF), static_cast<BYTE>(word >> 8),
                        static_cast<BYTE>(index & 0xFF), static_cast<BYTE>((index >> 8) & 0xFF)};
  WriteByteBuffer(tail, 4, false);
  called = true;
  return true;
}

int EVesk_Compiler::countConnections(ELadderElementConnectable* element, int direction,
                                     int& sides) {
  sides = kDirNone;
  return m_ladder.matrixWalker ? EBin_CompileMatrixWalker::ConnectionsOf(element, direction, sides)
                               : 0;
}

