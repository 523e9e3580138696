// ebin_compilelistwalker.cpp - EBin_CompileListWalker: construction,
// destruction and the road of a block compile, from the host's call to the
// block file and rung map on disk, and the checksums it leaves.
// Layer: library (logic_compiler).
#include "listcompile/ebin_compilelistwalker.h"
#include "base/ebin_ids.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

#include "base/ebin_compilehelper.h"
#include "base/ebin_errorreporter.h"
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

using logic_compiler::listwalk::kBitsPerByte;
using logic_compiler::listwalk::kLogicFileGrowBytes;
using logic_compiler::blockfile::kPlcTypeGeneration2;
using logic_compiler::blockfile::kPlcTypeScheduling;
constexpr const char* kUnit = logic_compiler::kUnitListWalker;
using logic_compiler::ebin_ids::kErrorIlNotSupported;
using logic_compiler::ebin_ids::kErrOutOfMemory;
using logic_compiler::ebin_ids::kErrorException;
using logic_compiler::ebin_ids::kErrBoolRegionStart;
using logic_compiler::ebin_ids::kErrorWriteFailed;
// The CPU whose generation-2 coprocessor has no IL support.
constexpr int kRackCodeWithoutIl = 4;
// Block-header byte 62 (after the 24-byte preamble): the highest references
// of the previous compile, 29 words.
constexpr DWORD kHighestRefFilePosition = 86;
constexpr int kHighestRefWordsInFile =
    static_cast<int>(logic_compiler::blockfile::kHeaderHighestRefWords);
constexpr int kHighestRefWordsLoaded = EBin_Compile_Helper::kHighestRefSlots;
// Ids of the end instructions.
using logic_compiler::ebin_ids::kIdEndMain;
using logic_compiler::ebin_ids::kIdEndSubroutine;
constexpr char kRungMapExtension[] = "nob";

// Removes a file, ignoring a missing one and every file exception.
void RemoveQuietly(const char* path) {
  if (!path || !*path) return;
  try {
    CFile::Remove(path);
  } catch (const CFileException&) {
  }
}

// "mm:ss." of the local time.
CString LocalMinutesSeconds() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16] = {};
  std::strftime(text, sizeof text, "%M:%S.", &local);
  return CString(text);
}

}  // namespace

int EBin_CompileListWalker::InternalError(logic_compiler::Fault why, int line) {
  return logic_compiler::InternalError(m_pReporter.get(), 0, why, kUnit, line);
}

EBin_CompileListWalker::EBin_CompileListWalker(tagProxyFillPtrs* fill, HCpuDefinition* cpu,
                                               ECompileType compileType, int freshStart)
 {
  m_bCompileType2 = compileType == COMPILE_TYPE_IL_AS_LD ? 1 : 0;
  m_bCompileType3 = compileType == COMPILE_TYPE_LD_TO_IL ? 1 : 0;
  m_bFreshStart = freshStart;
  m_pFill = fill;
  m_dwStartOfRecompiledRungInPdt = 0;
  m_dwPdtFirstByteNotToBeOverWritten = 0;
  if (!fill || !fill->pVarDecDoc || !fill->pInstructionSet || !fill->pFolderDoc || !cpu) {
    // No reporter yet: the text goes to a message box.
    logic_compiler::InternalError(nullptr, 0, kNoDocuments, kUnit);
    return;
  }
  m_dwPlcType = static_cast<DWORD>(cpu->GetPlcType());
  m_pCpu = cpu;
  m_pFolder = fill->pFolderDoc;
  m_pReporter.reset(new (std::nothrow) EBin_ErrorReporter());
  if (!m_pReporter) AfxMessageBox(kErrOutOfMemory, MB_OK);

  _AccumulatorProxy regions{};
  if (fill->pVarDecDoc->GetAccumulatorProxy(regions,
                                            m_bCompileType2 ? ACCUM_TYPE_1 : ACCUM_TYPE_0)) {
    m_wBoolMaxNesting = regions.boolMaxNesting;
    m_eBoolArea = regions.boolArea;
    m_wBoolStart = regions.boolStart;
    m_wBoolStartPlusOne = static_cast<WORD>(regions.boolStart + 1);
    m_wIntMaxNesting = regions.intMaxNesting;
    m_eIntArea = regions.intArea;
    m_wIntStart = regions.intStart;
  }
}

