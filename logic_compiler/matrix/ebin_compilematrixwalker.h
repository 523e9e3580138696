// logic_compiler (library): EBin_CompileMatrixWalker, through which the
// newer-family ladder compiler sees one LD block: it builds and binds the
// block's ladder matrix (GMatrix), finds the rungs, answers rung geometry
// and the block headers (".blk") of other blocks, turns cells into
// instruction proxies and declared elements into operand proxies, computes
// the connection words of wires and boxes, traces power flow through a rung
// and types its junctions, and keeps the debug log.
// Layer: library (logic_compiler), matrix/: uses base/ only.
//
// Sources: ebin_compilematrixwalker.cpp (object, geometry, block headers),
// ebin_compilematrixwalker_proxy.cpp (element to instruction proxy),
// ebin_compilematrixwalker_wires.cpp (wires and connection words),
// ebin_compilematrixwalker_trace.cpp (rung trace, branch typing, debug log).
#pragma once

#include <memory>
#include <vector>

#include "base/ebin_compilehelper.h"
#include "base/ebin_errorreporter.h"
#include "base/ebin_export.h"
#include "base/ebin_proxy.h"
#include "base/ebin_readresult.h"
#include "data/blockdoc.h"
#include "data/gmatrix.h"
#include "mfc/afx.h"
#include "sorn/instructionset.h"
#include "sorn/sorn_types.h"

class ELadderElement;
class ELadderElementConnectable;
class ELadderElementDeclared;
class ELadderConstant;
class EVesk_Compiler;
class GFileReaderWriter;
struct EBin_CompileMatrixWalkerTestAccess;

namespace platform {
class StagedFile;
}

namespace logic_compiler {

// Source name of the walker's internal errors.
inline constexpr const char* kUnitMatrixWalker = "ebin_compilematrixwalker";
// The version written to the walker's log by GetMatrixSizes.
inline constexpr int kVornMatrixWalkerVersion = 2001;

// Trace directions (the way the cursor moved into a cell) and side masks
// (the same bits name the sides of a cell).
enum TraceDirection : int {
  kDirNone = 0,
  kDirRight = 1,  // to column + 1; side: right
  kDirUp = 2,     // to row - 1; side: top
  kDirDown = 4,   // to row + 1; side: bottom
  kDirLeft = 8,   // to column - 1; side: left
};

// Results of GetBranchType.
enum BranchType : int {
  kBranchDangling = 0,
  kBranchNone = 1,
  kBranchBranch = 2,
  kBranchShort = 3,
};

// Parameter-type code of a ".blk" parameter to the data type of an operand
// (EDataType); codes outside the table answer DT_UNRESOLVED.
inline constexpr int kParmTypeTable[] = {DT_NO_FLOW, DT_BOOL,  DT_WORD,      DT_WORD,  DT_BYTE,
                                         DT_DINT,    DT_DWORD, DT_INT,       DT_REAL,  DT_UINT,
                                         DT_STRUCTURE, DT_LREAL, DT_ENUMERATION, DT_NO_FLOW};
inline constexpr int kParmTypeCount = static_cast<int>(sizeof kParmTypeTable / sizeof kParmTypeTable[0]);
static_assert(kParmTypeCount == 14, "parameter type codes 0 to 13");

}  // namespace logic_compiler

// A point of the pending list of GetBranchType: (column, row).
struct WalkerPoint {
  int x = 0;  // column
  int y = 0;  // matrix row
};

class EBIN_EXPORT EBin_CompileMatrixWalker : public CObject {
  friend struct EBin_CompileMatrixWalkerTestAccess;

 public:
  explicit EBin_CompileMatrixWalker(tagProxyFillPtrs* fill);
  ~EBin_CompileMatrixWalker() override;
  EBin_CompileMatrixWalker(const EBin_CompileMatrixWalker&) = delete;
  EBin_CompileMatrixWalker& operator=(const EBin_CompileMatrixWalker&) = delete;

  // ---- object and rung geometry -------------------------------------------
  // The caller passes a null matrix; on return it holds the block's matrix
  // whenever one was produced (also when the call fails later).
  int Initialize(EBlockDoc* block, GMatrix*& matrix);
  // How the last Initialize read the block's ladder text into the matrix:
  // read, or refused with the reader's reason ("line N, column C: what",
  // data/matrixtext.h; the converter's own reason when it read no text).
  // An Initialize that fails after a read (no rung, a fault of the
  // library) leaves it read.
  const logic_compiler::ReadResult& MatrixRead() const { return m_matrixRead; }
  GMatrix* GetMatrix() const { return m_pMatrix; }
  int GetMatrixSizes(int& rungs, int& rows, int& columns);
  // The matrix's rows and columns, inline (0 before Initialize).
  int RowCount() const { return m_nRows; }
  int ColumnCount() const { return m_nColumns; }
  int GetBeginningRowForRung(int rung);
  int GetEndingRowForRung(int rung);
  int GetNumberOfRowsForRung(int rung);
  int getBlockType(int blockIndex);
  bool IsBlockScheduled(int blockIndex, short& parameterCount);

