// ebin_compilelistwalker.cpp - EBin_CompileListWalker: construction,
// destruction and the road of a block compile, from the host's call to the
// block file and rung map on disk, and the checksums it leaves.
// Layer: library (logic_compiler).
#include "listcompile/ebin_compilelistwalker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

#include "base/ebin_blockfile_damage.h"
#include "base/ebin_blockfile_reader.h"
#include "base/ebin_clocktext.h"
#include "base/ebin_compilehelper.h"
#include "base/ebin_errorreporter.h"
#include "base/ebin_ids.h"
#include "codegen/ebin_compiler.h"
#include "listcompile/ebin_compilelistwalker_faults.h"
#include "lumo/gfile.h"
#include "mfc/afxres.h"
#include "platform/stagedfile.h"
#include "sorn/sorn.h"

using namespace logic_compiler::list_faults;

DWORD EBin_CompileListWalker::m_dwStartOfRecompiledRungInPdt = 0;
DWORD EBin_CompileListWalker::m_dwPdtFirstByteNotToBeOverWritten = 0;

namespace {

using logic_compiler::listwalk::kLogicFileGrowBytes;
using logic_compiler::blockfile::kPlcTypeGeneration2;
using logic_compiler::blockfile::kPlcTypeScheduling;
constexpr const char* kUnit = logic_compiler::kUnitListWalker;
using logic_compiler::ebin_ids::kErrorIlNotSupported;
using logic_compiler::ebin_ids::kErrOutOfMemory;
using logic_compiler::ebin_ids::kErrorException;
using logic_compiler::ebin_ids::kErrorWriteFailed;
// The CPU whose generation-2 coprocessor has no IL support.
constexpr int kRackCodeWithoutIl = 4;
// Block-header byte 62 (after the 24-byte preamble): the highest references
// of the previous compile, 29 words.
constexpr int kHighestRefWordsInFile =
    static_cast<int>(logic_compiler::blockfile::kHeaderHighestRefWords);
constexpr int kHighestRefWordsLoaded = EBin_Compile_Helper::kHighestRefSlots;
// Ids of the end instructions.
using logic_compiler::ebin_ids::kIdEndMain;
using logic_compiler::ebin_ids::kIdEndSubroutine;
constexpr char kRungMapExtension[] = "nob";

}  // namespace

int EBin_CompileListWalker::InternalError(logic_compiler::Fault why, int line) {
  return logic_compiler::InternalError(m_core.pReporter.get(), 0, why, kUnit, line);
}

EBin_CompileListWalker::EBin_CompileListWalker(tagProxyFillPtrs* fill, HCpuDefinition* cpu,
                                               ECompileType compileType, int freshStart)
 {
  m_core.bCompileType2 = compileType == COMPILE_TYPE_IL_AS_LD ? 1 : 0;
  m_core.bCompileType3 = compileType == COMPILE_TYPE_LD_TO_IL ? 1 : 0;
  m_core.bFreshStart = freshStart;
  m_core.pFill = fill;
  m_dwStartOfRecompiledRungInPdt = 0;
  m_dwPdtFirstByteNotToBeOverWritten = 0;
  if (!fill || !fill->pVarDecDoc || !fill->pInstructionSet || !fill->pFolderDoc || !cpu) {
    // No reporter yet: the text goes to a message box.
    logic_compiler::InternalError(nullptr, 0, kNoDocuments, kUnit);
    return;
  }
  m_core.dwPlcType = static_cast<DWORD>(cpu->GetPlcType());
  m_core.pCpu = cpu;
  m_core.pFolder = fill->pFolderDoc;
  m_core.pReporter.reset(new (std::nothrow) EBin_ErrorReporter());
  if (!m_core.pReporter) AfxMessageBox(kErrOutOfMemory, MB_OK);

  _AccumulatorProxy regions{};
  if (fill->pVarDecDoc->GetAccumulatorProxy(regions,
                                            m_core.bCompileType2 ? ACCUM_TYPE_1 : ACCUM_TYPE_0))
    TakeAccumulatorRegions(regions);
}

EBin_CompileListWalker::~EBin_CompileListWalker() {
  // Freed in this order: the encoder uses the helper, and the proxy goes
  // back to the helper before the helper goes.
  m_core.pEncoder.reset();
  DeleteLogicFile();
  m_core.pReporter.reset();
  m_files.pNobWriter.reset();
  m_files.pLogicAccess.reset();
  if (m_core.pHelper && m_core.pProxy) m_core.pHelper->DestroyInstructionProxy(m_core.pProxy);
  m_core.pHelper.reset();
  DropConversionLists();
  if (m_core.pProxy) logic_compiler::InternalError(nullptr, 0, kProxyLeftOpen, kUnit);
}