EBin_CompileListWalker::~EBin_CompileListWalker() {
  // Freed in this order: the encoder uses the helper, and the proxy goes
  // back to the helper before the helper goes.
  m_pEncoder.reset();
  DeleteLogicFile();
  m_pReporter.reset();
  m_pNobWriter.reset();
  m_pLogicAccess.reset();
  if (m_pHelper && m_pProxy) m_pHelper->DestroyInstructionProxy(m_pProxy);
  m_pHelper.reset();
  DeleteLd2IlConversionList(m_pKnownActions);
  DeleteLd2IlConversionList(m_pUnknownActions);
  if (m_pProxy) logic_compiler::InternalError(nullptr, 0, kProxyLeftOpen, kUnit);
}

// Frees the records of a conversion list and the list itself.
void EBin_CompileListWalker::DeleteLd2IlConversionList(std::unique_ptr<CPtrList>& list) {
  CleanUpLd2IlConversionList(list.get());
  list.reset();
}

void EBin_CompileListWalker::DeleteLogicFile() {
  if (!m_pLogicFile) return;
  m_pLogicFile->Close();
  m_pLogicFile.reset();
}

int EBin_CompileListWalker::CloseNobWriter() {
  if (!m_pNobWriter) return 1;
  return m_pNobWriter->CloseFile() ? 1 : InternalError(kFileFailed);
}

int EBin_CompileListWalker::WriteRungMap() {
  if (!m_pNobStaged || !m_pNobMemory) return 1;
  const std::vector<BYTE>& bytes = m_pNobMemory->Data();
  if (m_pNobStaged->Write(bytes.data(), bytes.size())) return 1;
  // Named with its reason (a full disk, a file-size limit), not blamed on
  // the block.
  ReportWriteFailure(m_pszNobName, m_pNobStaged->Error());
  return 0;
}

int EBin_CompileListWalker::TakeFailureRoad(int /*removeNob*/) {
  DeleteLogicFile();
  if (m_pszNobName && m_pNobWriter) {
    if (!CloseNobWriter()) return 0;
    // The new rung map never reaches its name. The old one stays: the old
    // block file stays too, and the two still describe each other (removing
    // the map alone would leave a block file whose rungs cannot be
    // recompiled).
    if (m_pNobStaged) m_pNobStaged->Discard();
  }
  m_pNobStaged.reset();
  return 1;
}

void EBin_CompileListWalker::RemoveStaleRungMap() {
  // A compile that writes no rung map must not leave one of an earlier
  // compile beside the new block file: a later single-rung recompile would
  // trust it.
  if (m_pImageOnly || m_pszNobName || !m_pszBinaryName || m_iBlockLanguage == BLOCK_EXTERNAL_C)
    return;
  CString stale = m_strBinaryName;
  if (!LumoChangeExt(stale, kRungMapExtension)) return;
  // With the run's other files: a later refusal in the run keeps it.
  platform::RemoveWithBatch(stale.GetString());
}

// ---- the compile road ---------------------------------------------------------

int EBin_CompileListWalker::CompileBlock(EBlockDoc* block, const char* /*text*/) {
  if (!block || !m_pReporter || !m_pFill || m_dwPlcType > kMaxPlcType)
    return InternalError(kNotSetUp);
  m_pBlock = block;
  m_pFill->pBlockDoc = block;
  m_iDebug = SornRegGetDebugInt("DecompTextFile", 0);
  m_sBoolLevel = -1;
  m_sIntLevel = -1;
  m_sTempIndex = -1;
  m_bMainBlock = m_bTimedInterrupt = m_bIoInterrupt = m_bRungRecordOpen = 0;
  m_bConversionJumpPending = m_bEnoReload = m_bEnoReloadBehindStore = m_bLabelBeforeEnd = 0;
  // Labels are numbered per block: a label of an earlier block on this
  // walker means nothing here.
  m_wCurrentConversionLabel = m_wNextConversionLabel = 0xFFFF;
  m_iHighestBlockLabel = -1;
  m_byCheckSum = 0;
  m_wCheckSum = 0;
  m_bCheckSumsValid = 0;
  m_wRungCount = 0;
  m_dwRungStart = 0;
  m_pszBinaryName = nullptr;
  m_pszNobName = nullptr;
  m_posCurrent = m_posNext = nullptr;
  DeleteLd2IlConversionList(m_pKnownActions);
  DeleteLd2IlConversionList(m_pUnknownActions);

  try {
    return CompileBlockGuarded();
  } catch (const CException&) {
  } catch (const std::bad_alloc&) {
  }
  // The new files were staged and are dropped with the failure; the block
  // file and rung map of an earlier compile stay, as on every other failure.
  m_pReporter->ReportError(kErrorException);
  DeleteLogicFile();
  if (m_pNobWriter) m_pNobWriter->CloseFile();
  m_pNobStaged.reset();
  return 0;
}