  // ---- element to proxy ---------------------------------------------------
  // Row is relative to the rung; proxy points at the walker's cell proxy
  // on return (owned by the walker, overwritten by the next call).
  int GetInstructionProxyForElement(int rung, int row, int column, _InstructionProxy*& proxy);
  int GetOperandProxyForOperand(ELadderElementDeclared* element, _OperandProxy*& operand);
  // Every out argument may be null. The texts come back as strings (the
  // files they are read from are not ours to trust with a buffer size).
  EDataType ResolveSubrParamDataType(int blockIndex, const char* parameterName, CString* nameOut = nullptr,
                                     int* lengthOut = nullptr, CString* typeNameOut = nullptr,
                                     unsigned char* modeOut = nullptr, CString* guidOut = nullptr);

  // ---- rung trace and branch typing ---------------------------------------
  bool InitTraceForRung(int rung, int& row, int& column);
  // InitTraceForRung and the rung's last row (GetEndingRowForRung) at once,
  // inline (ebin_compilematrixwalker_inline.h) for a rung of the table.
  bool StartRung(int rung, int& row, int& column, int& lastRow);
  bool FindLeftRailConnection(int& row, int& column);
  ELadderElement* TraceToNextElement(int& row, int& column, int& direction);
  // TraceToNextElement, its common step (the cursor on an element) inline
  // (ebin_compilematrixwalker_inline.h, as the next member).
  ELadderElement* NextElement(int& row, int& column, int& direction);
  int CountConnections(ELadderElementConnectable* element, int direction, int& sides);
  // CountConnections of any element, inline: the connected sides other than
  // the one the walk came in by (direction), as trace directions, and their
  // count.
  static int ConnectionsOf(const ELadderElementConnectable* element, int direction, int& sides);
  bool HaveWeBeenDownThisPath(int direction, int row, int column);
  int GetBranchType(int row, int column, int& direction, int& closeRow, int& closeColumn, int& sides,
                    std::vector<WalkerPoint>& pending);
  bool IsBranchEndAlsoBranchOrShort(int& row, int column, bool* alsoBranch, bool* isShort);

  // ---- internal errors ----------------------------------------------------
  // The line of the last internal-error report (0 = none yet).
  int GetLastInternalErrorLine() const { return m_nLastErrorLine; }
  // The system's error number of the debug log (VornLogFile) the system
  // refused to take, 0 when none: reported once (13900 with the reason),
  // and every later cell's log entry is left out.
  int LogWriteError() const;
  // The log's name (VornLogFile), empty when none is written.
  const CString& LogName() const { return m_logName; }

 private:
  // ---- object (ebin_compilematrixwalker.cpp) ------------------------------
  void GetBlockHeader(int blockIndex);
  // The internal-error report for line (the walker's table fixes most of
  // them); returns failure.
  template <class T>
  T Fail(T failure, int line) {
    m_nLastErrorLine = line;
    logic_compiler::ReportInternalError(m_pReporter.get(), line, logic_compiler::kUnitMatrixWalker);
    return failure;
  }
  // The report for a reason of the walker's own, at the caller's line.
  template <class T>
  T Fail(T failure, logic_compiler::Fault why, int line = __builtin_LINE()) {
    m_nLastErrorLine = line;
    logic_compiler::ReportInternalError(m_pReporter.get(), line, logic_compiler::kUnitMatrixWalker,
                                        why.text);
    return failure;
  }
  // The element at (matrix row, column); null when empty or outside.
  ELadderElement* CellAt(int row, int column) const {
    return m_pMatrix ? m_pMatrix->GetAt(row, column) : nullptr;
  }

  // TraceToNextElement's walk along the wires from cell.
  ELadderElement* FollowWires(ELadderElement* cell, int& row, int& column, int& direction);
  // A cell of TraceToNextElement's walk other than a plain wire.
  bool WireStep(ELadderElement* cell, int t, int row, int column, int direction, int& next,
                int& exits);

  // ---- the steps of GetBranchType (ebin_compilematrixwalker_trace.cpp) ----
  struct BranchTrace;
  int BranchExits(ELadderElementConnectable* cell, const BranchTrace& trace, int& mask);
  // The walk's result, or BranchTrace::kGoesOn with next the cell to go on at.
  int BranchSingleExit(BranchTrace& trace, int mask, ELadderElement*& next);
  int BranchJunction(BranchTrace& trace, int mask, ELadderElement*& next);

