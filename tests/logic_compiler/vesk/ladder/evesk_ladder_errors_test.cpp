// Ladder blocks of the newer family through the command-line road
// (`logicc vesk-pdt`): the numbered errors of the rung walk, the boxes and
// their data flow that a user's drawing reaches, each the smallest drawing
// that shows it, named at its place in the matrix file (FILE:LINE:COL),
// with its number and its text; a block with an error writes no files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/matrixtext.h"
#include "sorn/tolv_errors.h"
#include "vesk/evesk_compiler.h"
#include "host/evesk_command.h"

namespace {

class LadderErrors : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vesk_ladder_errors_XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Compiles the block B whose rungs are ladder, with more description
  // lines; the exit status.
  int Compile(const std::string& ladder, const std::string& more = "") {
    std::ofstream(dir_ + "/b.lad", std::ios::binary) << ladder;
    std::ofstream(dir_ + "/b.txt", std::ios::binary) << "name B\nmatrix b.lad\n" + more;
    const std::string desc = dir_ + "/b.txt";
    std::vector<const char*> argv{"vesk-pdt", "-o", dir_.c_str(), desc.c_str()};
    out_.clear();
    err_.clear();
    return VeskCommand(static_cast<int>(argv.size()), argv.data(), out_, err_);
  }
  bool Written() const { return std::filesystem::exists(dir_ + "/logic/LDPROG1/B/B.pdt"); }
  // The lines of standard error that report an error or a warning.
  std::vector<std::string> Reports() const {
    std::vector<std::string> lines;
    std::istringstream in(err_);
    for (std::string line; std::getline(in, line);)
      if (line.find("error") != std::string::npos || line.find("warning") != std::string::npos)
        lines.push_back(line);
    return lines;
  }

  std::string dir_, out_, err_;
};

// A structure of the given size in bytes (its last INT member ends there),
// and two variables of it.
std::string Structure(int bytes) {
  return "struct Rec\nmember Rec first INT 0\nmember Rec last INT " + std::to_string(bytes - 2) +
         "\nvar A Rec %R1\nvar B Rec %R2000\n";
}

// A structure value passed from a MOVE_ANY to a COPY_MEM through the
// rung's data-flow area (the value's output is at line 2, column 9).
const char kStructureFlow[] =
    "* C:%I1 B:MOVE_ANY - B:COPY_MEM Q:%Q1\n"
    "| I:A   S/R      - S/LR       O:%M1\n"
    "| .     .        I:%R900 S/R  O:B\n";