int EBin_CompileListWalker::CompileBlockGuarded() {
  if (m_iDebug) TimeStampBegin();
  auto* content = static_cast<ETarvikListContent*>(m_pBlock->GetBlockContent(1));
  if (!content) return InternalError(kBlockProperty);
  m_pList = content->GetDataList();
  m_bMainBlock = m_pBlock->IsMainBlock();

  if (m_dwPlcType == kPlcTypeScheduling && !m_bMainBlock) {
    EBlockHeader* header = m_pBlock->GetHeader();
    auto* schedule =
        header ? static_cast<EScheduleProp*>(header->GetProperties(PROP_SCHEDULE)) : nullptr;
    if (!schedule) return InternalError(kBlockProperty);
    EScheduleObject* object = schedule->GetScheduleObj();
    if (!object) return InternalError(kBlockProperty);
    m_bTimedInterrupt = m_bIoInterrupt = object->IsScheduled();
  } else if (m_dwPlcType != kPlcTypeScheduling) {
    m_bPeriodicSubroutine = m_pBlock->ProjectHasPeriodicSubroutine();
  }

  DeleteLogicFile();
  if (m_pNobWriter && !m_pNobWriter->CloseFile()) return InternalError(kFileFailed);

  if (!m_pList || !GetBlockLanguage() || !GetPDTFileName(nullptr) || !GetLockStatus() ||
      !GetOutPutCFile() || !GetOtherClassesNeeded()) {
    TakeFailureRoad(1);
    return InternalError(kStepFailed);
  }

  if (m_iBlockLanguage == BLOCK_IL && m_dwPlcType == kPlcTypeGeneration2 &&
      m_pCpu->GetRackCode() == kRackCodeWithoutIl) {
    m_pReporter->ReportError(kErrorIlNotSupported);
    if (!TakeFailureRoad(1)) return 0;
    return 0;
  }

  if (!CheckJumpsHaveLabels() || !InitializeHeader() || !PutHintsInForAccumulatorsUsed() ||
      !ConvertItemsInListToProxiesAndPassOn() ||
      (m_bRungRecordOpen && !FinishPreviousNobFileRungEntry()) || !AddAppropriateEndInstruction() ||
      !FinalizeHeader() || !WriteRungMap() || !CopyOverMemFile() || !SetInternalCheckSums()) {
    // A rung map the system refused to take (full disk, file-size limit)
    // is named with its reason, not blamed on the block.
    if (m_pNobWriter && m_pNobWriter->LastError() && m_pszNobName)
      ReportWriteFailure(m_pszNobName, m_pNobWriter->LastError());
    TakeFailureRoad(1);
    return InternalError(kStepFailed);
  }

  DeleteLogicFile();
  RemoveStaleRungMap();
  if (m_pszNobName && m_pNobWriter && !CloseNobWriter()) {
    m_pNobStaged.reset();
    return 0;
  }
  if (m_pNobStaged && !m_pNobStaged->Commit()) {
    // The block file is in place and its rung map is not: no rung map is
    // left that describes another block file.
    ReportWriteFailure(m_pszNobName, m_pNobStaged->Error());
    m_pNobStaged.reset();
    RemoveQuietly(m_pszNobName);
    return 0;
  }
  m_pNobStaged.reset();
  if (m_iDebug) TimeStampEnd();
  return 1;
}

