// logic_compiler (library): EBin_DecompileMatrixInserter, which builds the
// ladder matrix (GMatrix) of a newer-family LD block from instruction
// proxies that its caller places cell by cell (rung, row within the rung,
// column): contacts, coils, wires, control elements, function boxes and
// parameterised calls, with their variables and control texts. Also the
// matrix test harness, which reads the same placements from a text file.
// Layer: library (logic_compiler), matrix/: uses base/ only.
//
// Sources: ebin_decompilematrixinserter.cpp (object, rows and wires),
// ebin_decompilematrixinserter_elements.cpp (ladder elements),
// ebin_decompilematrixinserter_functions.cpp (boxes and calls),
// ebin_decompilematrixinserter_harness.cpp (the text harness).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/ebin_compilehelper.h"
#include "base/ebin_errorreporter.h"
#include "base/ebin_export.h"
#include "base/ebin_proxy.h"
#include "data/blockdoc.h"
#include "data/gmatrix.h"
#include "mfc/afx.h"
#include "mfc/afxdlgs.h"

class EVarDecDocExpertDecompile;
class ELadderElement;
class ELadderElementConnectable;
class GFileReaderWriter;
class HVariableEntry;
struct EBin_DecompileMatrixInserterTestAccess;
namespace platform {
class StagedFile;
}

namespace logic_compiler {

// Source name of the inserter's internal errors.
inline constexpr const char* kUnitMatrixInserter = "ebin_decompilematrixinserter";

// Geometry of the ladder matrix: 21 columns, 0 the left rail, elements in
// columns 1 to 20.
inline constexpr int kMatrixColumns = 21;
inline constexpr int kMatrixLastColumn = kMatrixColumns - 1;
// Rungs and rows: rung start rows travel as unsigned 16-bit values, so a
// matrix holds at most GMatrix::kMaxRows rows, and every rung needs one.
inline constexpr int kMaxMatrixRows = GMatrix::kMaxRows;
inline constexpr int kMaxRungs = GMatrix::kMaxRows;

// The parameter information block of a parameterised call: 16 bytes not
// read, then records of 12 bytes (type code 32 bits, value 16 bits signed,
// 6 bytes not read); record r starts at 16 + 12 r. Calls read records 1 to
// 14, so a block holds at least this many bytes.
inline constexpr int kParamInfoHeaderBytes = 16;
inline constexpr int kParamInfoRecordBytes = 12;
inline constexpr int kParamInfoRecords = 15;
inline constexpr int kParamInfoBytes =
    kParamInfoHeaderBytes + kParamInfoRecordBytes * kParamInfoRecords;

// The largest text the matrix test harness reads: 16-bit rungs of 16
// operand lines.
inline constexpr std::size_t kMaxHarnessInputBytes = 16u * 1024u * 1024u;

// The version written at the top of the insert log.
inline constexpr int kVornMatrixVersion = 2001;

}  // namespace logic_compiler

class EBIN_EXPORT EBin_DecompileMatrixInserter : public CObject {
  friend struct EBin_DecompileMatrixInserterTestAccess;

 public:
  EBin_DecompileMatrixInserter(EVarDecDoc* varDecDoc, CList<int, int>* indexList,
                               HInstructionSet* instructionSet, EFolderDoc* folderDoc,
                               EBlockIndexer* blockIndexer);
  ~EBin_DecompileMatrixInserter() override;
  EBin_DecompileMatrixInserter(const EBin_DecompileMatrixInserter&) = delete;
  EBin_DecompileMatrixInserter& operator=(const EBin_DecompileMatrixInserter&) = delete;

  int Initialize(EBlockDoc* block, EControlTextIndexer* controlTextIndexer);
  int GetInstructionProxyForFilling(_InstructionProxy*& proxy);
  int SetElementFromInstructionProxy(int rung, int row, int column, _InstructionProxy* proxy,
                                     void* paramInfo);
  int SetWireConnectionRightForElement(int rung, int row, int column);
  int SetWireConnectionUpForElement(int rung, int row, int column);
  int SetWireConnectionDownForElement(int rung, int row, int column);
  int SetNumberOfRowsForRung(int rung, int rows);
  GMatrix* GetMatrix() { return m_pMatrix.get(); }