// Frees the records of a conversion list and the list itself.
void EBin_CompileListWalker::DeleteLd2IlConversionList(std::unique_ptr<CPtrList>& list) {
  CleanUpLd2IlConversionList(list.get());
  list.reset();
}

void EBin_CompileListWalker::DeleteLogicFile() {
  if (!m_files.pLogicFile) return;
  m_files.pLogicFile->Close();
  m_files.pLogicFile.reset();
}

int EBin_CompileListWalker::CloseNobWriter() {
  if (!m_files.pNobWriter) return 1;
  return m_files.pNobWriter->CloseFile() ? 1 : InternalError(kFileFailed);
}

int EBin_CompileListWalker::WriteRungMap() {
  if (!m_files.pNobStaged || !m_files.pNobMemory) return 1;
  const std::vector<BYTE>& bytes = m_files.pNobMemory->Data();
  if (m_files.pNobStaged->Write(bytes.data(), bytes.size())) return 1;
  // Named with its reason (a full disk, a file-size limit), not blamed on
  // the block.
  ReportWriteFailure(m_files.pszNobName, m_files.pNobStaged->Error());
  return 0;
}

int EBin_CompileListWalker::TakeFailureRoad(int /*removeNob*/) {
  DeleteLogicFile();
  if (m_files.pszNobName && m_files.pNobWriter) {
    if (!CloseNobWriter()) return 0;
    // The new rung map never reaches its name. The old one stays: the old
    // block file stays too, and the two still describe each other (removing
    // the map alone would leave a block file whose rungs cannot be
    // recompiled).
    if (m_files.pNobStaged) m_files.pNobStaged->Discard();
  }
  m_files.pNobStaged.reset();
  return 1;
}

void EBin_CompileListWalker::RemoveStaleRungMap() {
  // A compile that writes no rung map must not leave one of an earlier
  // compile beside the new block file: a later single-rung recompile would
  // trust it.
  if (m_files.pImageOnly || m_files.pszNobName || !m_files.pszBinaryName || m_core.iBlockLanguage == BLOCK_EXTERNAL_C)
    return;
  CString stale = m_files.strBinaryName;
  if (!LumoChangeExt(stale, kRungMapExtension)) return;
  // With the run's other files: a later refusal in the run keeps it.
  platform::RemoveWithBatch(stale.GetString());
}

// ---- the compile road ---------------------------------------------------------

int EBin_CompileListWalker::CompileBlock(EBlockDoc* block, const char* /*text*/) {
  if (!block || !m_core.pReporter || !m_core.pFill || m_core.dwPlcType > kMaxPlcType)
    return InternalError(kNotSetUp);
  m_core.pBlock = block;
  m_core.pFill->pBlockDoc = block;
  m_core.iDebug = SornRegGetDebugInt("DecompTextFile", 0);
  // Each room starts the block from its own state.
  ResetAccumulatorLevels();
  ResetConversion();
  ResetIlFlow();
  ResetWalk();
  ResetBlockState();

  try {
    return CompileBlockGuarded();
  } catch (const CException&) {
  } catch (const std::bad_alloc&) {
  }
  // The new files were staged and are dropped with the failure; the block
  // file and rung map of an earlier compile stay, as on every other failure.
  m_core.pReporter->ReportError(kErrorException);
  DeleteLogicFile();
  if (m_files.pNobWriter) m_files.pNobWriter->CloseFile();
  m_files.pNobStaged.reset();
  return 0;
}

void EBin_CompileListWalker::ResetBlockState() {
  m_core.bMainBlock = m_core.bTimedInterrupt = m_core.bIoInterrupt = 0;
  m_core.byCheckSum = 0;
  m_core.wCheckSum = 0;
  m_core.bCheckSumsValid = 0;
  // A failure of this compile never removes the files of an earlier one.
  m_files.pszBinaryName = nullptr;
  m_files.pszNobName = nullptr;
}