int EBin_CompileListWalker::CompileBlockImage(EBlockDoc* block, std::vector<BYTE>& image,
                                              std::vector<BYTE>* rungMap) {
  image.clear();
  if (rungMap) rungMap->clear();
  m_pImageOnly = &image;
  const int ok = CompileBlock(block, nullptr);
  m_pImageOnly = nullptr;
  if (m_pNobWriter) m_pNobWriter->CloseFile();
  if (ok && rungMap && m_pNobMemory) {
    const auto length = static_cast<std::size_t>(m_pNobMemory->GetLength());
    const std::vector<BYTE>& bytes = m_pNobMemory->Data();
    rungMap->assign(bytes.begin(),
                    bytes.begin() + static_cast<std::ptrdiff_t>(std::min(length, bytes.size())));
  }
  m_pNobMemory.reset();
  return ok;
}

// A jump of the block (JMP, JMPN, JMPC, JMPCN) to a label the block does
// not place is the user's mistake: refused at the jump, before any code is
// made (the fix-up at the end could only say that a label was missing).
int EBin_CompileListWalker::CheckJumpsHaveLabels() {
  if (!m_pList || !m_pHelper || !m_pFill) return InternalError(kNotSetUp);
  using namespace logic_compiler::ebin_ids;
  constexpr MoxInstrId kLabels[] = {kIdLabel, kIdLabelN},
                       kJumps[] = {kIdJump, kIdJumpN, kIdIlJumpTrue, kIdIlJumpFalse};
  auto numberOf = [this](EInstruction* instruction, const MoxInstrId* ids, std::size_t count,
                         int& number) {
    HInstructionDefinition* def = nullptr;
    const MoxInstrId index = instruction->GetInstructionIndex();
    // A definition is found by its own id: only the ids asked for are looked up.
    if (index < 0 || std::find(ids, ids + count, index) == ids + count) return false;
    if (!m_pHelper->GetInstructionDefinitionFromId(index, def) || !def) return false;
    if (std::find(ids, ids + count, def->GetInstID()) == ids + count) return false;
    _OperandProxy operand{};
    _OperandProxy* p = &operand;
    if (!instruction->FillinNthInputOperandProxy(0, m_pFill, p) || operand.area != MOX_CONST)
      return false;
    number = static_cast<int>(operand.value & 0xFFFF);
    return true;
  };
  // One walk: the labels placed, and the jumps with their places.
  std::vector<int> labels;
  std::vector<std::pair<POSITION, int>> jumps;
  for (POSITION pos = m_pList->GetHeadPosition(); pos; pos = EProgramDataList::NextOf(pos)) {
    auto* item = static_cast<ETarvikObject*>(m_pList->GetAt(pos));
    if (!item || item->GetClassType() != TARVIK_INSTRUCTION) continue;
    auto* instruction = static_cast<EInstruction*>(item);
    // Most instructions are neither a label nor a jump: told by their id.
    const MoxInstrId id = instruction->GetInstructionIndex();
    if (std::find(std::begin(kLabels), std::end(kLabels), id) == std::end(kLabels) &&
        std::find(std::begin(kJumps), std::end(kJumps), id) == std::end(kJumps))
      continue;
    int number = 0;
    if (numberOf(instruction, kLabels, std::size(kLabels), number))
      labels.push_back(number);
    else if (numberOf(instruction, kJumps, std::size(kJumps), number))
      jumps.emplace_back(pos, number);
  }
  std::sort(labels.begin(), labels.end());
  for (const auto& [pos, number] : jumps) {
    if (std::binary_search(labels.begin(), labels.end(), number)) continue;
    m_posCurrent = pos;  // the jump, for the host's position of the error
    // at its label number
    m_iRefusedOperand = 0;
    m_bRefusedOutput = 0;
    CString text;
    SornFormatError(logic_compiler::ebin_ids::kErrJumpWithoutLabel, 0, text, "ii", number, number);
    m_pReporter->ReportError(logic_compiler::ebin_ids::kErrJumpWithoutLabel, text.GetString());
    return 0;
  }
  return 1;
}

const void* EBin_CompileListWalker::CurrentItem() const {
  return m_pList && m_posCurrent ? m_pList->GetAt(m_posCurrent) : nullptr;
}