  // The test harness: lets the user choose a text file and places every
  // element it describes. Read to its end, or refused (a line of the text:
  // the harness's own words, no number, the 1-based line in the result) or
  // failed (a cancel, a field beyond its limits, a placement the inserter
  // refused: the source line, for the internal-error procedure). Nothing
  // is reported here: the harness's driver reports the result once
  // (ReportHarnessRead).
  [[nodiscard]] logic_compiler::ReadResult CramIn(_InstructionProxy* proxy);
  // The harness reader over text already in memory (CramIn reads the
  // chosen file whole and hands it here).
  [[nodiscard]] logic_compiler::ReadResult CramInText(const char* text, std::size_t size,
                                                      _InstructionProxy* proxy);

  // State readers for the harness and tests.
  const CUIntArray* GetRungStartRows() const { return m_pRungStartRows.get(); }
  // After CramIn: the harness text's last line, and the place line of an
  // element left open at its end (0 for none).
  long GetHarnessLastLine() const { return m_nHarnessLastLine; }
  long GetHarnessOpenPlaceLine() const { return m_nHarnessOpenPlaceLine; }
  EBin_Compile_Helper* GetHelper() const { return m_pHelper.get(); }

 private:
  // Rows and wires (ebin_decompilematrixinserter.cpp).
  int GetStartRowForRung(int rung, int& startRow);
  int AppendRungStart(int row);
  int SetWireConnection(int side, int rung, int row, int column);
  int SetWireConnectionRight(int actualRow, int column);
  int SetWireConnectionUp(int actualRow, int column);
  int SetWireConnectionDown(int actualRow, int column);
  int SetWireConnectionAt(int side, int actualRow, int column);
  int WriteLogLine(const char* text);
  void ReleaseMembers();
  // Ends the log: renamed into place (keep) or dropped.
  void CloseLog(bool keep);

  // What the inserter asks of an instruction's definition, asked of the
  // helper and the definition once an id (an element or a harness line
  // names one of a few ids again and again).
  struct DefinitionFacts {
    HInstructionDefinition* definition = nullptr;
    bool supportedInLD = false;
    bool parameterizedCall = false;
    bool functionOrBlock = false;
  };
  // The facts of id, null after the helper's report; those asked before
  // found in place.
  const DefinitionFacts* FactsOfId(MoxInstrId id) {
    if (id >= 0 && static_cast<std::size_t>(id) < m_factsById.size() &&
        m_factsById[static_cast<std::size_t>(id)].definition)
      return &m_factsById[static_cast<std::size_t>(id)];
    return AskFactsOfId(id);
  }
  // (ebin_decompilematrixinserter_elements.cpp)
  const DefinitionFacts* AskFactsOfId(MoxInstrId id);

  // Ladder elements (ebin_decompilematrixinserter_elements.cpp).
  // The private form: by actual matrix row.
  int SetElementFromInstructionProxy(int actualRow, int column, _InstructionProxy* proxy,
                                     void* paramInfo);
  int SetWireConnectionsForElementFromProxy(ELadderElement* element, int column,
                                            _InstructionProxy*& proxy);
  int SetOperandForCoilContactElementFromProxy(ELadderElement*& element, _InstructionProxy*& proxy);
  int SetOperandForBlockControlFromProxy(ELadderElement*& element, _InstructionProxy*& proxy);
  int SetOperandForLocalControlFromProxy(ELadderElement*& element, _InstructionProxy*& proxy);
  CString GetStringFromCommentFile(int rungNumber, CString text);