  // ---- element to proxy (ebin_compilematrixwalker_proxy.cpp) --------------
  int GetInstructionProxyForCoilContact(ELadderElement* element, int row, int column,
                                        _InstructionProxy*& proxy);
  int GetInstructionProxyForFunction(ELadderElement* element, int row, int column,
                                     _InstructionProxy*& proxy);
  int GetInstructionProxyForDataInit(ELadderElement* element, int row, int column,
                                     _InstructionProxy*& proxy);
  int GetInstructionProxyForParamCall(ELadderElement* element, int row, int column,
                                      _InstructionProxy*& proxy);
  int GetInstructionProxyForControl(ELadderElement* element, int row, int column,
                                    _InstructionProxy*& proxy);
  int GetInstructionProxyForSimpleCall(ELadderElement* element, int row, int column,
                                       _InstructionProxy*& proxy);
  int GetInstructionProxyForComment(ELadderElement* element, int row, int column,
                                    _InstructionProxy*& proxy);
  // Jump, label, MCR and end MCR: the control's text looked up with the
  // control-text indexer (mcr selects the MCR table), the left word when
  // left is set.
  int ControlTextOperand(ELadderElement* element, int column, bool mcr, bool left, int leftLine,
                         _InstructionProxy*& proxy);
  int GetNthFunctionInputOperandAtPosition(int row, int column, unsigned long length, int operandIndex,
                                           _InstructionProxy*& proxy);
  int GetNthFunctionOutputOperandAtPosition(int row, int column, unsigned long length, int outputNumber,
                                            int outputCount, int operandIndex, _InstructionProxy*& proxy);
  int SetOperandProxyTypeAndLength(unsigned long length, const HOperandDetails* details, int operandIndex,
                                   _InstructionProxy*& proxy);
  int GetOperandProxyForConstantOperand(const ELadderConstant* constant, _OperandProxy*& operand);
  int GetOperandProxyForOperand(int variableIndex, _OperandProxy* operand);
  int CorrectDoIoOperands(_InstructionProxy*& proxy);
  // Operand record index of the cell proxy: refused (internal error at
  // line) unless 0 <= index < 16.
  _OperandProxy* OperandAt(_InstructionProxy* proxy, int index, int line);

  // ---- wires (ebin_compilematrixwalker_wires.cpp) -------------------------
  int GetInstructionProxyForInstructionConnectionsLeft(ELadderElement* element, int row, int column,
                                                       _InstructionProxy*& proxy);
  int GetInstructionProxyForInstructionConnectionsRight(ELadderElement* element, int row, int column,
                                                        _InstructionProxy*& proxy);
  int GetInstructionProxyForWireInstructionConnections(ELadderElement* element, int row, int column,
                                                       _InstructionProxy*& proxy);
  int GetInstructionProxyForWire(ELadderElement* element, int row, int column, _InstructionProxy*& proxy);
  int GetFunctionSegmentRightWireInstructionConnections(ELadderElement* element, int row, int column,
                                                        _InstructionProxy*& proxy);
  int GetFunctionOutputRightWireInstructionConnections(ELadderElement* element, int row, int column,
                                                       _InstructionProxy*& proxy);
  int HaveAnInputWireOperand(CObject* cell);
  int HaveAnOutputWireOperand(CObject* cell);
  // Left and right words of an instruction cell together (failure at line).
  int FillLeftAndRightWords(ELadderElement* element, int row, int column, _InstructionProxy*& proxy,
                            int line);

  // ---- debug log (ebin_compilematrixwalker_trace.cpp) ---------------------
  int ExploreVorn();
  int MakeLogFileEntry(int rung, int row, int column, _InstructionProxy* proxy);

  // Fields, in the order of the walker's data model.
  tagProxyFillPtrs* m_pFillPtrs = nullptr;
  std::unique_ptr<EBin_ErrorReporter> m_pReporter;
  std::unique_ptr<EBin_Compile_Helper> m_pHelper;
  GMatrix* m_pMatrix = nullptr;
  logic_compiler::ReadResult m_matrixRead;
  std::unique_ptr<CWordArray> m_pRungStartRows;
  std::unique_ptr<GFileReaderWriter> m_pLogFile;
  // The log's temporary: renamed into place when the walker goes after a
  // log written whole.
  std::unique_ptr<platform::StagedFile> m_pLogStaged;
  int m_nLogError = 0;
  CString m_logName;
  _InstructionProxy* m_pCellProxy = nullptr;
  std::unique_ptr<EBlockHeader> m_pBlockHeader;
  int m_nRows = 0;
  int m_nColumns = 0;
  int m_nRungs = 0;
  int m_nLastRailRow = -1;
  int m_nTraceRung = -1;
  int m_nTimings = 0;
  int m_nLogFile = 0;
  int m_bListWires = 1;
  int m_bListKinds = 1;
  int m_nHeaderBlockIndex = -1;
  // Bookkeeping for tests and reports (not part of the data model).
  int m_nHeaderReads = 0;
  int m_nLastErrorLine = 0;
};