void EBin_CompileListWalker::ReportWriteFailure(const char* path, int error) {
  if (!m_pReporter) return;
  // One numbered line: the error's text with the file and the system's
  // reason ("Unable to write the block file ./B.pdt: File too large.").
  CString text;
  SornCreateError(kErrorWriteFailed, 0, text);
  std::string line = text.GetString();
  if (!line.empty() && line.back() == '.') line.pop_back();
  line += std::string(" ") + (path ? path : "") + ": " + platform::ErrorText(error) + ".";
  m_pReporter->ReportError(kErrorWriteFailed, line.c_str());
}

void EBin_CompileListWalker::TimeStampBegin() {
  if (!m_pReporter) return;
  CString text = CString("___Started Compile @ ") + LocalMinutesSeconds();
  m_pReporter->PostMessageA(text.GetString());
}

void EBin_CompileListWalker::TimeStampEnd() {
  if (!m_pReporter) return;
  CString text = CString("___Finished Compile @ ") + LocalMinutesSeconds();
  m_pReporter->PostMessageA(text.GetString());
}

int EBin_CompileListWalker::GetBlockLanguage() {
  m_iBlockLanguage = 0;
  EBlockHeader* header = m_pBlock ? m_pBlock->GetHeader() : nullptr;
  auto* basic = header ? static_cast<EBasicProp*>(header->GetProperties(PROP_BASIC)) : nullptr;
  if (!basic) return InternalError(kBlockProperty);
  switch (basic->GetBlockType()) {
    case BLOCK_LD:
      m_iBlockLanguage = m_bCompileType3 ? BLOCK_IL : BLOCK_LD;
      break;
    case BLOCK_IL:
      m_iBlockLanguage = m_bCompileType2 ? BLOCK_LD : BLOCK_IL;
      break;
    case BLOCK_EXTERNAL_C:
      m_iBlockLanguage = BLOCK_EXTERNAL_C;
      break;
    default:
      return InternalError(kLanguageNotKnown);
  }
  return 1;
}

int EBin_CompileListWalker::GetPDTFileName(const char* /*text*/) {
  if (!m_pFolder) return InternalError(kNotSetUp);
  m_pszBinaryName = nullptr;
  m_pszNobName = nullptr;
  m_strBinaryName = m_pFolder->GetBinaryName(m_pBlock);
  m_strNobName = m_strBinaryName;
  m_pszBinaryName = m_strBinaryName.GetString();
  if (m_iBlockLanguage == BLOCK_LD && !m_bCompileType2 && !m_bCompileType3) {
    if (!LumoChangeExt(m_strNobName, kRungMapExtension)) return InternalError(kNoFileName);
    m_pszNobName = m_strNobName.GetString();
  }
  return 1;
}

int EBin_CompileListWalker::GetLockStatus() {
  if (!m_pBlock) return InternalError(kNotSetUp);
  m_eLockStatus = BINLOCK_NONE;
  EBlockHeader* header = m_pBlock->GetHeader();
  auto* lock = header ? static_cast<ELockProp*>(header->GetProperties(PROP_LOCK)) : nullptr;
  if (lock) m_eLockStatus = lock->GetLockStatus();
  return 1;
}

int EBin_CompileListWalker::GetOutPutCFile() {
  if (!m_pReporter || !m_pszBinaryName) return InternalError(kNotSetUp);
  m_pLogicAccess.reset();
  m_pNobWriter.reset();
  m_pLogicAccess.reset(new (std::nothrow) GFileReaderWriter());
  if (m_pszNobName) m_pNobWriter.reset(new (std::nothrow) GFileReaderWriter());
  m_pLogicFile.reset(new (std::nothrow) CMemFile(kLogicFileGrowBytes));
  if (!m_pLogicAccess || (m_pszNobName && !m_pNobWriter) || !m_pLogicFile) {
    m_pReporter->ReportError(kErrOutOfMemory);
    m_pLogicAccess.reset();
    m_pNobWriter.reset();
    DeleteLogicFile();
    return 0;
  }
  // The rung map is made in memory: a record a rung, each of which would
  // otherwise cost the system two calls.
  if (m_pNobWriter) {
    m_pNobMemory = std::make_unique<CMemFile>(kLogicFileGrowBytes);
    m_pNobWriter->SetCurrentFile(m_pNobMemory.get());
  }
  // The rung map of an image compile stays there.
  if (!m_pNobWriter || m_pImageOnly) return m_pLogicFile ? 1 : 0;
  // Else it goes to a temporary beside its file (WriteRungMap), which is
  // renamed into place when the compile succeeds.
  m_pNobStaged = std::make_unique<platform::StagedFile>(m_pszNobName);
  const bool created = m_pNobStaged->Create();
  if (!created) ReportWriteFailure(m_pszNobName, m_pNobStaged->Error());
  if (created) return m_pLogicFile ? 1 : 0;
  m_pNobWriter->CloseFile();
  m_pNobStaged.reset();
  m_pLogicAccess.reset();
  DeleteLogicFile();
  m_pNobWriter.reset();
  return created ? InternalError(kFileFailed) : 0;
}

