// logic_compiler (library): EBin_CompileMatrixWalker, the object: its
// construction and destruction, binding the block's matrix, the rung
// start-row table and rung geometry, and the block headers (".blk") of the
// project's other blocks.
#include "matrix/ebin_compilematrixwalker.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <new>

#include "base/ebin_clocktext.h"
#include "data/ladder.h"
#include "data/ladderconverter.h"
#include "lumo/gfile.h"
#include "mfc/afxfile.h"
#include "mfc/afxres.h"
#include "platform/stagedfile.h"
#include "sorn/sorn.h"

using logic_compiler::kVornMatrixWalkerVersion;

namespace {

// The lines the walker's internal-error reports name, one per check that
// failed: fixed numbers of the message the user sees (and that
// GetLastInternalErrorLine gives), not lines of this file.
constexpr int kLineNoBlockOrMatrixGiven = 179;   // Initialize: no block, or a matrix given
constexpr int kLineInstructionsNotCached = 237;  // the helper could not cache the set
constexpr int kLineNoMemoryForMembers = 273;     // memory ran out making the members
constexpr int kLineMemberMissing = 278;          // rung start rows, reporter or helper
constexpr int kLineLogNotNamed = 287;            // the log's name could not be made
constexpr int kLineLogNotOpened = 294;           // the log could not be opened
// A matrix in which no row begins a rung is refused here (the rung
// queries could answer nothing for it).
constexpr logic_compiler::Fault kNoRungs{"no row of the matrix begins a rung"};
constexpr int kLineMatrixCountZero = 362;  // GetMatrixSizes: a rung, row or column count of 0

bool FileExists(const char* path) {
  struct stat st{};
  return path && ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

const char* CauseText(int cause) {
  switch (cause) {
    case CFileException::fileNotFound:
      return "it cannot be opened";
    case CFileException::endOfFile:
      return "it is truncated";
    case CFileException::invalidFile:
      return "it is not a block header file or its contents are inconsistent";
    default:
      return "it cannot be read";
  }
}

}  // namespace

EBin_CompileMatrixWalker::EBin_CompileMatrixWalker(tagProxyFillPtrs* fill) : m_pFillPtrs(fill) {
  m_nTimings = SornRegGetDebugInt("VornTransactionTimings", 0);
  if (SornRegGetDebugInt("DecompTextFile", 0)) {
    CString line = "___Created Matrix Walker @ " + logic_compiler::LocalMinutesSeconds() + ".";
    SornConsoleOutputHdg(line, 1, -1);
  }
}

EBin_CompileMatrixWalker::~EBin_CompileMatrixWalker() {
  if (SornRegGetDebugInt("DecompTextFile", 0)) {
    CString line = "___Destroying Matrix Walker @ " + logic_compiler::LocalMinutesSeconds() + ".";
    SornConsoleOutputHdg(line, 1, -1);
  }
  // Freed in this order: the cell proxy goes back to the helper before the
  // helper goes, and the log is closed before its file object goes.
  m_pReporter.reset();
  if (m_pCellProxy && m_pHelper) m_pHelper->DestroyInstructionProxy(m_pCellProxy);
  m_pHelper.reset();
  m_pRungStartRows.reset();
  // The log takes its place only when it was written whole (a run's batch,
  // if one is open, puts it there with the run's other files).
  if (m_pLogFile && m_pLogFile->LastError() && !m_nLogError) m_nLogError = m_pLogFile->LastError();
  if (m_nLogFile && m_pLogFile && !m_pLogFile->CloseFile() && !m_nLogError) m_nLogError = EIO;
  m_pLogFile.reset();
  if (m_pLogStaged && !m_nLogError) m_pLogStaged->Commit();
  m_pLogStaged.reset();
  m_pBlockHeader.reset();
}

int EBin_CompileMatrixWalker::LogWriteError() const {
  if (m_nLogError) return m_nLogError;
  return m_pLogFile ? m_pLogFile->LastError() : 0;
}

int EBin_CompileMatrixWalker::Initialize(EBlockDoc* block, GMatrix*& matrix) {
  if (!block || matrix) return Fail(0, kLineNoBlockOrMatrixGiven);
  if (m_pFillPtrs) m_pFillPtrs->pBlockDoc = block;

  // The matrix, through the host's converter.
  block->CreateMatrixUsingDimensions();
  int converted = 0;
  m_matrixRead = logic_compiler::ReadResult::Read();
  {
    ELadderConverter2Matrix converter(block);
    try {
      converted = converter.DoConversion();
    } catch (...) {
      converted = 0;
    }
    if (!converted) {
      // The reader's own result; a conversion that threw gives no reason.
      m_matrixRead = converter.LastRead();
      if (m_matrixRead.Ok()) m_matrixRead = logic_compiler::ReadResult::Refused(std::string());
    }
  }
  matrix = block->GetMatrix();
  if (!matrix || !converted) return 0;

  m_pMatrix = matrix;
  m_nRows = m_pMatrix->GetRows();
  m_nColumns = m_pMatrix->GetCols();

  try {
    if (!m_pReporter) m_pReporter = std::make_unique<EBin_ErrorReporter>();
    if (!m_pHelper) {
      m_pHelper = std::make_unique<EBin_Compile_Helper>(
          m_pFillPtrs ? m_pFillPtrs->pInstructionSet : nullptr, 0);
      m_pHelper->Initialize(1);
    }
    if (!m_pHelper->CacheInstructions()) return Fail(0, kLineInstructionsNotCached);
    m_pRungStartRows.reset();
    m_pRungStartRows = std::make_unique<CWordArray>();
    m_nLogFile = SornRegGetDebugInt("VornLogFile", 0);
    if (m_nLogFile && !m_pLogFile) m_pLogFile = std::make_unique<GFileReaderWriter>();
  } catch (const std::bad_alloc&) {
    logic_compiler::ReportOutOfMemory(m_pReporter.get());
    m_pRungStartRows.reset();
    m_pLogFile.reset();
    m_pReporter.reset();
    if (m_pCellProxy && m_pHelper) m_pHelper->DestroyInstructionProxy(m_pCellProxy);
    m_pHelper.reset();
    return Fail(0, kLineNoMemoryForMembers);
  }
  if (!m_pRungStartRows || !m_pReporter || !m_pHelper) return Fail(0, kLineMemberMissing);

  if (m_nLogFile) {
    CString name = m_pFillPtrs && m_pFillPtrs->pFolderDoc ? m_pFillPtrs->pFolderDoc->GetBinaryName(block)
                                                          : CString();
    if (!LumoChangeExt(name, "Txc")) return Fail(0, kLineLogNotNamed);
    m_logName = name;
    // Written beside its name and renamed into place (never an earlier log
    // cut); a log the system refuses is named with its reason.
    m_pLogStaged = std::make_unique<platform::StagedFile>(name.GetString());
    if (!m_pLogStaged->Create()) {
      m_nLogError = m_pLogStaged->Error();
    } else if (!m_pLogFile->OpenAndUseExistingFile(m_pLogStaged->TemporaryPath().c_str(),
                                                   GFileHandler::kReadWrite)) {
      m_nLogError = EIO;
    }
    if (m_nLogError) {
      logic_compiler::ReportWriteFailure(m_pReporter.get(), name.GetString(), m_nLogError);
      m_pLogFile.reset();
      m_pLogStaged.reset();
      m_nLastErrorLine = kLineLogNotOpened;
      return 0;
    }
  }

  // Rung start rows; a trailing rung whose first row is empty is dropped
  // unless it is the only one.
  {
    const std::vector<bool>& marks = m_pMatrix->RungStartMarks();
    const int marked = std::min(m_nRows, static_cast<int>(std::min<std::size_t>(marks.size(), GMatrix::kMaxRows + 1)));
    for (int row = 0; row < marked; ++row)
      if (marks[static_cast<std::size_t>(row)]) m_pRungStartRows->Add(static_cast<WORD>(row));
  }
  m_nRungs = m_pRungStartRows->GetSize();
  if (m_nRungs == 0) return Fail(0, kNoRungs);
  const int lastStart = m_pRungStartRows->GetAt(m_nRungs - 1);
  bool empty = true;
  for (int column = 0; column < m_nColumns && empty; ++column)
    if (m_pMatrix->GetAt(lastStart, column)) empty = false;
  if (empty && m_nRungs > 1) {
    m_pRungStartRows->RemoveAt(m_nRungs - 1);
    --m_nRungs;
  }
  m_pRungStartRows->Add(static_cast<WORD>(m_nRows));

  m_pHelper->CreateInstructionProxy(m_pCellProxy);
  if (!m_pCellProxy) return 0;  // the helper has reported it

  if (SornRegGetDebugInt("VornMatrixWalk", 0) && SornRegGetDebugInt("VornLogFile", 0)) ExploreVorn();
  return 1;
}

int EBin_CompileMatrixWalker::GetMatrixSizes(int& rungs, int& rows, int& columns) {
  if (!m_pMatrix) {
    rungs = rows = columns = 0;
    return 1;
  }
  if (m_nRungs == 0 || m_nRows == 0 || m_nColumns == 0) return Fail(0, kLineMatrixCountZero);
  rungs = m_nRungs;
  rows = m_nRows;
  columns = m_nColumns;
  if (m_nLogFile && m_pLogFile) {
    CString text;
    text.Format("\tVorn Matrix Version # = %d", kVornMatrixWalkerVersion);
    m_pLogFile->WriteNewLnZString(text);
  }
  return 1;
}

int EBin_CompileMatrixWalker::GetBeginningRowForRung(int rung) {
  if (!m_pRungStartRows) return Fail(-1, 390);
  if (rung < 0) return Fail(-1, 391);
  if (rung > m_nRungs) return Fail(-1, 392);
  return m_pRungStartRows->GetAt(rung);
}

int EBin_CompileMatrixWalker::GetEndingRowForRung(int rung) {
  if (!m_pRungStartRows) return Fail(-1, 456);
  if (rung < 0) return Fail(-1, 457);
  if (rung >= m_nRungs) return Fail(-1, 458);
  return m_pRungStartRows->GetAt(rung + 1) - 1;
}

int EBin_CompileMatrixWalker::GetNumberOfRowsForRung(int rung) {
  if (!m_pRungStartRows) return Fail(-1, 420);
  if (rung < 0) return Fail(-1, 421);
  if (rung > m_nRungs) return Fail(-1, 422);
  const int first = GetBeginningRowForRung(rung);
  if (first < 0) return Fail(-1, 427);
  const int last = GetEndingRowForRung(rung);
  if (last < 0) return Fail(-1, 428);
  return last - first + 1;
}

void EBin_CompileMatrixWalker::GetBlockHeader(int blockIndex) {
  if (m_nHeaderBlockIndex == blockIndex && m_pBlockHeader) return;
  m_pBlockHeader.reset();
  if (!m_pFillPtrs || !m_pFillPtrs->pBlockIndexer || !m_pFillPtrs->pFolderDoc) return;
  CString name = m_pFillPtrs->pBlockIndexer->GetAtBI(blockIndex);
  if (name.IsEmpty()) return;
  CString path = m_pFillPtrs->pFolderDoc->GetFolderLocation();
  // Either separator ends a folder; ours is '/'.
  if (path.IsEmpty() || (path[path.GetLength() - 1] != '/' && path[path.GetLength() - 1] != '\\')) path += "/";
  path += name;
  path += ".blk";
  // The host may hold the block's header file in place of one in the folder.
  const std::vector<BYTE>* held = m_pFillPtrs->pFolderDoc->GetBlockHeaderFile(name);
  if (!held && !FileExists(path)) return;
  try {
    m_pBlockHeader = std::make_unique<EBlockHeader>();
    ++m_nHeaderReads;
    if (held)
      m_pBlockHeader->ReadFromBytes(held->data(), held->size(), path);
    else
      m_pBlockHeader->Read(path);
    m_nHeaderBlockIndex = blockIndex;
  } catch (CFileException& e) {
    e.m_strFileName = path;
    CString text;
    text.Format("The block header file \"%s\" cannot be read: %s.", static_cast<const char*>(e.m_strFileName),
                CauseText(e.m_cause));
    AfxMessageBox(text, MB_OK);
    m_pBlockHeader.reset();
  } catch (const std::bad_alloc&) {
    logic_compiler::ReportOutOfMemory(m_pReporter.get());
    m_pBlockHeader.reset();
  }
}

int EBin_CompileMatrixWalker::getBlockType(int blockIndex) {
  GetBlockHeader(blockIndex);
  if (!m_pBlockHeader) return 0;
  auto* basic = dynamic_cast<EBasicProp*>(m_pBlockHeader->GetProperties(PROP_BASIC));
  return basic ? basic->GetBlockType() : 0;
}

bool EBin_CompileMatrixWalker::IsBlockScheduled(int blockIndex, short& parameterCount) {
  GetBlockHeader(blockIndex);
  parameterCount = 0;
  if (!m_pBlockHeader) return false;
  if (auto* parms = dynamic_cast<EParmsProp*>(m_pBlockHeader->GetProperties(PROP_PARMS)))
    if (EBlockParmArray* array = parms->GetParmArray())
      parameterCount = static_cast<short>(array->GetSize());
  auto* schedule = dynamic_cast<EScheduleProp*>(m_pBlockHeader->GetProperties(PROP_SCHEDULE));
  if (!schedule) return false;
  return schedule->GetScheduleObj()->IsScheduled() != 0;
}
