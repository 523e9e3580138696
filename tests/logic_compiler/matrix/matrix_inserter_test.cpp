// Matrix inserter: rung start rows, the row counter, row counts of rungs,
// wires between placed elements, bounds, and the insert log.
#include <fstream>
#include <sstream>

#include "base/errorreporter_test_access.h"
#include "matrix/ebin_decompilematrixinserter_faults.h"
#include "matrix/matrix_fixture.h"

namespace matrix_test {
namespace {

using ::testing::ElementsAre;
namespace why = logic_compiler::matrix_inserter;

// Rung 0 begins at matrix row 0, so row 2 within the rung is also matrix row 2. The counter holds
// the highest row used so far, here 2, not the number of rows.
TEST_F(MatrixTest, FirstRungLandsOnItsRow) {
  ASSERT_EQ(Contact(0, 2, 1), 1);
  EXPECT_NE(At<ELadderContactNO>(2, 1), nullptr);
  EXPECT_THAT(StartRows(), ElementsAre(0u));
  EXPECT_EQ(EBin_DecompileMatrixInserterTestAccess::LastRow(*inserter_), 2);
  EXPECT_TRUE(RowBeginsRung(matrix_, 0));
}

// Rungs 0 and 1 receive no element, yet starting rung 2 must fill their entries too, because the
// table is indexed by rung number. All three share start row 1, so row 3 of rung 2 lands on matrix
// row 1 + 3 = 4.
TEST_F(MatrixTest, RungTwoFirstCreatesEqualStartEntries) {
  ASSERT_EQ(Contact(2, 3, 1), 1);
  EXPECT_THAT(StartRows(), ElementsAre(1u, 1u, 1u));
  EXPECT_NE(At<ELadderContactNO>(4, 1), nullptr);
}

// Rung 0 uses rows 0 and 2, which leaves the counter at 2, and rung 1 then starts one below it, at
// 3. Matrix row 2 still belongs to rung 0, so it must not carry a rung mark.
TEST_F(MatrixTest, RungWithoutRowCountStartsBelowHighestUsedRow) {
  ASSERT_EQ(Contact(0, 0, 1), 1);
  ASSERT_EQ(Contact(0, 2, 1), 1);
  ASSERT_EQ(Contact(1, 0, 1), 1);
  EXPECT_THAT(StartRows(), ElementsAre(0u, 3u));
  EXPECT_NE(At<ELadderContactNO>(3, 1), nullptr);
  EXPECT_TRUE(RowBeginsRung(matrix_, 3));
  EXPECT_FALSE(RowBeginsRung(matrix_, 2));
}

// Row counts can come from a direct call or from a proxy with instruction 547, and both have to
// move the same counter. The direct call takes a rung index from 0, while the proxy's first
// operand is a rung number from 1.
TEST_F(MatrixTest, RowCountsAdvanceTheCounter) {
  ASSERT_EQ(inserter_->SetNumberOfRowsForRung(0, 3), 1);
  EXPECT_EQ(matrix_->GetRows(), 1);  // a row count for rung 0 adds no rows
  // Rung number 2 with two rows: this addresses rung index 1, which is why the start table has two
  // entries afterwards.
  Fill(547, {Const(2), Const(2)});
  ASSERT_EQ(inserter_->SetElementFromInstructionProxy(0, 0, 0, proxy_, nullptr), 1);
  EXPECT_THAT(StartRows(), ElementsAre(0u, 3u));
  // The counter adds up the row counts, 3 + 2 = 5. Rung 1 starts at 3, where the three rows of
  // rung 0 end, and the matrix needs at least 6 rows for row 5 to exist.
  EXPECT_EQ(EBin_DecompileMatrixInserterTestAccess::LastRow(*inserter_), 5);
  EXPECT_GE(matrix_->GetRows(), 6);
  EXPECT_GE(matrix_->GetPhysicalRows(), 6);
  // Row 1 of rung 1 goes to matrix row 3 + 1 = 4, inside the rows already reserved, so the earlier
  // row count did not block placing elements.
  ASSERT_EQ(Contact(1, 1, 1), 1);
  EXPECT_NE(At<ELadderContactNO>(4, 1), nullptr);
}

TEST_F(MatrixTest, RowCountAfterRungStartedIsRefusedButCounts) {
  ASSERT_EQ(Contact(0, 0, 1), 1);
  EXPECT_EQ(inserter_->SetNumberOfRowsForRung(0, 4), 0);
  ASSERT_FALSE(messages_.messages().empty());
  EXPECT_EQ(messages_.messages()[0].text,
            "Can't set number of rows for a rung after rung has been started");
  EXPECT_STREQ(ErrorReporterTestAccess::LastFault(), why::kRungAlreadyStarted.text);
  // The contact on row 0 left the counter at 0. The refused call still adds its 4, so a later rung
  // is placed as if the count had been accepted.
  EXPECT_EQ(EBin_DecompileMatrixInserterTestAccess::LastRow(*inserter_), 4);
}

TEST_F(MatrixTest, BadRowCountProxiesFail) {
  const std::vector<std::vector<_OperandProxy>> cases = {
      {Const(0), Const(2)},       // rung number 0
      {Const(1), Const(-1)},      // negative row count
      {Var(MOX_R, 1), Const(2)},  // not a constant
      {Const(1)},                 // one operand
  };
  // Each case breaks one condition of the row count proxy, and all of them must end in the same
  // fault.
  for (const auto& ops : cases) {
    Fill(547);
    // The operands are written into the objects the proxy already holds, and the count is set by
    // hand so that the last case really presents a single operand.
    for (size_t i = 0; i < ops.size(); ++i) *proxy_->operands[i] = ops[i];
    proxy_->operandCount = static_cast<int>(ops.size());
    // The error count is static and would carry over from the case before, so it is cleared to
    // make the check below speak for this case alone.
    EBin_ErrorReporter::iNumberOfErrors = 0;
    EXPECT_EQ(inserter_->SetElementFromInstructionProxy(0, 0, 0, proxy_, nullptr), 0);
    EXPECT_GT(EBin_ErrorReporter::iNumberOfErrors, 0);
    EXPECT_STREQ(ErrorReporterTestAccess::LastFault(), why::kBadRowCount.text);
  }
}

// A proxy with instruction 546 places no element; it changes the sides of the one already in the
// cell. The second and fourth flags ask for right and bottom, and the other two sides must stay
// unconnected.
TEST_F(MatrixTest, WireProxyConnectsPlacedElement) {
  ASSERT_EQ(Contact(0, 0, 2, 1, {}), 1);
  Fill(546, {}, {false, true, false, true});
  ASSERT_EQ(inserter_->SetElementFromInstructionProxy(0, 0, 2, proxy_, nullptr), 1);
  auto* c = At<ELadderContactNO>(0, 2);
  ASSERT_NE(c, nullptr);
  // Enabled and connected are stored separately for a side, so a wire is complete only when both
  // are set.
  EXPECT_TRUE(c->IsRightEnabled() && c->IsRightConnected());
  EXPECT_TRUE(c->IsBottomEnabled() && c->IsBottomConnected());
  EXPECT_FALSE(c->IsTopConnected());
  EXPECT_FALSE(c->IsLeftConnected());
}

// A wire proxy needs an element in its cell. The direct wire calls are more lenient: on an empty
// cell of a started rung they return 1 and change nothing.
TEST_F(MatrixTest, WireProxyAtEmptyCellFails) {
  Fill(546, {}, {false, true});
  EXPECT_EQ(inserter_->SetElementFromInstructionProxy(0, 0, 3, proxy_, nullptr), 0);
  EXPECT_STREQ(ErrorReporterTestAccess::LastFault(), why::kNoElementToWire.text);
}

TEST_F(MatrixTest, PublicWireOperations) {
  ASSERT_EQ(Contact(0, 0, 1), 1);
  EXPECT_EQ(inserter_->SetWireConnectionDownForElement(0, 0, 5), 1);  // empty cell: no change
  EXPECT_EQ(inserter_->SetWireConnectionUpForElement(0, 0, 1), 1);
  EXPECT_TRUE(At<ELadderContactNO>(0, 1)->IsTopConnected());
  EXPECT_EQ(inserter_->SetWireConnectionRightForElement(1, 0, 1), 0);  // rung 1 not started
  EXPECT_STREQ(ErrorReporterTestAccess::LastFault(), why::kRungNotStarted.text);
}

// Positions outside the matrix or its rung table are refused, never reached.
TEST_F(MatrixTest, OutOfBoundsPlacementsAreInternalErrors) {
  // The call is stored as a function so that it runs only after the loop has cleared the error
  // state. The label names the failing case in the output, and the fault is compared by its text.
  struct Case {
    const char* what;
    std::function<int()> call;
    logic_compiler::Fault why;
  };
  const Case cases[] = {
      {"negative rung", [&] { return Contact(-1, 0, 1); }, why::kRungOutOfRange},
      {"huge rung", [&] { return Contact(1 << 30, 0, 1); }, why::kRungOutOfRange},
      {"column 21", [&] { return Contact(0, 0, 21); }, why::kCellOutsideMatrix},
      {"column 0", [&] { return Contact(0, 0, 0); }, why::kCellOutsideMatrix},
      {"negative row", [&] { return Contact(0, -1, 1); }, why::kCellOutsideMatrix},
      {"row past the largest matrix", [&] { return Contact(0, 70000, 1); },
       why::kCellOutsideMatrix},
      {"wire, negative rung", [&] { return inserter_->SetWireConnectionRightForElement(-1, 0, 1); },
       why::kRungNotStarted},
      {"wire, row outside", [&] { return inserter_->SetWireConnectionRightForElement(0, 900, 1); },
       why::kCellOutsideMatrix},
      {"wire, column 40", [&] { return inserter_->SetWireConnectionUpForElement(0, 0, 40); },
       why::kCellOutsideMatrix},
      {"negative row count", [&] { return inserter_->SetNumberOfRowsForRung(5, -3); },
       why::kRowCountOutOfRange},
      {"huge row count", [&] { return inserter_->SetNumberOfRowsForRung(5, 1 << 30); },
       why::kRowCountOutOfRange},
      {"negative rung count", [&] { return inserter_->SetNumberOfRowsForRung(-2, 1); },
       why::kRowCountOutOfRange},
      {"no proxy",
       [&] { return inserter_->SetElementFromInstructionProxy(0, 0, 1, nullptr, nullptr); },
       why::kNoProxy},
      {"no instruction",
       [&] {
         // The proxy is first filled as a usable contact and only then loses its id, so the
         // missing instruction is the one thing left to refuse.
         Fill(1, {Var(MOX_I, 1)});
         proxy_->id = 0;
         return inserter_->SetElementFromInstructionProxy(0, 0, 2, proxy_, nullptr);
       },
       why::kNoInstruction},
  };
  // Rung 0 has to be started first. Otherwise the wire cases for row 900 and column 40 would stop
  // at the check for a started rung and never reach the cell check.
  ASSERT_EQ(Contact(0, 0, 1), 1);
  for (const auto& c : cases) {
    EBin_ErrorReporter::iNumberOfErrors = 0;
    // Clearing the last fault keeps a case from passing on the text its predecessor left, since
    // several neighbours expect the same fault.
    EBin_ErrorReporter::NoteFault(nullptr);
    EXPECT_EQ(c.call(), 0) << c.what;
    EXPECT_GT(EBin_ErrorReporter::iNumberOfErrors, 0) << c.what;
    EXPECT_STREQ(ErrorReporterTestAccess::LastFault(), c.why.text) << c.what;
  }
  // Refused calls must leave no trace: row 70000 and the huge row count did not grow the matrix,
  // and the start table still holds only the entry of rung 0, although rungs 5 and 1 << 30 were
  // asked for.
  EXPECT_LT(matrix_->GetRows(), 100);
  EXPECT_EQ(inserter_->GetRungStartRows()->GetSize(), 1);
}

TEST(MatrixInserterLog, WritesInsertLogBesideBinary) {
  // The override has to be in place before Initialize, the call that opens the log. It outlives
  // the inserter, so it is cleared once the calls are done.
  sorn::SetDebugIntOverride("VornLogFile", 1);
  data::Project project(::testing::TempDir().c_str());
  EBlockDoc* block = project.AddBlock("LOGGED", BLOCK_LD, false);
  CList<int, int> indexes;
  HInstructionSet* set = SornGetInstructionSetByName("veskinstr");
  {
    // The inserter lives in an inner scope, so it is destroyed before the log is read back.
    EBin_DecompileMatrixInserter inserter(&project.VarDec(), &indexes, set, &project.Folder(),
                                          &project.BlockIndexer());
    ASSERT_EQ(inserter.Initialize(block, &project.ControlTextIndexer()), 1);
    ASSERT_EQ(inserter.SetNumberOfRowsForRung(0, 2), 1);
    // The row count alone has started rung 0, so this wire call succeeds although cell 0, 1 is
    // empty, and it is logged all the same.
    ASSERT_EQ(inserter.SetWireConnectionRightForElement(0, 0, 1), 1);
    _InstructionProxy* proxy = nullptr;
    ASSERT_EQ(inserter.GetInstructionProxyForFilling(proxy), 1);
    ASSERT_EQ(inserter.GetHelper()->SetThisInstructionProxyForThisId(1, proxy), 1);
    *proxy->operands[0] = Var(MOX_I, 3);
    proxy->operandCount = 1;
    ASSERT_EQ(inserter.SetElementFromInstructionProxy(0, 1, 2, proxy, nullptr), 1);
  }
  sorn::ClearDebugIntOverrides();
  CString path = project.Folder().GetBinaryName(block);
  // The log takes the block's binary name with its extension replaced by Txd.
  LumoChangeExt(path, "Txd");
  std::ifstream in(static_cast<const char*>(path));
  std::stringstream text;
  text << in.rdbuf();
  const std::string log = text.str();
  // Searching backwards from position 0 can match only at the very start, so this checks that the
  // version line opens the log.
  EXPECT_EQ(log.rfind("\n\tVorn Matrix Version # = 2001", 0), 0u) << log;
  EXPECT_NE(log.find(" Calling SetNumberOfRowsForRung for Rung 0, setting # of Rows = 2 "),
            std::string::npos);
  EXPECT_NE(log.find(" Calling SetWireConnectionRight for Actual Row 0, Actual Column 1 "),
            std::string::npos);
  EXPECT_NE(log.find(" For element in Rung # 00000 at Row # 00001 and Column # 00002"),
            std::string::npos);
  EXPECT_NE(log.find("CONTACT"), std::string::npos);
  // In the order of the calls: row count, wire, element.
  EXPECT_LT(log.find("SetNumberOfRowsForRung"), log.find("SetWireConnectionRight"));
  EXPECT_LT(log.find("SetWireConnectionRight"), log.find("For element in Rung"));
}

// The project folder does not exist, so the log file cannot be created and Initialize returns 0.
// The block must still have its matrix afterwards.
TEST(MatrixInserterLog, UnopenableLogFailsButBlockKeepsMatrix) {
  sorn::SetDebugIntOverride("VornLogFile", 1);
  mfc::MessageRecorder messages;
  // Both recorders are set up before Initialize because the failure has to appear on the console
  // and not among the messages.
  sorn::ConsoleRecorder console;
  data::Project project("/nonexistent-directory/for/matrix/log");
  EBlockDoc* block = project.AddBlock("NOLOG", BLOCK_LD, false);
  CList<int, int> indexes;
  EBin_DecompileMatrixInserter inserter(&project.VarDec(), &indexes,
                                        SornGetInstructionSetByName("veskinstr"), &project.Folder(),
                                        &project.BlockIndexer());
  EXPECT_EQ(inserter.Initialize(block, &project.ControlTextIndexer()), 0);
  sorn::ClearDebugIntOverrides();
  EXPECT_NE(block->GetMatrix(), nullptr);
  // The system's refusal, numbered, on the console; no internal error.
  EXPECT_TRUE(messages.messages().empty());
  // This stops the test when the count is wrong, because the next lines index the first entry.
  ASSERT_EQ(console.lines().size(), 1u);
  EXPECT_EQ(console.lines()[0].code, 13900);
  EXPECT_EQ(console.lines()[0].text,
            "Unable to write the output file /nonexistent-directory/for/matrix/log/NOLOG.Txd: No "
            "such file or directory.");
}

// Each failure gets an inserter of its own, so no earlier call can influence the fault. The third
// is never initialized, which is why it has no proxy to hand out.
TEST(MatrixInserterInit, NullBlockOrIndexerFails) {
  data::Project project(::testing::TempDir().c_str());
  EBlockDoc* block = project.AddBlock("B", BLOCK_LD, false);
  CList<int, int> indexes;
  HInstructionSet* set = SornGetInstructionSetByName("veskinstr");
  EBin_DecompileMatrixInserter a(&project.VarDec(), &indexes, set, &project.Folder(),
                                 &project.BlockIndexer());
  EXPECT_EQ(a.Initialize(nullptr, &project.ControlTextIndexer()), 0);
  EXPECT_STREQ(ErrorReporterTestAccess::LastFault(), why::kNoBlock.text);
  EBin_DecompileMatrixInserter b(&project.VarDec(), &indexes, set, &project.Folder(),
                                 &project.BlockIndexer());
  mfc::MessageRecorder messages;
  EXPECT_EQ(b.Initialize(block, nullptr), 0);
  EXPECT_STREQ(ErrorReporterTestAccess::LastFault(), why::kNotInitialized.text);
  _InstructionProxy* proxy = nullptr;
  EBin_DecompileMatrixInserter c(&project.VarDec(), &indexes, set, &project.Folder(),
                                 &project.BlockIndexer());
  EXPECT_EQ(c.GetInstructionProxyForFilling(proxy), 0);
  EXPECT_STREQ(ErrorReporterTestAccess::LastFault(), why::kNoFillProxy.text);
}

}  // namespace
}  // namespace matrix_test
