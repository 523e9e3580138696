// logic_compiler (library): EBin_DecompileMatrixInserter: construction,
// Initialize, the rung start rows and the row counter, row counts of rungs,
// wires between placed elements, and the insert log (".Txd").
#include "matrix/ebin_decompilematrixinserter.h"

#include <cerrno>
#include <memory>
#include <new>

#include "base/ebin_ids.h"
#include "data/ladder.h"
#include "data/vardecexpert.h"
#include "lumo/gfile.h"
#include "matrix/ebin_decompilematrixinserter_faults.h"
#include "mfc/afxres.h"
#include "platform/stagedfile.h"
#include "sorn/sorn.h"

using logic_compiler::kMatrixColumns;
using logic_compiler::kMatrixLastColumn;
using logic_compiler::kMaxMatrixRows;
using logic_compiler::kMaxRungs;
using namespace logic_compiler::matrix_inserter;

namespace {

// Pseudo-instructions of the caller's placements.
using logic_compiler::ebin_ids::kIdRightWire;  // wires of an element already placed
using logic_compiler::ebin_ids::kIdRowCount;   // row count of a rung

// Places instruction proxies in a ladder matrix, turning a rung and a row within it into an actual
// matrix row through the table m_pRungStartRows. Initialize has to succeed first: it creates the
// matrix, helper, table and optional log, and hands the matrix to the block.
// SetElementFromInstructionProxy then sets a rung's row count, adds wires to an element already
// placed, or passes a new element on with its actual row. Row counts advance m_nLastRow, from
// which later rungs take their start rows. The wire methods, by rung or by actual row, all end in
// SetWireConnectionAt.
enum Side { kRight, kUp, kDown };

// A missing operand counts as not constant, so the row count check can use this test before it
// dereferences the operand.
bool IsConstant(const _OperandProxy* op) { return op && op->area == MOX_CONST; }

}  // namespace

EBin_DecompileMatrixInserter::EBin_DecompileMatrixInserter(EVarDecDoc* varDecDoc,
                                                           CList<int, int>* indexList,
                                                           HInstructionSet* instructionSet,
                                                           EFolderDoc* folderDoc,
                                                           EBlockIndexer* blockIndexer)
    : m_pInstructionSet(instructionSet),
      m_pVarDecDoc(varDecDoc),
      m_pIndexList(indexList),
      m_pBlockIndexer(blockIndexer),
      m_pFolderDoc(folderDoc),
      m_nDecompTestHarness(SornRegGetDebugInt("DecompTestHarness", 0)) {}

EBin_DecompileMatrixInserter::~EBin_DecompileMatrixInserter() {
  // Freed in this order: the fill proxy goes back to the helper before the
  // helper goes, and the log is closed after the helper and before the rest.
  m_pReporter.reset();
  if (m_pFillProxy && m_pHelper) m_pHelper->DestroyInstructionProxy(m_pFillProxy);
  m_pHelper.reset();
  CloseLog(true);
  m_pVarDecExpert.reset();
  m_pRungStartRows.reset();
  // The matrix belongs to the block once Initialize has handed it over.
  if (m_bMatrixHeldByBlock) (void)m_pMatrix.release();
  m_pMatrix.reset();
}

// The log is written to a temporary beside it and takes its place when the
// inserter ends (inside a caller's StagedBatch, when the caller's run
// succeeds); a released inserter drops it, leaving an earlier log as it was.
void EBin_DecompileMatrixInserter::CloseLog(bool keep) {
  // The writer closes the temporary before Commit puts it in place. Both pointers are null
  // afterwards, so a second call does nothing.
  if (m_pLogWriter) m_pLogWriter->CloseFile();
  m_pLogWriter.reset();
  if (m_pLogStaged && keep) m_pLogStaged->Commit();
  m_pLogStaged.reset();
}

// Leaves the matrix and the rung table alone, because on a log failure the block already holds the
// matrix. The out-of-memory path drops the matrix itself.
void EBin_DecompileMatrixInserter::ReleaseMembers() {
  CloseLog(false);
  m_pReporter.reset();
  if (m_pFillProxy && m_pHelper) m_pHelper->DestroyInstructionProxy(m_pFillProxy);
  m_pHelper.reset();
  m_pVarDecExpert.reset();
}