int EBin_CompileListWalker::ReadBlockScheduling(EBlockHeader* header) {
  m_core.bMainBlock = m_core.pBlock->IsMainBlock();
  if (m_core.dwPlcType == kPlcTypeScheduling && !m_core.bMainBlock) {
    auto* schedule =
        header ? static_cast<EScheduleProp*>(header->GetProperties(PROP_SCHEDULE)) : nullptr;
    EScheduleObject* object = schedule ? schedule->GetScheduleObj() : nullptr;
    if (!object) return 0;
    m_core.bTimedInterrupt = m_core.bIoInterrupt = object->IsScheduled();
  } else if (m_core.dwPlcType != kPlcTypeScheduling) {
    m_core.bPeriodicSubroutine = m_core.pBlock->ProjectHasPeriodicSubroutine();
  }
  return 1;
}

int EBin_CompileListWalker::CompileBlockGuarded() {
  if (m_core.iDebug) TimeStampBegin();
  auto* content = static_cast<ETarvikListContent*>(m_core.pBlock->GetBlockContent(1));
  if (!content) return InternalError(kBlockProperty);
  m_core.pList = content->GetDataList();
  if (!ReadBlockScheduling(m_core.pBlock->GetHeader())) return InternalError(kBlockProperty);

  DeleteLogicFile();
  if (m_files.pNobWriter && !m_files.pNobWriter->CloseFile()) return InternalError(kFileFailed);

  if (!m_core.pList || !GetBlockLanguage() || !GetPDTFileName(nullptr) || !GetLockStatus() ||
      !GetOutPutCFile() || !GetOtherClassesNeeded()) {
    TakeFailureRoad(1);
    return InternalError(kStepFailed);
  }

  if (m_core.iBlockLanguage == BLOCK_IL && m_core.dwPlcType == kPlcTypeGeneration2 &&
      m_core.pCpu->GetRackCode() == kRackCodeWithoutIl) {
    m_core.pReporter->ReportError(kErrorIlNotSupported);
    if (!TakeFailureRoad(1)) return 0;
    return 0;
  }

  if (!CheckJumpsHaveLabels() || !InitializeHeader() || !CheckAccumulatorRegions() ||
      !PutHintsInForAccumulatorsUsed() ||
      !ConvertItemsInListToProxiesAndPassOn() ||
      !CloseRungRecord() || !AddAppropriateEndInstruction() ||
      !FinalizeHeader() || !WriteRungMap() || !CopyOverMemFile() || !SetInternalCheckSums()) {
    // A rung map the system refused to take (full disk, file-size limit)
    // is named with its reason, not blamed on the block.
    if (m_files.pNobWriter && m_files.pNobWriter->LastError() && m_files.pszNobName)
      ReportWriteFailure(m_files.pszNobName, m_files.pNobWriter->LastError());
    TakeFailureRoad(1);
    return InternalError(kStepFailed);
  }

  DeleteLogicFile();
  RemoveStaleRungMap();
  if (m_files.pszNobName && m_files.pNobWriter && !CloseNobWriter()) {
    m_files.pNobStaged.reset();
    return 0;
  }
  if (m_files.pNobStaged && !m_files.pNobStaged->Commit()) {
    // The block file is in place and its rung map is not: no rung map is
    // left that describes another block file.
    ReportWriteFailure(m_files.pszNobName, m_files.pNobStaged->Error());
    m_files.pNobStaged.reset();
    RemoveQuietly(m_files.pszNobName);
    return 0;
  }
  m_files.pNobStaged.reset();
  if (m_core.iDebug) TimeStampEnd();
  return 1;
}

int EBin_CompileListWalker::CompileBlockImage(EBlockDoc* block, std::vector<BYTE>& image,
                                              std::vector<BYTE>* rungMap) {
  image.clear();
  if (rungMap) rungMap->clear();
  m_files.pImageOnly = &image;
  const int ok = CompileBlock(block, nullptr);
  m_files.pImageOnly = nullptr;
  if (m_files.pNobWriter) m_files.pNobWriter->CloseFile();
  if (ok && rungMap && m_files.pNobMemory) {
    const auto length = static_cast<std::size_t>(m_files.pNobMemory->GetLength());
    const std::vector<BYTE>& bytes = m_files.pNobMemory->Data();
    rungMap->assign(bytes.begin(),
                    bytes.begin() + static_cast<std::ptrdiff_t>(std::min(length, bytes.size())));
  }
  m_files.pNobMemory.reset();
  return ok;
}