int EBin_CompileListWalker::GetOtherClassesNeeded() {
  if (!m_pFill || !m_pFill->pInstructionSet || (!m_pLogicFile && !m_bCompileType2))
    return InternalError(kNotSetUp);
  if (m_bCompileType3 && !m_pKnownActions) {
    m_pKnownActions.reset(new (std::nothrow) CPtrList());
    m_pUnknownActions.reset(new (std::nothrow) CPtrList());
  }
  // The helper of this walker's CPU, which tells the walker an id its
  // instruction set lacks (NewHelper).
  if (!m_pHelper) m_pHelper = NewHelper();
  if (!m_pEncoder && m_pHelper) {
    if (m_dwPlcType != kPlcTypeGeneration2)
      m_pEncoder.reset(new (std::nothrow) EBin_Compiler(m_pHelper.get()));
    else
      m_pEncoder.reset(new (std::nothrow) EBin2_Compiler(m_pHelper.get()));
  }
  if (!m_pHelper || !m_pEncoder || (m_bCompileType3 && (!m_pKnownActions || !m_pUnknownActions))) {
    m_pReporter->ReportError(kErrOutOfMemory);
    m_pEncoder.reset();
    if (m_pHelper && m_pProxy) m_pHelper->DestroyInstructionProxy(m_pProxy);
    m_pHelper.reset();
    DeleteLd2IlConversionList(m_pKnownActions);
    DeleteLd2IlConversionList(m_pUnknownActions);
    return 0;
  }
  if (!m_pHelper->HelperIsInitialized(1) && !m_pHelper->Initialize(1))
    return InternalError(kHelperRefused);
  // The jump and label positions of an earlier block on this walker belong
  // to that block's file: the fix-up of this block must not see them.
  m_pHelper->DiscardFixupTables();
  if (!m_pProxy) m_pHelper->CreateInstructionProxy(m_pProxy);
  if (!m_pProxy || m_dwPlcType == kNoPlcType ||
      !m_pEncoder->AttachOutputFile(m_pLogicFile.get(), m_dwPlcType))
    return InternalError(kNotSetUp);
  for (int i = 0; i < kMaxProxyOperands; ++i) {
    m_pSlot[i] = m_pProxy->operands[i];
    if (!m_pSlot[i]) return InternalError(kNoSlot);
  }
  m_pHelper->SetPdtFileTypeMain(m_bMainBlock);

  if (!m_bFreshStart) {
    if (!m_pszBinaryName) return InternalError(kNoFileName);
    GFileReaderWriter old;
    BYTE raw[2 * kHighestRefWordsInFile] = {};
    if (!old.OpenAndUseExistingFile(m_pszBinaryName, GFileHandler::kReadWrite) ||
        !old.SetFilePosition(kHighestRefFilePosition) || !old.ReadNumberOfBytes(raw, sizeof raw)) {
      old.CloseFile();
      // The user asked to keep the references of a block file that is not
      // there (or too short to hold them).
      CString text;
      SornFormatError(logic_compiler::ebin_ids::kErrNoEarlierBlockFile, 0, text, "s",
                      m_pszBinaryName ? m_pszBinaryName : "");
      m_pReporter->ReportError(logic_compiler::ebin_ids::kErrNoEarlierBlockFile, text.GetString());
      return InternalError(kRefused);
    }
    old.CloseFile();
    WORD words[kHighestRefWordsLoaded] = {};
    for (int i = 0; i < kHighestRefWordsInFile; ++i)
      words[i] = static_cast<WORD>(raw[2 * i] | (raw[2 * i + 1] << 8));
    if (!m_pHelper->SetHighestReferenceUsedArray(words)) return InternalError(kHelperRefused);
  }
  if (!m_pHelper->SetBlockLockStatus(m_eLockStatus)) return InternalError(kHelperRefused);
  return 1;
}