// Each object is created only when it is absent, so a repeated call keeps the existing matrix,
// table and helper.
int EBin_DecompileMatrixInserter::Initialize(EBlockDoc* block,
                                             EControlTextIndexer* controlTextIndexer) {
  if (!block) return Fail(m_pReporter.get(), kNoBlock);
  m_pBlockDoc = block;
  m_pControlTextIndexer = controlTextIndexer;
  try {
    if (!m_pMatrix) {
      m_pMatrix = std::make_unique<GMatrix>();
      // The matrix starts with a single row; SetNumberOfRowsForRung adds rows as rungs announce
      // their size.
      m_pMatrix->SetPhysicalSize(1, kMatrixColumns, CSize(25, 5));
      m_pMatrix->SetSize(1, kMatrixColumns, CSize(25, 5));
    }
    if (!m_pReporter) m_pReporter = std::make_unique<EBin_ErrorReporter>();
    if (!m_pRungStartRows) m_pRungStartRows = std::make_unique<CUIntArray>();
    if (!m_pHelper) {
      m_pHelper = std::make_unique<EBin_Compile_Helper>(m_pInstructionSet, 0);
      m_nVornLogFile = SornRegGetDebugInt("VornLogFile", 0);
      m_pHelper->CreateInstructionProxy(m_pFillProxy);
      if (!m_pHelper->CacheInstructions()) return Fail(m_pReporter.get(), kInstructionsNotCached);
    }
    if (!m_pVarDecExpert)
      m_pVarDecExpert = std::make_unique<EVarDecDocExpertDecompile>(m_pVarDecDoc, m_pIndexList);
    if (m_nVornLogFile && !m_pLogWriter) m_pLogWriter = std::make_unique<GFileReaderWriter>();
  } catch (const std::bad_alloc&) {
    // This has to come before ReleaseMembers, which destroys the reporter; the Fail below
    // therefore gets a null one.
    logic_compiler::ReportOutOfMemory(m_pReporter.get());
    ReleaseMembers();
    m_pMatrix.reset();
    return Fail(nullptr, kNoMemory);
  }
  // The control text indexer is first tested here, unlike the block, so a null one is refused
  // before the matrix changes hands.
  if (!m_pVarDecExpert || !m_pHelper || !m_pReporter || !m_pMatrix || !m_pFillProxy ||
      !m_pRungStartRows || !m_pControlTextIndexer || !m_pBlockDoc)
    return Fail(m_pReporter.get(), kNotInitialized);
  // From here on the block deletes the matrix, and the flag makes the destructor release it
  // instead of deleting it twice. The log failures below do not take it back.
  m_pBlockDoc->SetMatrix(m_pMatrix.get());
  m_bMatrixHeldByBlock = true;
  if (!m_nVornLogFile) return 1;

  CString name = m_pFolderDoc ? m_pFolderDoc->GetBinaryName(m_pBlockDoc) : CString();
  CString first;
  first.Format("\tVorn Matrix Version # = %d", logic_compiler::kVornMatrixVersion);
  // This runs outside the try block, so the allocation yields null rather than throwing bad_alloc,
  // and the test below catches it.
  if (m_pLogWriter && LumoChangeExt(name, "Txd") && !m_pLogStaged)
    m_pLogStaged.reset(new (std::nothrow) platform::StagedFile(name.GetString()));
  if (!m_pLogWriter || !m_pLogStaged) {
    ReleaseMembers();
    return Fail(nullptr, kNoLog);
  }
  // A log the disk refuses (full, file-size limit) is named with the
  // system's reason.
  int error = 0;
  // The steps stop at the first failure. A writer that fails without giving a reason yields EIO,
  // because an error of 0 would pass for success below.
  if (!m_pLogStaged->Create())
    error = m_pLogStaged->Error();
  else if (!m_pLogWriter->OpenAndUseExistingFile(m_pLogStaged->TemporaryPath().c_str(),
                                                 GFileHandler::kReadWrite) ||
           !m_pLogWriter->WriteNewLnZString(first))
    error = m_pLogWriter->LastError() ? m_pLogWriter->LastError() : EIO;
  if (error != 0) {
    // The failure is reported while the reporter still exists; ReleaseMembers then drops the
    // unfinished log.
    logic_compiler::ReportWriteFailure(m_pReporter.get(), name.GetString(), error);
    ReleaseMembers();
    return 0;
  }
  return 1;
}