// A jump of the block (JMP, JMPN, JMPC, JMPCN) to a label the block does
// not place is the user's mistake: refused at the jump, before any code is
// made (the fix-up at the end could only say that a label was missing).
// So is a label number placed twice: a jump to it has no one target (the
// fix-up would send it to the last one), refused at the second label.
int EBin_CompileListWalker::CheckJumpsHaveLabels() {
  if (!m_core.pList || !m_core.pHelper || !m_core.pFill) return InternalError(kNotSetUp);
  using namespace logic_compiler::ebin_ids;
  constexpr MoxInstrId kLabels[] = {kIdLabel, kIdLabelN},
                       kJumps[] = {kIdJump, kIdJumpN, kIdIlJumpTrue, kIdIlJumpFalse};
  auto numberOf = [this](EInstruction* instruction, const MoxInstrId* ids, std::size_t count,
                         int& number) {
    HInstructionDefinition* def = nullptr;
    const MoxInstrId index = instruction->GetInstructionIndex();
    // A definition is found by its own id: only the ids asked for are looked up.
    if (index < 0 || std::find(ids, ids + count, index) == ids + count) return false;
    if (!m_core.pHelper->GetInstructionDefinitionFromId(index, def) || !def) return false;
    if (std::find(ids, ids + count, def->GetInstID()) == ids + count) return false;
    _OperandProxy operand{};
    _OperandProxy* p = &operand;
    if (!instruction->FillinNthInputOperandProxy(0, m_core.pFill, p) || operand.area != MOX_CONST)
      return false;
    number = static_cast<int>(operand.value & 0xFFFF);
    return true;
  };
  // One walk: the labels placed, and the jumps with their places.
  std::vector<int> labels;
  std::vector<bool> placed(0x10000, false);
  std::vector<std::pair<POSITION, int>> jumps;
  for (POSITION pos = m_core.pList->GetHeadPosition(); pos; pos = EProgramDataList::NextOf(pos)) {
    auto* item = static_cast<ETarvikObject*>(m_core.pList->GetAt(pos));
    if (!item || item->GetClassType() != TARVIK_INSTRUCTION) continue;
    auto* instruction = static_cast<EInstruction*>(item);
    // Most instructions are neither a label nor a jump: told by their id.
    const MoxInstrId id = instruction->GetInstructionIndex();
    if (std::find(std::begin(kLabels), std::end(kLabels), id) == std::end(kLabels) &&
        std::find(std::begin(kJumps), std::end(kJumps), id) == std::end(kJumps))
      continue;
    int number = 0;
    if (numberOf(instruction, kLabels, std::size(kLabels), number)) {
      if (placed[static_cast<std::uint16_t>(number)]) {
        StandAt(pos);  // the second label, for the host's position of the error
        ConcernOperand(0, 0);
        const std::string why =
            "label " + std::to_string(number) +
            " is placed twice in this block, so a jump to it has no one target";
        CString text;
        HInstructionDefinition* def = nullptr;
        const char* mnemonic = m_core.pHelper->GetInstructionDefinitionFromId(id, def) && def
                                   ? def->Mnemonic()
                                   : "LBL";
        SornFormatError(logic_compiler::ebin_ids::kErrNotCompiledForCpu, 0, text, "ss", mnemonic,
                        why.c_str());
        m_core.pReporter->ReportError(logic_compiler::ebin_ids::kErrNotCompiledForCpu,
                                      text.GetString());
        return 0;
      }
      placed[static_cast<std::uint16_t>(number)] = true;
      labels.push_back(number);
    } else if (numberOf(instruction, kJumps, std::size(kJumps), number))
      jumps.emplace_back(pos, number);
  }
  std::sort(labels.begin(), labels.end());
  for (const auto& [pos, number] : jumps) {
    if (std::binary_search(labels.begin(), labels.end(), number)) continue;
    StandAt(pos);  // the jump, for the host's position of the error
    ConcernOperand(0, 0);  // at its label number
    CString text;
    SornFormatError(logic_compiler::ebin_ids::kErrJumpWithoutLabel, 0, text, "ii", number, number);
    m_core.pReporter->ReportError(logic_compiler::ebin_ids::kErrJumpWithoutLabel, text.GetString());
    return 0;
  }
  return 1;
}

void EBin_CompileListWalker::ReportWriteFailure(const char* path, int error) {
  if (!m_core.pReporter) return;
  // One numbered line: the error's text with the file and the system's
  // reason ("Unable to write the block file ./B.pdt: File too large.").
  CString text;
  SornCreateError(kErrorWriteFailed, 0, text);
  std::string line = text.GetString();
  if (!line.empty() && line.back() == '.') line.pop_back();
  line += std::string(" ") + (path ? path : "") + ": " + platform::ErrorText(error) + ".";
  m_core.pReporter->ReportError(kErrorWriteFailed, line.c_str());
}

