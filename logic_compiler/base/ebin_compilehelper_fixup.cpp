// ebin_compilehelper_fixup.cpp - EBin_Compile_Helper: recording of label and
// jump positions in the logic file and the jump target fix-up of both
// generations.
// Layer: library (logic_compiler).
#include <new>

#include "base/ebin_compilehelper.h"
#include "base/ebin_compilehelper_faults.h"
#include "base/ebin_ids.h"
#include "base/ebin_jumptarget.h"
#include "lumo/gfile.h"

namespace {

using namespace logic_compiler::compile_helper;

// A recorded jump's 16-bit target field follows its code byte.
constexpr DWORD kTargetFieldOffset = 1;
// A jump whose label lies beyond what its 16-bit target field reaches: the
// block is too large for its jumps, which is the user's block, not a fault
// of this library.
using logic_compiler::ebin_ids::kErrJumpOutOfReach;

}  // namespace

int EBin_Compile_Helper::SaveLabelPositionInPdt(WORD label, DWORD position) {
  try {
    if (m_labelPositions.size() <= label) m_labelPositions.resize(std::size_t{label} + 1, 0);
    m_labelPositions[label] = position;  // the last recorded position wins
    m_bLabelTableMade = true;
  } catch (const std::bad_alloc&) {
    logic_compiler::ReportOutOfMemory(m_pReporter.get());
    return 0;
  }
  return 1;
}

int EBin_Compile_Helper::SaveJumpPositionInPdt(WORD label, DWORD position) {
  try {
    // Grow both first so that the two tables keep the same length; by
    // doubling, as push_back would: room for one more each time copies the
    // whole table on every jump.
    if (m_jumpPositions.size() == m_jumpPositions.capacity() ||
        m_jumpLabels.size() == m_jumpLabels.capacity()) {
      const std::size_t room = 2 * m_jumpPositions.size() + 16;
      m_jumpPositions.reserve(room);
      m_jumpLabels.reserve(room);
    }
    m_jumpPositions.push_back(position);
    m_jumpLabels.push_back(label);
    m_bJumpTablesMade = true;
  } catch (const std::bad_alloc&) {
    logic_compiler::ReportOutOfMemory(m_pReporter.get());
    return 0;
  }
  return 1;
}

int EBin_Compile_Helper::DoJumpLabelFixupInPdt(GFileReaderWriter* file) {
  if (!IsJumpFixupRequired()) return 1;  // labels alone need nothing
  if (!m_pReporter) return Fail(m_pReporter.get(), kNotInitialized);
  if (!m_bLabelTableMade) return Fail(m_pReporter.get(), kNoLabelTable);
  return WeAreWorkingWithKVTC3() ? DoKvtc3JumpLabelFixupInPdt(file)
                                 : DoKvtc2JumpLabelFixupInPdt(file);
}

namespace {

// One generation's pass over the recorded jumps. Jumps fixed before a failing
// one keep their new values.
// outOfReach receives the index of a jump whose label lies beyond its
// field's reach, before its error is reported.
int FixupJumps(EBin_ErrorReporter* reporter, GFileReaderWriter* file, bool gen3,
               const std::vector<DWORD>& labelPositions, const std::vector<DWORD>& jumpPositions,
               const std::vector<WORD>& jumpLabels, long& outOfReach) {
  for (std::size_t i = 0; i < jumpPositions.size() && i < jumpLabels.size(); ++i) {
    const DWORD jump = jumpPositions[i];
    if (jump == 0) continue;
    const WORD number = jumpLabels[i];
    const DWORD label = number < labelPositions.size() ? labelPositions[number] : 0;
    if (label == 0) return Fail(reporter, kLabelNotPlaced);
    const auto field = logic_compiler::JumpTargetField(gen3, jump, label);
    if (!field) {  // the target does not fit the 16-bit field
      outOfReach = static_cast<long>(i);
      reporter->ReportError(kErrJumpOutOfReach);
      return 0;
    }
    if (!file->SetFilePosition(jump + kTargetFieldOffset) ||
        !file->WriteTwoByteWordByteSwapped(*field))
      return Fail(reporter, kJumpTargetNotWritten);
  }
  return 1;
}

}  // namespace

int EBin_Compile_Helper::DoKvtc2JumpLabelFixupInPdt(GFileReaderWriter* file) {
  if (!file) return Fail(m_pReporter.get(), kNoArgument);
  if (!m_bJumpTablesMade || !m_bLabelTableMade) return Fail(m_pReporter.get(), kNoJumpTables);
  return FixupJumps(m_pReporter.get(), file, false, m_labelPositions, m_jumpPositions,
                    m_jumpLabels, m_lJumpOutOfReach);
}

int EBin_Compile_Helper::DoKvtc3JumpLabelFixupInPdt(GFileReaderWriter* file) {
  if (!file) return Fail(m_pReporter.get(), kNoArgument);
  if (!m_bJumpTablesMade || !m_bLabelTableMade) return Fail(m_pReporter.get(), kNoJumpTables);
  return FixupJumps(m_pReporter.get(), file, true, m_labelPositions, m_jumpPositions, m_jumpLabels,
                    m_lJumpOutOfReach);
}