  // Boxes and calls (ebin_decompilematrixinserter_functions.cpp).
  int SetFunctionElementFromInstructionProxy(int row, int column, _InstructionProxy* proxy);
  // A proxy with its definition and the matrix to place it in; else the
  // reason reported, 0.
  int ReadyToPlace(const _InstructionProxy* proxy);
  int SetParameterizedCallFromInstructionProxy(int row, int column, _InstructionProxy* proxy,
                                               void* paramInfo);
  int SetConstantInputOperand(_OperandProxy* operand, int operandIndex,
                              HInstructionDefinition* definition, int row, int column,
                              void* paramInfo);
  // The variable of a box operand: found (true) with its reference; the
  // parameter record r (>= 0) of paramInfo adjusts the entry first.
  bool VariableOfOperand(const _OperandProxy* operand, const void* paramInfo, int record,
                         HVARINDEX& index);
  // Data input k of a box: a variable, constant or wire at (row, column - 1)
  // feeding the body cell (row, column).
  int PlaceBoxInput(_OperandProxy* operand, int operandIndex, HInstructionDefinition* definition,
                    int row, int column, void* paramInfo, int record);
  int PlaceBoxOutput(_OperandProxy* operand, int row, int column, const void* paramInfo,
                     int record);

  // The harness reader (ebin_decompilematrixinserter_harness.cpp): where
  // it stands between pieces of the text: the element being read (its
  // rung, row, column, operand slot), the line read last, whether the next
  // line names the instruction of a position, and the names met so far.
  struct HarnessCursor {
    long lineNumber = 0;  // of the line read last, from 1
    int rung = 0, row = 0, column = 0;
    bool open = false;
    int slot = 0;
    // The lines of the element being read: its place, its instruction and
    // each operand slot filled, where a refusal of the element points.
    long placeLine = 0, instructionLine = 0;
    long operandLines[kMaxProxyOperands] = {};
    bool wantInstruction = false;
    std::unordered_map<std::string, MoxInstrId> ids;  // instruction names read, by name
    // The instruction names met last, as written, with their ids: a
    // drawing repeats a few, each found here by one compare.
    struct RecentName {
      std::string written;
      MoxInstrId id = 0;
    };
    RecentName recent[8];
    std::size_t recentCount = 0, lastHit = 0;
  };
  // The lines of a piece (a last piece may end without a line feed, any
  // other ends with one; a null cursor: the whole text as one piece).
  [[nodiscard]] logic_compiler::ReadResult CramInPiece(HarnessCursor* cursor, const char* data,
                                                       std::size_t size, _InstructionProxy* proxy,
                                                       bool last);
  // A regular file read a piece at a time into room of a few pages; false
  // (read untouched) for any other file, which is read whole.
  bool CramInFile(const std::string& path, _InstructionProxy* proxy,
                  logic_compiler::ReadResult& read);
  // The id of an instruction name as written (0 for none): the name met
  // last found in place, another asked of the names met before and then of
  // the set.
  MoxInstrId HarnessInstructionId(HarnessCursor& cursor, std::string_view written) {
    const HarnessCursor::RecentName& last = cursor.recent[cursor.lastHit];
    if (cursor.recentCount && last.written == written) return last.id;
    return AskHarnessInstructionId(cursor, written);
  }
  MoxInstrId AskHarnessInstructionId(HarnessCursor& cursor, std::string_view written);
  // The rung, row and column of a position line (false for a line the
  // grammar refuses).
  static bool ReadHarnessPosition(std::string_view line, int& rung, int& row, int& column);
  // The proxy readied for the instruction id of a position, as the
  // helper's SetThisInstructionProxyForThisId does; refused when the
  // ladder does not take it.
  [[nodiscard]] logic_compiler::ReadResult ReadyHarnessProxy(HarnessCursor& cursor, MoxInstrId id,
                                                             const DefinitionFacts& facts,
                                                             _InstructionProxy* proxy);

  // An element of the harness text checked before it is placed: refused
  // with its number at the line whose content the matrix cannot take (its
  // place, instruction or operand); read when the placement takes it. The
  // operands a parameterised call leaves out become missing ones.
  [[nodiscard]] logic_compiler::ReadResult CheckHarnessElement(const HarnessCursor& cursor,
                                                               _InstructionProxy* proxy);
  // What the element of an id asks of its place and its operand 0
  // (ebin_decompilematrixinserter_elements.cpp): known is false for an id
  // that makes no element of its own.
  struct ElementNeeds {
    bool known = false;
    bool rail = false;      // stands in column 1
    bool variable = false;  // operand 0 names its variable
    bool numbered = false;  // operand 0 numbers its subroutine or control text
  };
  static ElementNeeds NeedsOfElement(MoxInstrId id);