// Each error alone, at its place: the matrix file's line and column of the
// cell, the number and the text.
TEST_F(LadderErrors, EachErrorIsNamedAtItsPlaceInTheMatrixFile) {
  struct Case {
    std::string what, ladder, more, place;  // place: "LINE:COL"
    long code;
    std::string text;
  };
  const Case cases[] = {
      // A wire whose right side leads nowhere: the lower row's power has no
      // way on (it used to be named at the coil as an unexpected end).
      {"a lower row's wire drawn on into an empty cell",
       "* C:%I1 -/LRB Q:%Q1\n| C:%I2 -/LTR\n", "", "2:9", TOLV_DANGLING_HORIZONTAL,
       "Dangling horizontal."},
      {"a wire drawn on into an empty cell", "* C:%I1 -/LR\n", "", "1:9",
       TOLV_DANGLING_HORIZONTAL, "Dangling horizontal."},
      {"a wire without its right side before the coil", "* C:%I1 -/L Q:%Q1\n", "", "1:9",
       TOLV_DANGLING_HORIZONTAL, "Dangling horizontal."},
      // Wires drawn round in a square lead the path back to its own fork.
      {"a loop of wires", "* C:%I1 -/LRB -/LB\n| .     -/TR  -/TL\n", "", "1:9",
       TOLV_INVALID_CIRCULAR_EXPRESSION, "Invalid circular expression."},
      {"a jump without its label's name", "* C:%I1 JMP\n", "", "1:9", TOLV_MISSING_LABELNAME,
       "Missing labelname."},
      {"a label without its name", "* LBL\n* C:%I1 Q:%Q1\n", "", "1:3", TOLV_MISSING_LABELNAME,
       "Missing labelname."},
      // The length of a data-initialisation box is a constant of its head.
      {"a text table without the box's length", "* C:%I1 BD:DINITA:$PUMP/L\n| . S/R O:%R7\n", "",
       "1:9", TOLV_MUST_BE_CONSTANT, "Must be constant: DINITA."},
      {"a number table without the box's length", "* C:%I1 BD:DINITN:=1,2/L\n| . S/R O:%R7\n", "",
       "1:9", TOLV_MUST_BE_CONSTANT, "Must be constant: DINITN."},
      // ^3 names the third parameter reference of the block: it has one.
      {"a parameter the block does not have", "# rung 1\n* C:^3 Q:%Q1\n",
       "subtype 1\ninput A 7 1\n", "2:3", TOLV_PSB_INDEX_OUT_OF_RANGE, "Psb index out of range."},
      // ^513 is element 2 of parameter 1 (the element in the high byte).
      {"a presence test of an array parameter's element",
       "* C:%I1 B:ARGPRES Q:%Q1\n| I:^513 S/R O:%M1\n", "subtype 1\ninput A 7 4\n", "2:3",
       TOLV_12533_ARGPRES_ARRAYHEADONLY, "Argpres arrayheadonly."},
      // A structure carried into ADD: only the copy boxes take one.
      {"a structure value into an ADD",
       "* C:%I1 B:MOVE_ANY - B:ADD Q:%Q1\n| I:A S/R - S/LR O:%R5\n| . . I:%R3 S\n", Structure(4),
       "2:11", TOLV_12551_DATA_FLOW_WRONG_TYPE, "Data flow wrong type."},
      // The data-flow area of a rung holds 1024 bytes.
      {"a 1026-byte structure through the data-flow area", kStructureFlow, Structure(1026), "2:9",
       TOLV_DATA_FLOW_EXCEEDS_RUNG_LIMIT, "Data flow exceeds rung limit."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Compile(c.ladder, c.more), 1) << c.what << "\n" << err_;
    const std::vector<std::string> reports = Reports();
    ASSERT_EQ(reports.size(), 1u) << c.what << "\n" << err_;
    const std::string expected = dir_ + "/b.lad:" + c.place + ": error " +
                                 std::to_string(c.code) + ": " + c.text + " in block B";
    EXPECT_EQ(reports[0].rfind(expected, 0), 0u) << c.what << "\n" << err_;
    EXPECT_FALSE(Written()) << c.what;
  }
}

// An operand refused at one contact is refused again at every other place
// it stands: contacts of the same and of another kind, and a coil, each
// named at its own cell (an operand's encoding is kept for the block only
// when it reported nothing).
TEST_F(LadderErrors, ARefusedOperandIsNamedAtEveryPlace) {
  EXPECT_EQ(Compile("* C:%M3.2 Q:%Q1\n* CN:%M3.2 Q:%Q2\n* C:%M3.2 QS:%M3.2\n"), 1) << err_;
  const std::vector<std::string> reports = Reports();
  const char* places[] = {"1:3", "2:3", "3:3", "3:11"};
  ASSERT_EQ(reports.size(), std::size(places)) << err_;
  for (std::size_t i = 0; i < reports.size(); ++i)
    EXPECT_EQ(reports[i].rfind(dir_ + "/b.lad:" + places[i] + ": error " +
                                   std::to_string(TOLV_MUST_BE_BYTE_ALIGNED) +
                                   ": Must be byte aligned: %M00003.2.",
                               0),
              0u)
        << err_;
  EXPECT_FALSE(Written());
}

// A structure takes its own size in the data-flow area (it used to take
// a word's): one that fills the area exactly passes, one byte more does
// not.
TEST_F(LadderErrors, AStructureValueTakesItsOwnSizeInTheDataFlowArea) {
  EXPECT_EQ(Compile(kStructureFlow, Structure(1024)), 0) << err_;
  EXPECT_TRUE(Written());
  EXPECT_EQ(Compile(kStructureFlow, Structure(1025)), 1) << err_;
  EXPECT_NE(err_.find("error 13019: Data flow exceeds rung limit."), std::string::npos) << err_;
}