int EBin_CompileListWalker::InitializeHeader() {
  if (!m_pEncoder || m_dwPlcType == kNoPlcType || !m_pBlock || !m_pHelper || m_iBlockLanguage == 0)
    return InternalError(kNotSetUp);
  BINLOCKSTATE status = m_pHelper->GetBlockLockStatus();
  EBlockHeader* header = m_pBlock->GetHeader();
  if (!header) return InternalError(kBlockProperty);
  auto* lock = static_cast<ELockProp*>(header->GetProperties(PROP_LOCK));
  if (lock) {
    BlockLockInfo info{};
    if (!lock->GetBlockLockInfo(&info)) return InternalError(kBlockProperty);
    status = static_cast<BINLOCKSTATE>(info.status);
    if (!m_pHelper->SetPassWordBytes(info.password) ||
        !m_pHelper->SetPassWordEncryptedByte(info.encryptedByte) ||
        !m_pHelper->SetPassWordTimeStampWord(info.timeStamp))
      return InternalError(kHelperRefused);
  } else if (m_iBlockLanguage != BLOCK_EXTERNAL_C) {
    return InternalError(kBlockProperty);
  }
  // The block's language is written as the document names it.
  static_assert(BLOCK_LD == logic_compiler::blockfile::kLanguageLD &&
                BLOCK_IL == logic_compiler::blockfile::kLanguageIL &&
                BLOCK_EXTERNAL_C == logic_compiler::blockfile::kLanguageExternalC);
  if (!m_pEncoder->WriteBlockHeader(m_dwPlcType, static_cast<std::uint32_t>(m_iBlockLanguage),
                                    static_cast<std::uint8_t>(status)))
    return InternalError(kEncoderFailed);
  if (m_iBlockLanguage == BLOCK_LD && !m_bCompileType2 &&
      !m_pEncoder->WriteNobHeader(m_pNobWriter.get()))
    return InternalError(kEncoderFailed);
  return 1;
}

int EBin_CompileListWalker::PutHintsInForAccumulatorsUsed() {
  if (!m_pEncoder) return InternalError(kNotSetUp);
  if (m_iBlockLanguage != BLOCK_IL || m_bCompileType2 || !m_eBoolArea || !m_eIntArea ||
      !m_wBoolStart || !m_wIntStart)
    return 1;
  // The hint carries the boolean region's start as the address of the word
  // that holds it, which names only the first bit of a byte: a start
  // elsewhere would come back from the block file as another bit, and the
  // ENO and accumulator bits with it.
  if (EBin_Compile_Helper::IsThisMemoryAreaBitAddressable(m_eBoolArea) &&
      (m_wBoolStart - 1) % kBitsPerByte != 0) {
    if (!m_pReporter) return InternalError(kNotSetUp);
    m_pReporter->ReportError(kErrBoolRegionStart);
    return 0;
  }
  _OperandProxy boolRegion{};
  boolRegion.area = m_eBoolArea;
  boolRegion.kind = PROXY_OP_WORD;
  boolRegion.size = 1;
  boolRegion.value = m_wBoolStart;
  _OperandProxy intRegion{};
  intRegion.area = m_eIntArea;
  intRegion.kind = PROXY_OP_WORD;
  intRegion.size = 2;
  intRegion.value = m_wIntStart;
  if (!m_pEncoder->EmitHintRecord(kHintBoolAccumulatorStart, &boolRegion, 1) ||
      !m_pEncoder->EmitHintWithWordValue(kHintAccumulatorMaxNesting, m_wBoolMaxNesting, 1) ||
      !m_pEncoder->EmitHintRecord(kHintIntAccumulatorStart, &intRegion, 1) ||
      !m_pEncoder->EmitHintWithWordValue(kHintAccumulatorMaxNesting, m_wIntMaxNesting, 1))
    return InternalError(kEncoderFailed);
  return 1;
}