  // The harness's operand lines (ebin_decompilematrixinserter_harness.cpp):
  // read, or failed at the source line that found the fault.
  [[nodiscard]] logic_compiler::ReadResult SetOperand(std::string_view line,
                                                      _InstructionProxy* proxy, int slot,
                                                      EBin_Compile_Helper* helper);
  [[nodiscard]] logic_compiler::ReadResult ReadHarnessOperand(std::string_view line,
                                                              std::string_view word,
                                                              _InstructionProxy* proxy, int slot);
  void SetMemArea(const char* name, int slot, _InstructionProxy* proxy);

  // Members, in the order of the inserter's data model.
  int m_nCurrentRungNumber = 0;
  HInstructionSet* m_pInstructionSet = nullptr;
  EVarDecDoc* m_pVarDecDoc = nullptr;
  std::unique_ptr<EVarDecDocExpertDecompile> m_pVarDecExpert;
  CList<int, int>* m_pIndexList = nullptr;
  EBlockDoc* m_pBlockDoc = nullptr;
  EControlTextIndexer* m_pControlTextIndexer = nullptr;
  EBlockIndexer* m_pBlockIndexer = nullptr;
  EFolderDoc* m_pFolderDoc = nullptr;
  std::unique_ptr<EBin_ErrorReporter> m_pReporter;
  std::unique_ptr<EBin_Compile_Helper> m_pHelper;
  std::unique_ptr<GMatrix> m_pMatrix;
  std::unique_ptr<GFileReaderWriter> m_pLogWriter;
  std::unique_ptr<platform::StagedFile> m_pLogStaged;  // the log's temporary
  _InstructionProxy* m_pFillProxy = nullptr;
  std::unique_ptr<CUIntArray> m_pRungStartRows;
  int m_nLastRow = 0;
  long m_nHarnessLastLine = 0, m_nHarnessOpenPlaceLine = 0;
  int m_nVornLogFile = 0;
  int m_bLogWireInfo = 1;
  int m_nLogOperandMode = 1;
  int m_nDecompTestHarness = 0;
  // The matrix went to the block (Initialize): the block deletes it.
  bool m_bMatrixHeldByBlock = false;
  // FactsOfId's answers by id (ids below kFactsByIdLimit; definition null
  // when not asked yet), and the last of a larger id.
  static constexpr MoxInstrId kFactsByIdLimit = 4096;
  std::vector<DefinitionFacts> m_factsById;
  MoxInstrId m_otherFactsId = -1;
  DefinitionFacts m_otherFacts;
};

namespace logic_compiler {

// The matrix test harness of a decompile (the list inserter runs it in
// place of the decompile when "DecompTestHarness" is set): builds the
// block's ladder matrix from a text file the user chooses, converts it to
// the block's instruction list, records the matrix dimensions, and saves
// the block under an output path the user chooses. reporter and helper are
// the caller's (created here when empty; the caller keeps them).
// Read when the block was built and saved; else refused, after the one
// report of what stopped it: the harness text's refusal (its words, no
// number, its line), or the first numbered error its steps reported as
// they went, or none (a failure of the library).
EBIN_EXPORT ReadResult RunMatrixTestHarness(EBlockDoc* block, EVarDecDoc* varDecDoc,
                                            CList<int, int>* indexList,
                                            HInstructionSet* instructionSet, EFolderDoc* folderDoc,
                                            EBlockIndexer* blockIndexer,
                                            EControlTextIndexer* controlTextIndexer,
                                            std::unique_ptr<EBin_ErrorReporter>& reporter,
                                            std::unique_ptr<EBin_Compile_Helper>& helper);

// The file dialogs of the harness as this library sees them: a host that
// answers them itself (a command line, a test through the shared library)
// installs its chooser here; the previous one is returned.
EBIN_EXPORT mfc::FileChooser SetHarnessFileChooser(mfc::FileChooser chooser);

}  // namespace logic_compiler