// Hands out the same proxy on each call, so filling it again replaces what it held. The inserter
// returns it to the helper at the end, so the caller must not destroy it.
int EBin_DecompileMatrixInserter::GetInstructionProxyForFilling(_InstructionProxy*& proxy) {
  if (!m_pFillProxy) return Fail(m_pReporter.get(), kNoFillProxy);
  proxy = m_pFillProxy;
  return 1;
}

int EBin_DecompileMatrixInserter::WriteLogLine(const char* text) {
  // With logging off this counts as success, so callers can treat 0 as a real write failure.
  if (!m_nVornLogFile || !m_pLogWriter) return 1;
  return m_pLogWriter->WriteNewLnZString(text);
}

// Appends a rung start row to the table and marks it in the matrix.
int EBin_DecompileMatrixInserter::AppendRungStart(int row) {
  // The range is checked before the cast, which would turn a negative row into a huge one. A
  // rung's number is its index in the table, so start rows must be appended in rung order.
  if (row < 0 || row >= kMaxMatrixRows) return Fail(m_pReporter.get(), kCellOutsideMatrix);
  m_pRungStartRows->Add(static_cast<UINT>(row));
  if (m_pMatrix) m_pMatrix->SetRungStart(row);
  return 1;
}

// Looks up the start row and, for a rung not yet in the table, starts it as a side effect.
int EBin_DecompileMatrixInserter::GetStartRowForRung(int rung, int& startRow) {
  // Rungs outside 0..kMaxRungs-1 would index before the table or grow it
  // without bound.
  if (rung < 0 || rung >= kMaxRungs) return Fail(m_pReporter.get(), kRungOutOfRange);
  const int n = m_pRungStartRows->GetSize();
  if (n == 0 && rung == 0) {
    if (!AppendRungStart(0)) return 0;
    startRow = 0;
    return 1;
  }
  if (rung < n) {
    startRow = static_cast<int>(m_pRungStartRows->GetAt(rung));
    return 1;
  }
  // Rungs that were skipped get the same start row as the one asked for, since the counter does
  // not move here. With the table at [0] and m_nLastRow at 0, asking for rung 2 appends 1 twice,
  // giving [0, 1, 1] and start row 1.
  while (m_pRungStartRows->GetSize() <= rung)
    if (!AppendRungStart(m_nLastRow + 1)) return 0;
  startRow = m_nLastRow + 1;
  return 1;
}