// The two stacks of a rung hold at most 254 values: 256 rows joined in one
// column hold 255 on the branch stack (the text names that stack, at the
// row whose power is held last), 255 rows compile; a node copied for 300
// coils overflows the power-flow stack.
TEST_F(LadderErrors, TheStackThatOverflowsIsNamed) {
  auto joined = [](int rows) {
    std::string text = "* C:%I1 -/LRB Q:%Q1\n";
    for (int r = 1; r + 1 < rows; ++r) text += "| C:%I2 -/LTB\n";
    return text + "| C:%I3 -/LT\n";
  };
  EXPECT_EQ(Compile(joined(255)), 0) << err_;
  std::filesystem::remove_all(dir_ + "/logic");
  EXPECT_EQ(Compile(joined(256)), 1);
  std::vector<std::string> reports = Reports();
  ASSERT_EQ(reports.size(), 1u) << err_;
  EXPECT_EQ(reports[0].rfind(dir_ + "/b.lad:255:3: error 8142: The rung is too complex: the branch "
                                    "stack overflowed.",
                             0),
            0u)
      << err_;
  EXPECT_FALSE(Written());
  std::string copies = "* C:%I1 -/LRB Q:%Q1\n";
  for (int r = 1; r < 300; ++r)
    copies += "| . -/TR" + std::string(r + 1 < 300 ? "B" : "") + " Q:%Q" + std::to_string(r + 1) + "\n";
  EXPECT_EQ(Compile(copies), 1);
  reports = Reports();
  ASSERT_EQ(reports.size(), 1u) << err_;
  EXPECT_EQ(reports[0].rfind(dir_ + "/b.lad:1:9: error 8142: The rung is too complex: the "
                                    "power-flow stack overflowed.",
                             0),
            0u)
      << err_;
}

// A matrix file from which no rung can be built: the file is named, and
// the compile's own error follows.
TEST_F(LadderErrors, AMatrixWithoutRungs) {
  for (const char* ladder : {"", "# only a comment\n\n"}) {
    EXPECT_EQ(Compile(ladder), 1) << err_;
    EXPECT_NE(err_.find(dir_ + "/b.lad: error 13433: no rungs can be built from this matrix text"),
              std::string::npos)
        << err_;
    EXPECT_NE(err_.find("error 13005: Bin init fail. in block B"), std::string::npos) << err_;
    EXPECT_FALSE(Written());
  }
}

// The place of a cell in the matrix text: comment and "cols" lines are
// counted as lines but are no rows; a mark may be glued to the first cell;
// tabs separate cells too; a cell after the row's last word has only its
// line.
TEST(LadderCellPlace, CellsAreFoundWhereTheReaderFindsThem) {
  const std::string text = "cols 6\n# rung 1\n*C:%I1\t-/LR  Q:%Q1\n\n| C:%I2\n";
  struct Case {
    int row, column;
    long line, textColumn;
  } cases[] = {{0, 0, 3, 1}, {0, 1, 3, 2}, {0, 2, 3, 8}, {0, 3, 3, 14},
               {1, 0, 5, 1}, {1, 1, 5, 3}, {1, 3, 5, 0}};
  for (const Case& c : cases) {
    long line = -1, textColumn = -1;
    ASSERT_TRUE(data::MatrixTextCellPlace(text, c.row, c.column, line, textColumn))
        << c.row << "," << c.column;
    EXPECT_EQ(line, c.line) << c.row << "," << c.column;
    EXPECT_EQ(textColumn, c.textColumn) << c.row << "," << c.column;
  }
  long line = 0, textColumn = 0;
  EXPECT_FALSE(data::MatrixTextCellPlace(text, 2, 1, line, textColumn));
  EXPECT_FALSE(data::MatrixTextCellPlace(text, -1, 1, line, textColumn));
}

}  // namespace
