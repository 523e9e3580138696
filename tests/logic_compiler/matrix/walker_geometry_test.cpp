// Matrix walker: binding the matrix through the host's converter, rung
// start rows and rung geometry, the debug integers, log file and timing
// lines.
#include "base/ebin_language.h"
#include "base/errorreporter_test_access.h"
#include "base/language_module_guard.h"
#include "matrix/walker_fixture.h"

namespace walker_test {
namespace {

// Twelve rows; rungs begin at rows 0, 3, 4 and 9.
constexpr const char* kFourRungs =
    "cols 21\n"
    "* C:%I1 Q:%Q1\n"
    "| .\n"
    "| .\n"
    "* C:%I2 Q:%Q2\n"
    "* C:%I3 Q:%Q3\n"
    "| .\n"
    "| .\n"
    "| .\n"
    "| .\n"
    "* C:%I4 Q:%Q4\n"
    "|\n"
    "|\n";

TEST_F(WalkerTest, RungGeometryOfFourRungs) {
  ASSERT_EQ(Build(kFourRungs), 1);
  EXPECT_EQ(matrix_, block_->GetMatrix());
  EXPECT_EQ(walker_->GetMatrix(), matrix_);
  int rungs = 0, rows = 0, columns = 0;
  ASSERT_EQ(walker_->GetMatrixSizes(rungs, rows, columns), 1);
  EXPECT_EQ(rungs, 4);
  EXPECT_EQ(rows, 12);
  EXPECT_EQ(columns, 21);

  struct Case {
    int rung, begin, end, count;
  };
  for (const Case& c : {Case{0, 0, 2, 3}, Case{1, 3, 3, 1}, Case{2, 4, 8, 5}, Case{3, 9, 11, 3}}) {
    EXPECT_EQ(walker_->GetBeginningRowForRung(c.rung), c.begin) << c.rung;
    EXPECT_EQ(walker_->GetEndingRowForRung(c.rung), c.end) << c.rung;
    EXPECT_EQ(walker_->GetNumberOfRowsForRung(c.rung), c.count) << c.rung;
  }
  // The rung count itself: its beginning row is the sentinel; the other
  // two queries refuse it. The lines asserted here are the lines the
  // walker's table gives for each refusal.
  EXPECT_EQ(walker_->GetBeginningRowForRung(4), 12);
  EXPECT_EQ(walker_->GetEndingRowForRung(4), -1);
  EXPECT_EQ(walker_->GetLastInternalErrorLine(), 458);
  EXPECT_EQ(walker_->GetNumberOfRowsForRung(4), -1);
  EXPECT_EQ(walker_->GetLastInternalErrorLine(), 428);

  struct Bad {
    int (EBin_CompileMatrixWalker::*query)(int);
    int rung, line;
  };
  for (const Bad& b : {Bad{&EBin_CompileMatrixWalker::GetBeginningRowForRung, -1, 391},
                       Bad{&EBin_CompileMatrixWalker::GetBeginningRowForRung, 5, 392},
                       Bad{&EBin_CompileMatrixWalker::GetEndingRowForRung, -1, 457},
                       Bad{&EBin_CompileMatrixWalker::GetNumberOfRowsForRung, -1, 421},
                       Bad{&EBin_CompileMatrixWalker::GetNumberOfRowsForRung, 5, 422}}) {
    EXPECT_EQ((walker_.get()->*b.query)(b.rung), -1) << b.line;
    EXPECT_EQ(walker_->GetLastInternalErrorLine(), b.line);
  }
  // Initialised: the internal errors went to the reporter, not to the user.
  EXPECT_TRUE(messages_.messages().empty());
}

TEST_F(WalkerTest, TrailingEmptyRungIsDroppedUnlessItIsTheOnlyOne) {
  ASSERT_EQ(Build("* C:%I1 Q:%Q1\n| .\n| - -\n*\n"), 1);
  int rungs = 0, rows = 0, columns = 0;
  ASSERT_EQ(walker_->GetMatrixSizes(rungs, rows, columns), 1);
  EXPECT_EQ(rungs, 1);
  EXPECT_EQ(rows, 4);
  // The sentinel stays the row count: rung 0 runs to the last row.
  EXPECT_EQ(walker_->GetEndingRowForRung(0), 3);
  EXPECT_EQ(WalkerAccess::RungStartRows(*walker_)->GetSize(), 2);

  ASSERT_EQ(Build("*\n|\n"), 1);
  ASSERT_EQ(walker_->GetMatrixSizes(rungs, rows, columns), 1);
  EXPECT_EQ(rungs, 1);
  EXPECT_EQ(walker_->GetNumberOfRowsForRung(0), 2);
}

TEST_F(WalkerTest, MatrixWithoutRungsIsRefused) {
  // No row at all, and rows of which none begins a rung: the trailing-rung
  // check has no entry to look at.
  for (const char* text : {"", "| C:%I1 Q:%Q1\n"}) {
    EXPECT_EQ(Build(text), 0) << text;
    EXPECT_NE(matrix_, nullptr);
    EXPECT_STREQ(ErrorReporterTestAccess::LastFault(), "no row of the matrix begins a rung") << text;
    EXPECT_TRUE(walker_->MatrixRead().Ok()) << text;  // the text was read
  }
}

TEST_F(WalkerTest, BeforeInitializeOnlyTheSizesAnswer) {
  const logic_test::LibraryModuleComesBack restore;
  auto module = logic_compiler::LanguageModule::Load(std::string(PLC_DATA_DIR) + "/compiler.ENU");
  ASSERT_TRUE(module) << module.Result().Message();
  logic_compiler::SetCurrentLanguageModule(module.Take().release());
  EBin_CompileMatrixWalker walker(&fill_);
  int rungs = 9, rows = 9, columns = 9;
  EXPECT_EQ(walker.GetMatrixSizes(rungs, rows, columns), 1);
  EXPECT_EQ(rungs + rows + columns, 0);
  EXPECT_EQ(walker.GetMatrix(), nullptr);
  // Without a reporter the internal error is shown to the user, at the
  // line the walker's table gives.
  EXPECT_EQ(walker.GetBeginningRowForRung(0), -1);
  ASSERT_EQ(messages_.messages().size(), 1u);
  EXPECT_EQ(messages_.messages()[0].text, "Internal compiler error at line 390 of ebin_compilematrixwalker.");
}

TEST_F(WalkerTest, InitializeRefusesBadArgumentsAndFailedConversions) {
  walker_ = std::make_unique<EBin_CompileMatrixWalker>(&fill_);
  GMatrix* bound = reinterpret_cast<GMatrix*>(&fill_);  // not null: refused
  // The line the walker's table gives for bad arguments.
  EXPECT_EQ(walker_->Initialize(block_, bound), 0);
  EXPECT_EQ(walker_->GetLastInternalErrorLine(), 179);
  GMatrix* none = nullptr;
  EXPECT_EQ(walker_->Initialize(nullptr, none), 0);
  EXPECT_EQ(walker_->GetLastInternalErrorLine(), 179);

  // A conversion that answers 0 or throws: failure without a report, the
  // matrix pointer tells the caller that a matrix exists.
  for (auto mode : {ELadderConverter2Matrix::kReturnZero, ELadderConverter2Matrix::kThrow}) {
    ELadderConverter2Matrix::SetFailMode(mode);
    EXPECT_EQ(Build("* C:%I1\n"), 0);
    EXPECT_NE(matrix_, nullptr);
    EXPECT_EQ(walker_->GetLastInternalErrorLine(), 0);
  }
  EXPECT_FALSE(walker_->MatrixRead().Ok());
  EXPECT_EQ(walker_->MatrixRead().Text(), "");  // thrown: no reason
  ELadderConverter2Matrix::SetFailMode(ELadderConverter2Matrix::kConvert);
  // A text the converter refuses fails the same way; the walker carries
  // the reader's reason, as a read of the text on its own gives it.
  for (const char* text : {"* ZZ\n", "* C:%I1 ZZ\n"}) {
    EXPECT_EQ(Build(text), 0) << text;
    EXPECT_EQ(walker_->GetLastInternalErrorLine(), 0);
    GMatrix alone;
    data::MatrixTextContext context{set_, &project_->VarDec(), "Blk"};
    std::string error;
    ASSERT_FALSE(ReadMatrix(text, alone, context, &error)) << text;
    EXPECT_FALSE(walker_->MatrixRead().Ok()) << text;
    EXPECT_EQ(data::MatrixTextError(walker_->MatrixRead()), error) << text;
    EXPECT_NE(walker_->MatrixRead().number, 0u) << text;
  }
  EXPECT_TRUE(Build("* C:%I1\n") != 0 && walker_->MatrixRead().Ok());
  // Initialize writes the block into the fill pointers.
  EXPECT_EQ(fill_.pBlockDoc, block_);
}

TEST_F(WalkerTest, LogFileAndDebugWalk) {
  sorn::SetDebugIntOverride("VornLogFile", 1);
  sorn::SetDebugIntOverride("VornMatrixWalk", 1);
  ASSERT_EQ(Build("* C:%I1 - Q:%Q1\n"), 1);
  int rungs = 0, rows = 0, columns = 0;
  ASSERT_EQ(walker_->GetMatrixSizes(rungs, rows, columns), 1);
  walker_.reset();  // closes the log
  const std::string log = ReadText(dir_ + "/Blk.Txc");
  // The debug walk visited every cell (the listing names each element
  // with its position) and ended with the banner.
  EXPECT_NE(log.find("\tVorn Matrix Version # = 2001"), std::string::npos) << log;
  EXPECT_NE(log.find(" For element in Rung # 00000 at Row # 00000 and Column # 00001\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" For element in Rung # 00000 at Row # 00000 and Column # 00003\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" ***BEGIN ZX CALLS***"), std::string::npos) << log;
  EXPECT_LT(log.find("Column # 00003"), log.find("BEGIN ZX CALLS"));
  // The version line of the sizes query follows the banner.
  EXPECT_GT(log.rfind("\tVorn Matrix Version # = 2001"), log.find("BEGIN ZX CALLS"));
}

TEST_F(WalkerTest, TimingLinesAndConsoleHeadings) {
  sorn::ConsoleRecorder console;
  sorn::SetDebugIntOverride("DecompTextFile", 1);
  sorn::SetDebugIntOverride("VornTransactionTimings", 1);
  ASSERT_EQ(Build("* C:%I1\n"), 1);
  ASSERT_GE(console.lines().size(), 1u);
  EXPECT_EQ(console.lines()[0].text.rfind("___Created Matrix Walker @ ", 0), 0u);
  console.clear();
  Cell(0, 0, 1);
  ASSERT_EQ(console.lines().size(), 1u);
  // "Rung # 0, Row # 0, Column # 1 \n       ended   at Www Mmm dd hh:mm:ss.mmm \n       started at ..."
  const std::string& t = console.lines()[0].text;
  const std::string head = "Rung # 0, Row # 0, Column # 1 \n       ended   at ";
  ASSERT_EQ(t.rfind(head, 0), 0u) << t;
  const std::size_t started = t.find(" \n       started at ");
  ASSERT_NE(started, std::string::npos) << t;
  EXPECT_EQ(started - head.size(), 23u) << t;  // 19 characters of the time, '.', 3 digits
  EXPECT_EQ(t.size() - started - 20, 23u) << t;
  EXPECT_EQ(t[head.size() + 19], '.');
  // A failing cell writes no timing line.
  console.clear();
  EXPECT_EQ(CellResult(7, 0, 1), 0);
  EXPECT_TRUE(console.lines().empty());
  walker_.reset();
  EXPECT_EQ(console.lines().back().text.rfind("___Destroying Matrix Walker @ ", 0), 0u);
}

}  // namespace
}  // namespace walker_test