int EBin_DecompileMatrixInserter::SetElementFromInstructionProxy(int rung, int row, int column,
                                                                 _InstructionProxy* proxy,
                                                                 void* paramInfo) {
  try {
    // Kept counting from 1, while the rung argument counts from 0.
    m_nCurrentRungNumber = rung + 1;
    if (!m_pRungStartRows) return Fail(m_pReporter.get(), kNotInitialized);
    if (m_nVornLogFile && m_pHelper && m_pLogWriter)
      m_pHelper->DebugRungRowColumnOutput(m_pLogWriter.get(), rung, row, column);
    if (!proxy) return Fail(m_pReporter.get(), kNoProxy);

    // Handled before the start row lookup, because that lookup could start the rung and its row
    // count would then be refused. The rung comes from operand 0, counted from 1, not from the
    // argument: operands 2 and 5 give rung index 1 five rows.
    if (proxy->id == kIdRowCount) {
      const _OperandProxy* count = proxy->operands[0];
      const _OperandProxy* rows = proxy->operands[1];
      if (proxy->operandCount < 2 || !IsConstant(count) || !IsConstant(rows) ||
          count->Reference() <= 0 || rows->Reference() < 0)
        return Fail(m_pReporter.get(), kBadRowCount);
      if (!SetNumberOfRowsForRung(count->Reference() - 1, rows->Reference()))
        return Fail(m_pReporter.get(), kRowsNotSet);
      return 1;
    }

    // Cells outside the matrix's columns or above its largest row.
    if (row < 0 || column < 0 || column > kMatrixLastColumn)
      return Fail(m_pReporter.get(), kCellOutsideMatrix);
    int start = 0;
    // May append to the rung table, so the row and column checks come first and a refused cell
    // starts no rung.
    if (!GetStartRowForRung(rung, start)) return 0;
    // Comparing with the rows that remain avoids adding start and row before the sum is known to
    // fit.
    if (row >= kMaxMatrixRows - start) return Fail(m_pReporter.get(), kCellOutsideMatrix);
    const int actualRow = start + row;

    if (proxy->id == kIdRightWire) {
      // A right wire needs an element already in the cell. SetWireConnectionAt would accept an
      // empty cell silently, so its absence is caught here.
      ELadderElement* cell = m_pMatrix ? m_pMatrix->GetAt(actualRow, column) : nullptr;
      if (!cell || !cell->IsKindOf(RUNTIME_CLASS(ELadderElementConnectable)))
        return Fail(m_pReporter.get(), kNoElementToWire);
      // The sides are set in turn, so a failure leaves the earlier ones wired. The left word is
      // not read.
      if (proxy->connectedRight && !SetWireConnectionRightForElement(rung, row, column))
        return Fail(m_pReporter.get(), kWireNotSet);
      if (proxy->connectedTop && !SetWireConnectionUpForElement(rung, row, column))
        return Fail(m_pReporter.get(), kWireNotSet);
      if (proxy->connectedBottom && !SetWireConnectionDownForElement(rung, row, column))
        return Fail(m_pReporter.get(), kWireNotSet);
      return 1;
    }
    // This overload takes the actual matrix row, not the row within the rung.
    return SetElementFromInstructionProxy(actualRow, column, proxy, paramInfo);
  } catch (...) {
    // No exception leaves this method: the user sees a message and the caller gets 0.
    AfxMessageBox("Exception thrown", MB_OK);
    return 0;
  }
}

// Starts a rung at the current row counter and moves the counter on by its rows. With the counter
// at 3, rung 1 with 2 rows starts at row 3 and leaves the counter at 5.
int EBin_DecompileMatrixInserter::SetNumberOfRowsForRung(int rung, int rows) {
  if (!m_pRungStartRows || !m_pMatrix) return Fail(m_pReporter.get(), kNotInitialized);
  if (m_nVornLogFile) {
    // Logged before the checks, so a refused call shows in the log too.
    CString line;
    line.Format(" Calling SetNumberOfRowsForRung for Rung %d, setting # of Rows = %d ", rung, rows);
    if (!WriteLogLine(line)) return Fail(m_pReporter.get(), kLogNotWritten);
  }
  // A negative rung or row count, or one that takes the counter past the
  // largest matrix, is refused before the counter moves.
  if (rung < 0 || rung >= kMaxRungs || rows < 0 || rows >= kMaxMatrixRows - m_nLastRow)
    return Fail(m_pReporter.get(), kRowCountOutOfRange);
  // The old value is the new rung's start row, so it is kept before the counter moves to the
  // rung's end.
  const int old = m_nLastRow;
  m_nLastRow = old + rows;
  const int n = m_pRungStartRows->GetSize();
  if (n == 0 && rung == 0) return AppendRungStart(0);
  if (rung < n) {
    AfxMessageBox("Can't set number of rows for a rung after rung has been started", MB_OK);
    return Fail(m_pReporter.get(), kRungAlreadyStarted);
  }
  // Catches a last rung that GetStartRowForRung started past the counter. With the counter at 3
  // that rung starts at 4, and appending 3 after it would put the start rows out of order.
  if (n > 0 && static_cast<int>(m_pRungStartRows->GetAt(n - 1)) > old)
    return Fail(m_pReporter.get(), kRungsOutOfOrder);
  if (!AppendRungStart(old)) return 0;
  // The matrix must contain row m_nLastRow itself, hence the extra 1. With 1 row and the counter
  // at 5, 5 rows are inserted and the matrix has 6, rows 0 to 5.
  if (m_nLastRow >= m_pMatrix->GetRows() &&
      !m_pMatrix->InsertRow(m_pMatrix->GetRows(), m_nLastRow - m_pMatrix->GetRows() + 1))
    return Fail(m_pReporter.get(), kRowsNotInserted);
  // The physical size is kept apart from the logical one, as in Initialize, so it is tested and
  // grown separately.
  if (m_nLastRow >= m_pMatrix->GetPhysicalRows() &&
      !m_pMatrix->InsertPhysicalRow(m_pMatrix->GetPhysicalRows(),
                                    m_nLastRow - m_pMatrix->GetPhysicalRows() + 1))
    return Fail(m_pReporter.get(), kRowsNotInserted);
  return 1;
}