void EBin_CompileListWalker::RemoveQuietly(const char* path) {
  if (!path || !*path) return;
  try {
    CFile::Remove(path);
  } catch (const CFileException&) {
  }
}

void EBin_CompileListWalker::TimeStampBegin() {
  if (!m_core.pReporter) return;
  CString text = CString("___Started Compile @ ") + logic_compiler::LocalMinutesSeconds() + ".";
  m_core.pReporter->PostMessageA(text.GetString());
}

void EBin_CompileListWalker::TimeStampEnd() {
  if (!m_core.pReporter) return;
  CString text = CString("___Finished Compile @ ") + logic_compiler::LocalMinutesSeconds() + ".";
  m_core.pReporter->PostMessageA(text.GetString());
}

int EBin_CompileListWalker::GetBlockLanguage() {
  m_core.iBlockLanguage = 0;
  EBlockHeader* header = m_core.pBlock ? m_core.pBlock->GetHeader() : nullptr;
  auto* basic = header ? static_cast<EBasicProp*>(header->GetProperties(PROP_BASIC)) : nullptr;
  if (!basic) return InternalError(kBlockProperty);
  switch (basic->GetBlockType()) {
    case BLOCK_LD:
      m_core.iBlockLanguage = m_core.bCompileType3 ? BLOCK_IL : BLOCK_LD;
      break;
    case BLOCK_IL:
      m_core.iBlockLanguage = m_core.bCompileType2 ? BLOCK_LD : BLOCK_IL;
      break;
    case BLOCK_EXTERNAL_C:
      m_core.iBlockLanguage = BLOCK_EXTERNAL_C;
      break;
    default:
      return InternalError(kLanguageNotKnown);
  }
  return 1;
}

int EBin_CompileListWalker::GetPDTFileName(const char* /*text*/) {
  if (!m_core.pFolder) return InternalError(kNotSetUp);
  m_files.pszBinaryName = nullptr;
  m_files.pszNobName = nullptr;
  m_files.strBinaryName = m_core.pFolder->GetBinaryName(m_core.pBlock);
  m_files.strNobName = m_files.strBinaryName;
  m_files.pszBinaryName = m_files.strBinaryName.GetString();
  if (m_core.iBlockLanguage == BLOCK_LD && !m_core.bCompileType2 && !m_core.bCompileType3) {
    if (!LumoChangeExt(m_files.strNobName, kRungMapExtension)) return InternalError(kNoFileName);
    m_files.pszNobName = m_files.strNobName.GetString();
  }
  return 1;
}

int EBin_CompileListWalker::GetLockStatus() {
  if (!m_core.pBlock) return InternalError(kNotSetUp);
  m_core.eLockStatus = BINLOCK_NONE;
  EBlockHeader* header = m_core.pBlock->GetHeader();
  auto* lock = header ? static_cast<ELockProp*>(header->GetProperties(PROP_LOCK)) : nullptr;
  if (lock) m_core.eLockStatus = lock->GetLockStatus();
  return 1;
}

int EBin_CompileListWalker::GetOutPutCFile() {
  if (!m_core.pReporter || !m_files.pszBinaryName) return InternalError(kNotSetUp);
  m_files.pLogicAccess.reset();
  m_files.pNobWriter.reset();
  m_files.pLogicAccess.reset(new (std::nothrow) GFileReaderWriter());
  if (m_files.pszNobName) m_files.pNobWriter.reset(new (std::nothrow) GFileReaderWriter());
  m_files.pLogicFile.reset(new (std::nothrow) CMemFile(kLogicFileGrowBytes));
  if (!m_files.pLogicAccess || (m_files.pszNobName && !m_files.pNobWriter) || !m_files.pLogicFile) {
    m_core.pReporter->ReportError(kErrOutOfMemory);
    m_files.pLogicAccess.reset();
    m_files.pNobWriter.reset();
    DeleteLogicFile();
    return 0;
  }
  // The rung map is made in memory: a record a rung, each of which would
  // otherwise cost the system two calls.
  if (m_files.pNobWriter) {
    m_files.pNobMemory = std::make_unique<CMemFile>(kLogicFileGrowBytes);
    m_files.pNobWriter->SetCurrentFile(m_files.pNobMemory.get());
  }
  // The rung map of an image compile stays there.
  if (!m_files.pNobWriter || m_files.pImageOnly) return m_files.pLogicFile ? 1 : 0;
  // Else it goes to a temporary beside its file (WriteRungMap), which is
  // renamed into place when the compile succeeds.
  m_files.pNobStaged = std::make_unique<platform::StagedFile>(m_files.pszNobName);
  const bool created = m_files.pNobStaged->Create();
  if (!created) ReportWriteFailure(m_files.pszNobName, m_files.pNobStaged->Error());
  if (created) return m_files.pLogicFile ? 1 : 0;
  m_files.pNobWriter->CloseFile();
  m_files.pNobStaged.reset();
  m_files.pLogicAccess.reset();
  DeleteLogicFile();
  m_files.pNobWriter.reset();
  return created ? InternalError(kFileFailed) : 0;
}