int EBin_CompileListWalker::AddAppropriateEndInstruction() {
  if (!m_pProxy || !m_pCpu || !m_pEncoder) return InternalError(kNotSetUp);
  if (m_iBlockLanguage == BLOCK_EXTERNAL_C) return 1;
  const MoxInstrId end = m_bMainBlock ? kIdEndMain : kIdEndSubroutine;
  if (m_bLabelBeforeEnd) {
    WORD label = 0;
    if (!GetUniqueLabelNumber(label) ||
        !m_pEncoder->EmitHintWithWordValue(kHintConversionLabel, label, HintEnable()) ||
        !CreateConversionLabelBeforeRungMarker(label))
      return InternalError(kStepFailed);
  }
  if (!m_pHelper->SetThisInstructionProxyForThisId(end, m_pProxy) ||
      !CreateProxyForInstructionWithNoOperands())
    return InternalError(kStepFailed);
  return 1;
}

int EBin_CompileListWalker::FinalizeHeader() {
  if (!m_pEncoder) return InternalError(kNotSetUp);
  if (m_iBlockLanguage == BLOCK_LD && !m_bCompileType2 &&
      !m_pEncoder->FinalizeNobFile(m_pNobWriter.get(), m_wRungCount))
    return InternalError(kEncoderFailed);
  if (m_bPeriodicSubroutine && !m_pHelper->SetMainForPeriodicSubroutine())
    return InternalError(kHelperRefused);
  if (m_bIoInterrupt && m_dwPlcType == kPlcTypeScheduling &&
      !m_pHelper->SetFunctionGroupsToIncludeSarnIOInterupt())
    return InternalError(kHelperRefused);
  if (m_bTimedInterrupt && m_dwPlcType == kPlcTypeScheduling &&
      !m_pHelper->SetFunctionGroupsToIncludeSarnTimedInterupt())
    return InternalError(kHelperRefused);
  if (!m_pEncoder->FinalizeBlockHeader(m_pCpu->GetMaxPdtFileSize()))
    return InternalError(kEncoderFailed);
  return 1;
}

int EBin_CompileListWalker::CopyOverMemFile() {
  if (!m_pLogicFile || !m_pszBinaryName) return InternalError(kNotSetUp);
  const auto length = static_cast<DWORD>(m_pLogicFile->GetLength());
  const BYTE* buffer = m_pLogicFile->Data().data();  // written from where it was made
  if (m_pImageOnly) {
    m_pImageOnly->assign(buffer, buffer + length);
    m_pLogicFile->Close();
    return 1;
  }
  // Written beside the block file and renamed into place, so that a failed
  // or short write never leaves a truncated block file behind.
  platform::StagedFile out(m_pszBinaryName);
  const bool ok = out.Create() && out.Write(buffer, length) && out.Commit();
  m_pLogicFile->Close();
  if (!ok) {
    ReportWriteFailure(m_pszBinaryName, out.Error());
    return 0;
  }
  return 1;
}

int EBin_CompileListWalker::SetInternalCheckSums() {
  if (!m_pHelper || !m_pHelper->GetCheckSums(m_byCheckSum, m_wCheckSum))
    return InternalError(kHelperRefused);
  m_bCheckSumsValid = 1;
  return 1;
}

int EBin_CompileListWalker::GetCheckSums(BYTE& checksumByte, WORD& checksumWord) {
  if (!m_bCheckSumsValid) return InternalError(kChecksumsNotMade);
  checksumByte = m_byCheckSum;
  checksumWord = m_wCheckSum;
  return 1;
}

std::unique_ptr<EBin_Compile_Helper> EBin_CompileListWalker::NewHelper() {
  std::unique_ptr<EBin_Compile_Helper> helper(new (std::nothrow) EBin_Compile_Helper(
      m_pFill->pInstructionSet, m_dwPlcType != kPlcTypeGeneration2 ? 1 : 0));
  if (helper) {
    helper->SetMissingDefinitionHandler([this](MoxInstrId id) { RefuseMissingDefinition(id); });
    helper->SetOperandRefusalHandler(
        [this](const _OperandProxy& refused) { LocateRefusedOperand(refused); });
  }
  return helper;
}