// Converts a row within a rung to an actual row. Unlike GetStartRowForRung it never starts a rung,
// so one missing from the table is an error.
int EBin_DecompileMatrixInserter::SetWireConnection(int side, int rung, int row, int column) {
  if (!m_pRungStartRows) return Fail(m_pReporter.get(), kNotInitialized);
  if (m_nVornLogFile && m_pHelper && m_pLogWriter) {
    if (side == kRight)
      m_pHelper->DebugSetWireConnectionRite(m_pLogWriter.get(), rung, row, column);
    else if (side == kUp)
      m_pHelper->DebugSetWireConnectionUp(m_pLogWriter.get(), rung, row, column);
    else
      m_pHelper->DebugSetWireConnectionDown(m_pLogWriter.get(), rung, row, column);
  }
  // A negative rung would index before the table; a rung without start
  // row has nothing placed yet.
  if (rung < 0 || rung >= m_pRungStartRows->GetSize() || row < 0)
    return Fail(m_pReporter.get(), kRungNotStarted);
  const int start = static_cast<int>(m_pRungStartRows->GetAt(rung));
  if (row >= kMaxMatrixRows - start) return Fail(m_pReporter.get(), kCellOutsideMatrix);
  return SetWireConnectionAt(side, start + row, column);
}

int EBin_DecompileMatrixInserter::SetWireConnectionRightForElement(int rung, int row, int column) {
  return SetWireConnection(kRight, rung, row, column);
}

int EBin_DecompileMatrixInserter::SetWireConnectionUpForElement(int rung, int row, int column) {
  return SetWireConnection(kUp, rung, row, column);
}

int EBin_DecompileMatrixInserter::SetWireConnectionDownForElement(int rung, int row, int column) {
  return SetWireConnection(kDown, rung, row, column);
}

// This form and the two below take an actual matrix row and bypass the rung table.
int EBin_DecompileMatrixInserter::SetWireConnectionRight(int actualRow, int column) {
  return SetWireConnectionAt(kRight, actualRow, column);
}

int EBin_DecompileMatrixInserter::SetWireConnectionUp(int actualRow, int column) {
  return SetWireConnectionAt(kUp, actualRow, column);
}

int EBin_DecompileMatrixInserter::SetWireConnectionDown(int actualRow, int column) {
  return SetWireConnectionAt(kDown, actualRow, column);
}

int EBin_DecompileMatrixInserter::SetWireConnectionAt(int side, int actualRow, int column) {
  if (m_nVornLogFile) {
    // Indexed by side, so the names must stay in the order of the Side enumerators.
    static constexpr const char* kNames[] = {"Right", "Up", "Down"};
    CString line;
    line.Format(" Calling SetWireConnection%s for Actual Row %d, Actual Column %d ", kNames[side],
                actualRow, column);
    // A failed log write stops the call before the cell is changed.
    if (!WriteLogLine(line)) return Fail(m_pReporter.get(), kLogNotWritten);
  }
  // Positions outside the matrix are refused; an empty cell inside it is
  // left alone.
  if (!m_pMatrix || !m_pMatrix->Contains(actualRow, column) || column > kMatrixLastColumn)
    return Fail(m_pReporter.get(), kCellOutsideMatrix);
  // The cast gives null for an empty cell and also for an element that is not connectable; both
  // count as success with nothing changed.
  auto* cell = DYNAMIC_DOWNCAST(ELadderElementConnectable, m_pMatrix->GetAt(actualRow, column));
  if (!cell) return 1;
  // The side is both enabled and connected, and only in this cell: wiring the right of column 4
  // does not touch the left side of column 5.
  if (side == kRight) {
    cell->EnableRightConn(1);
    cell->ConnectRight(1);
  } else if (side == kUp) {
    cell->EnableTopConn(1);
    cell->ConnectTop(1);
  } else {
    cell->EnableBottomConn(1);
    cell->ConnectBottom(1);
  }
  return 1;
}