int EBin_CompileListWalker::GetOtherClassesNeeded() {
  if (!m_core.pFill || !m_core.pFill->pInstructionSet || (!m_files.pLogicFile && !m_core.bCompileType2))
    return InternalError(kNotSetUp);
  if (m_core.bCompileType3) NewConversionLists();
  // The helper of this walker's CPU, which tells the walker an id its
  // instruction set lacks (NewHelper).
  if (!m_core.pHelper) m_core.pHelper = NewHelper();
  if (!m_core.pEncoder && m_core.pHelper) {
    if (m_core.dwPlcType != kPlcTypeGeneration2)
      m_core.pEncoder.reset(new (std::nothrow) EBin_Compiler(m_core.pHelper.get()));
    else
      m_core.pEncoder.reset(new (std::nothrow) EBin2_Compiler(m_core.pHelper.get()));
  }
  if (!m_core.pHelper || !m_core.pEncoder || (m_core.bCompileType3 && !HasConversionLists())) {
    m_core.pReporter->ReportError(kErrOutOfMemory);
    m_core.pEncoder.reset();
    if (m_core.pHelper && m_core.pProxy) m_core.pHelper->DestroyInstructionProxy(m_core.pProxy);
    m_core.pHelper.reset();
    DropConversionLists();
    return 0;
  }
  if (!m_core.pHelper->HelperIsInitialized(1) && !m_core.pHelper->Initialize(1))
    return InternalError(kHelperRefused);
  // The jump and label positions of an earlier block on this walker belong
  // to that block's file: the fix-up of this block must not see them.
  m_core.pHelper->DiscardFixupTables();
  if (!m_core.pProxy) m_core.pHelper->CreateInstructionProxy(m_core.pProxy);
  if (!m_core.pProxy || m_core.dwPlcType == kNoPlcType ||
      !m_core.pEncoder->AttachOutputFile(m_files.pLogicFile.get(), m_core.dwPlcType))
    return InternalError(kNotSetUp);
  for (int i = 0; i < kMaxProxyOperands; ++i) {
    m_core.pSlot[i] = m_core.pProxy->operands[i];
    if (!m_core.pSlot[i]) return InternalError(kNoSlot);
  }
  m_core.pHelper->SetPdtFileTypeMain(m_core.bMainBlock);

  if (!m_core.bFreshStart && !KeepEarlierHighestReferences()) return 0;
  if (!m_core.pHelper->SetBlockLockStatus(m_core.eLockStatus)) return InternalError(kHelperRefused);
  return 1;
}

int EBin_CompileListWalker::KeepEarlierHighestReferences() {
  if (!m_files.pszBinaryName) return InternalError(kNoFileName);
  namespace blockfile = logic_compiler::blockfile;
  const std::string whose = std::string("the earlier block file ") + m_files.pszBinaryName +
                            " (its highest references to be kept)";
  const auto refuse = [&](logic_compiler::ReadResult refused) {
    static_cast<void>(logic_compiler::ReportRead(
        m_core.pReporter.get(), blockfile::NamingTheFile(std::move(refused), whose), nullptr));
    return InternalError(kRefused);
  };
  GFileReaderWriter old;
  DWORD size = 0;
  std::vector<BYTE> bytes;
  bool read = old.OpenAndUseExistingFile(m_files.pszBinaryName, GFileHandler::kRead) &&
              old.GetFileSize(size);
  if (read && size > blockfile::kMaxReadBlockFile) {
    old.CloseFile();
    return refuse(logic_compiler::damage::Damaged(
        logic_compiler::damage::FileSize(size, blockfile::kMaxReadBlockFile)));
  }
  if (read) {
    try {
      bytes.resize(size);
    } catch (const std::bad_alloc&) {
      old.CloseFile();
      m_core.pReporter->ReportError(kErrOutOfMemory);
      return InternalError(kRefused);
    }
    read = size == 0 || old.ReadNumberOfBytes(bytes.data(), size);
  }
  old.CloseFile();
  if (!read) {
    // The user asked to keep the references of a block file that is not
    // there (or cannot be read).
    CString text;
    SornFormatError(logic_compiler::ebin_ids::kErrNoEarlierBlockFile, 0, text, "s",
                    m_files.pszBinaryName);
    m_core.pReporter->ReportError(logic_compiler::ebin_ids::kErrNoEarlierBlockFile,
                                  text.GetString());
    return InternalError(kRefused);
  }
  // Read whole as the decompiler reads it: a block file of this CPU with
  // its headers, checksum pair and highest references as a compile writes
  // them (each inside its memory area). Any other file, or a damaged one,
  // is refused: its words would claim memory no compile for this CPU
  // claims.
  blockfile::BlockFileFacts facts;
  if (logic_compiler::ReadResult refused = blockfile::ReadBlockFile(bytes, m_core.pCpu, facts);
      !refused.Ok())
    return refuse(std::move(refused));
  WORD words[kHighestRefWordsLoaded] = {};
  const std::size_t at = facts.headerAt + blockfile::kHdrHighestRefs;
  for (int i = 0; i < kHighestRefWordsInFile; ++i)
    words[i] = static_cast<WORD>(bytes[at + 2 * i] | (bytes[at + 2 * i + 1] << 8));
  if (!m_core.pHelper->SetHighestReferenceUsedArray(words)) return InternalError(kHelperRefused);
  return 1;
}

int EBin_CompileListWalker::InitializeHeader() {
  if (!m_core.pEncoder || m_core.dwPlcType == kNoPlcType || !m_core.pBlock || !m_core.pHelper || m_core.iBlockLanguage == 0)
    return InternalError(kNotSetUp);
  BINLOCKSTATE status = m_core.pHelper->GetBlockLockStatus();
  EBlockHeader* header = m_core.pBlock->GetHeader();
  if (!header) return InternalError(kBlockProperty);
  auto* lock = static_cast<ELockProp*>(header->GetProperties(PROP_LOCK));
  if (lock) {
    BlockLockInfo info{};
    if (!lock->GetBlockLockInfo(&info)) return InternalError(kBlockProperty);
    status = static_cast<BINLOCKSTATE>(info.status);
    if (!m_core.pHelper->SetPassWordBytes(info.password) ||
        !m_core.pHelper->SetPassWordEncryptedByte(info.encryptedByte) ||
        !m_core.pHelper->SetPassWordTimeStampWord(info.timeStamp))
      return InternalError(kHelperRefused);
  } else if (m_core.iBlockLanguage != BLOCK_EXTERNAL_C) {
    return InternalError(kBlockProperty);
  }
  // The block's language is written as the document names it.
  static_assert(BLOCK_LD == logic_compiler::blockfile::kLanguageLD &&
                BLOCK_IL == logic_compiler::blockfile::kLanguageIL &&
                BLOCK_EXTERNAL_C == logic_compiler::blockfile::kLanguageExternalC);
  if (!m_core.pEncoder->WriteBlockHeader(m_core.dwPlcType, static_cast<std::uint32_t>(m_core.iBlockLanguage),
                                    static_cast<std::uint8_t>(status)))
    return InternalError(kEncoderFailed);
  if (m_core.iBlockLanguage == BLOCK_LD && !m_core.bCompileType2 &&
      !m_core.pEncoder->WriteNobHeader(m_files.pNobWriter.get()))
    return InternalError(kEncoderFailed);
  return 1;
}

int EBin_CompileListWalker::AddAppropriateEndInstruction() {
  if (!m_core.pProxy || !m_core.pCpu || !m_core.pEncoder) return InternalError(kNotSetUp);
  if (m_core.iBlockLanguage == BLOCK_EXTERNAL_C) return 1;
  const MoxInstrId end = m_core.bMainBlock ? kIdEndMain : kIdEndSubroutine;
  if (LabelBeforeEnd()) {
    WORD label = 0;
    if (!GetUniqueLabelNumber(label) ||
        !m_core.pEncoder->EmitHintWithWordValue(kHintConversionLabel, label, HintEnable()) ||
        !CreateConversionLabelBeforeRungMarker(label))
      return InternalError(kStepFailed);
  }
  if (!m_core.pHelper->SetThisInstructionProxyForThisId(end, m_core.pProxy) ||
      !CreateProxyForInstructionWithNoOperands())
    return InternalError(kStepFailed);
  return 1;
}

int EBin_CompileListWalker::FinalizeHeader() {
  if (!m_core.pEncoder) return InternalError(kNotSetUp);
  if (m_core.iBlockLanguage == BLOCK_LD && !m_core.bCompileType2 &&
      !m_core.pEncoder->FinalizeNobFile(m_files.pNobWriter.get(), RungCount()))
    return InternalError(kEncoderFailed);
  if (m_core.bPeriodicSubroutine && !m_core.pHelper->SetMainForPeriodicSubroutine())
    return InternalError(kHelperRefused);
  if (m_core.bIoInterrupt && m_core.dwPlcType == kPlcTypeScheduling &&
      !m_core.pHelper->SetFunctionGroupsToIncludeSarnIOInterupt())
    return InternalError(kHelperRefused);
  if (m_core.bTimedInterrupt && m_core.dwPlcType == kPlcTypeScheduling &&
      !m_core.pHelper->SetFunctionGroupsToIncludeSarnTimedInterupt())
    return InternalError(kHelperRefused);
  if (!m_core.pEncoder->FinalizeBlockHeader(m_core.pCpu->GetMaxPdtFileSize()))
    return InternalError(kEncoderFailed);
  return 1;
}

int EBin_CompileListWalker::CopyOverMemFile() {
  if (!m_files.pLogicFile || !m_files.pszBinaryName) return InternalError(kNotSetUp);
  const auto length = static_cast<DWORD>(m_files.pLogicFile->GetLength());
  const BYTE* buffer = m_files.pLogicFile->Data().data();  // written from where it was made
  if (m_files.pImageOnly) {
    m_files.pImageOnly->assign(buffer, buffer + length);
    m_files.pLogicFile->Close();
    return 1;
  }
  // Written beside the block file and renamed into place, so that a failed
  // or short write never leaves a truncated block file behind.
  platform::StagedFile out(m_files.pszBinaryName);
  const bool ok = out.Create() && out.Write(buffer, length) && out.Commit();
  m_files.pLogicFile->Close();
  if (!ok) {
    ReportWriteFailure(m_files.pszBinaryName, out.Error());
    return 0;
  }
  return 1;
}

int EBin_CompileListWalker::SetInternalCheckSums() {
  if (!m_core.pHelper || !m_core.pHelper->GetCheckSums(m_core.byCheckSum, m_core.wCheckSum))
    return InternalError(kHelperRefused);
  m_core.bCheckSumsValid = 1;
  return 1;
}

int EBin_CompileListWalker::GetCheckSums(BYTE& checksumByte, WORD& checksumWord) {
  if (!m_core.bCheckSumsValid) return InternalError(kChecksumsNotMade);
  checksumByte = m_core.byCheckSum;
  checksumWord = m_core.wCheckSum;
  return 1;
}

std::unique_ptr<EBin_Compile_Helper> EBin_CompileListWalker::NewHelper() {
  std::unique_ptr<EBin_Compile_Helper> helper(new (std::nothrow) EBin_Compile_Helper(
      m_core.pFill->pInstructionSet, m_core.dwPlcType != kPlcTypeGeneration2 ? 1 : 0));
  if (helper) {
    helper->SetMissingDefinitionHandler([this](MoxInstrId id) { RefuseMissingDefinition(id); });
    helper->SetOperandRefusalHandler(
        [this](const _OperandProxy& refused) { LocateRefusedOperand(refused); });
  }
  return helper;
}

// ---- the rung-map records the walk writes -------------------------------------------

bool EBin_CompileListWalker::RungMapOpen() const {
  return m_files.pLogicAccess && m_files.pNobWriter;
}

bool EBin_CompileListWalker::CodePosition(DWORD& position) {
  return m_files.pLogicAccess &&
         m_files.pLogicAccess->GetFilePosition(m_files.pLogicFile.get(), position);
}

bool EBin_CompileListWalker::WriteRungRecord(const BYTE* record, DWORD count) {
  return m_files.pNobWriter && m_files.pNobWriter->WriteByteBuffer(record, count);
}
