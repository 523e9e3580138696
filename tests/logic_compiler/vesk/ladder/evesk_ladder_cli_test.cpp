// Ladder blocks of the newer family through the command-line road
// (`logicc vesk-pdt`): drawings that must compile (their code run on the
// stack machine against the drawn graph), and mistakes of a drawing, each
// named by its number at its cell.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sorn/tolv_errors.h"
#include "tolv/tolvhost.h"
#include "vesk/evesk_compiler.h"
#include "vesk/evesk_ladder_fixture.h"
#include "vesk/evesk_slot_model.h"
#include "host/evesk_command.h"

namespace vesk_test {
namespace {

class LadderCli : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vesk_ladder_cli_XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
    return dir_ + "/" + name;
  }
  // Compiles the block B whose rungs are ladder, with more description
  // lines; the exit status.
  int Compile(const std::string& ladder, const std::string& more = "") {
    Write("b.lad", ladder);
    const std::string desc = Write("b.txt", "name B\nmatrix b.lad\n" + more);
    std::vector<const char*> argv{"vesk-pdt", "-o", dir_.c_str(), desc.c_str()};
    out_.clear();
    err_.clear();
    return VeskCommand(static_cast<int>(argv.size()), argv.data(), out_, err_);
  }
  bool Written() const { return std::filesystem::exists(dir_ + "/logic/LDPROG1/B/B.pdt"); }
  // The code between the block's start and end byte, from its block file.
  Bytes Body() const {
    std::ifstream in(dir_ + "/logic/LDPROG1/B/B.pdt", std::ios::binary);
    const std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (s.size() < 4) return {};
    const std::size_t header = static_cast<unsigned char>(s[2]) | (static_cast<unsigned char>(s[3]) << 8);
    if (header + 2 > s.size()) return {};
    return Bytes(s.begin() + static_cast<long>(header) + 1, s.end() - 1);
  }
  // The error and warning lines of the run.
  std::vector<std::string> Errors() const {
    std::vector<std::string> lines;
    std::istringstream in(err_);
    for (std::string line; std::getline(in, line);)
      if (line.find("error ") != std::string::npos || line.find("warning ") != std::string::npos)
        lines.push_back(line);
    return lines;
  }
  // Whether an error or warning line names code at (row, column).
  bool Has(long code, int row, int column) const {
    const std::string number = " " + std::to_string(code) + ":";
    const std::string cell = "[B\\" + std::to_string(row) + "\\" + std::to_string(column) + "\\0]";
    for (const std::string& line : Errors())
      if ((line.find("error" + number) != std::string::npos ||
           line.find("warning" + number) != std::string::npos) &&
          line.find(cell) != std::string::npos)
        return true;
    return false;
  }
  int Count(long code) const {
    int n = 0;
    for (const std::string& line : Errors())
      n += line.find("error " + std::to_string(code) + ":") != std::string::npos ||
           line.find("warning " + std::to_string(code) + ":") != std::string::npos;
    return n;
  }

  std::string dir_, out_, err_;
};

// OR groups of three rows in series, joined and forked again in one
// column each: compiled, and the code gives the coil the AND of the
// groups' ORs for every input pattern.
TEST_F(LadderCli, ThreeByThreeOrGroupsCompileToTheirTruthTable) {
  const char* grids[] = {
      "* C:%I1 -/LRB C:%I2 -/LRB C:%I3 -/LRB Q:%Q1\n"
      "| C:%I4 -/LRTB C:%I5 -/LRTB C:%I6 -/LTB\n"
      "| C:%I7 -/LRT C:%I8 -/LRT C:%I9 -/LT\n",
      // Four rows by three groups, and three rows by four.
      "* C:%I1 -/LRB C:%I2 -/LRB C:%I3 -/LRB Q:%Q1\n"
      "| C:%I4 -/LRTB C:%I5 -/LRTB C:%I6 -/LTB\n"
      "| C:%I7 -/LRTB C:%I8 -/LRTB C:%I9 -/LTB\n"
      "| C:%I10 -/LRT C:%I11 -/LRT C:%I12 -/LT\n",
      "* C:%I1 -/LRB C:%I2 -/LRB C:%I3 -/LRB C:%I10 -/LRB Q:%Q1\n"
      "| C:%I4 -/LRTB C:%I5 -/LRTB C:%I6 -/LRTB C:%I11 -/LTB\n"
      "| C:%I7 -/LRT C:%I8 -/LRT C:%I9 -/LRT C:%I12 -/LT\n",
  };
  const std::vector<std::vector<std::vector<int>>> groupsOf = {
      {{1, 4, 7}, {2, 5, 8}, {3, 6, 9}},
      {{1, 4, 7, 10}, {2, 5, 8, 11}, {3, 6, 9, 12}},
      {{1, 4, 7}, {2, 5, 8}, {3, 6, 9}, {10, 11, 12}},
  };
  for (std::size_t g = 0; g < std::size(grids); ++g) {
    ASSERT_EQ(Compile(grids[g]), 0) << grids[g] << err_;
    const Bytes body = Body();
    for (unsigned pattern = 0; pattern < (1u << 12); ++pattern) {
      auto in = [&](int n) { return ((pattern >> (n - 1)) & 1) != 0; };
      bool expected = true;
      for (const auto& group : groupsOf[g]) {
        bool any = false;
        for (int n : group) any = any || in(n);
        expected = expected && any;
      }
      std::map<int, bool> coils;
      ASSERT_TRUE(RunFlowCode(body, in, coils)) << grids[g];
      ASSERT_EQ(coils[1], expected) << grids[g] << "pattern " << pattern;
    }
  }
}

// Every operand of a block encodes alike at each of its places: a block
// whose rungs come twice is the code of the rungs once, twice. The rungs
// use each address once per kind of contact or coil (%I as contacts, %M
// and %Q as contacts and coils of every kind), thousands of them, so that
// the first copy is encoded afresh and the second answered from what the
// block kept of the first.
TEST_F(LadderCli, RungsDrawnTwiceAreTheirCodeTwice) {
  const char* contacts[] = {"C", "CN", "CP", "CM"};
  const char* coils[] = {"Q", "QN", "QS", "QR", "QP", "QM"};
  std::string rungs;
  for (int k = 1; k <= 1200; ++k) {
    const std::string n = std::to_string(k);
    rungs += std::string("* ") + contacts[k % 4] + ":%I" + n + " " + contacts[(k / 4) % 4] +
             ":%M" + n + " " + coils[k % 6] + ":%Q" + n + "\n";
    rungs += std::string("* ") + contacts[(k + 1) % 4] + ":%Q" + n + " " + coils[(k + 2) % 6] +
             ":%M" + n + "\n";
  }
  ASSERT_EQ(Compile(rungs), 0) << err_;
  const Bytes once = Body();
  ASSERT_FALSE(once.empty());
  ASSERT_EQ(Compile(rungs + rungs), 0) << err_;
  Bytes twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_TRUE(Body() == twice);
}

// Mistakes that used to end without a word or with a wrong one: each is
// named by its number at its cell, exits 1 and writes nothing.
TEST_F(LadderCli, MistakesOfADrawingAreNamedAtTheirCell) {
  struct Case {
    const char* what;
    const char* ladder;
    long code;
    int row, column;
  };
  const Case cases[] = {
      {"a data cell on the path", "* C:%I1 I:%R1\n", TOLV_VESK_OPERAND_ON_PATH, 0, 2},
      {"a contact without operand", "* C Q:%Q1\n", TOLV_VESK_NO_OPERAND, 0, 1},
      {"a coil without operand", "* C:%I1 Q\n", TOLV_VESK_NO_OPERAND, 0, 2},
      {"a coil mid-rung before a join",
       "* C:%I1 Q:%Q1 -/LRB Q:%Q2\n| C:%I2 -     -/LT\n", TOLV_VESK_POWER_ALREADY_TAKEN, 0, 3},
      {"DINITC", "* C:%I1 BD:DINITC:#3\n| . S/R O:%R7\n", TOLV_VESK_TABLE_NOT_DRAWN, 0, 2},
      // A coil passes no power on: a contact after it has nothing to test.
      {"a contact after a coil", "* Q:%Q1 C:%I1\n", TOLV_VESK_POWER_ALREADY_TAKEN, 0, 2},
      {"a coil after a coil", "* C:%I1 Q:%Q1 Q:%Q2\n", TOLV_VESK_POWER_ALREADY_TAKEN, 0, 3},
      // Alarm contacts test analog areas, fault contacts also %I and %Q.
      {"a high-alarm contact on %I", "* CH:%I1 Q:%Q1\n", TOLV_INVALID_REFERENCE, 0, 1},
      {"a low-alarm contact on %R", "* C:%I2 CL:%R1 Q:%Q1\n", TOLV_INVALID_REFERENCE, 0, 2},
      {"a fault contact on %R", "* CF:%R1 Q:%Q1\n", TOLV_INVALID_REFERENCE, 0, 1},
      {"DINITZ", "* C:%I1 BD:DINITZ:#3\n| . S/R O:%R7\n", TOLV_VESK_TABLE_NOT_DRAWN, 0, 2},
      // Continuation contacts and coils take no operand.
      {"a continuation coil with an operand", "* C:%I1 QC:%Q1\n* CC Q:%Q2\n",
       TOLV_VESK_OPERAND_NOT_TAKEN, 0, 2},
      {"a continuation coil with a name", "* C:%I1 QC:Nowhere\n* CC Q:%Q2\n",
       TOLV_VESK_OPERAND_NOT_TAKEN, 0, 2},
      {"a continuation contact with an operand", "* C:%I1 QC\n* CC:%I1 Q:%Q2\n",
       TOLV_VESK_OPERAND_NOT_TAKEN, 1, 1},
      // A box's data output or a data cell where the power runs, and a
      // power flow where a value is taken.
      {"a data cell between a contact and a coil", "* C:%I1 I:%R1 Q:%Q1\n",
       TOLV_VESK_OPERAND_ON_PATH, 0, 2},
      {"a data output wired on to a coil", "* C:%I1 B:ADD Q:%Q1\n| I:%R1 S/R - Q:%Q2\n| I:%R2 S\n",
       TOLV_VESK_POWER_ALREADY_TAKEN, 1, 3},
      {"a data output into a contact", "* C:%I1 B:ADD Q:%Q1\n| I:%R1 S/R C:%I2 Q:%Q2\n| I:%R2 S\n",
       TOLV_VESK_POWER_ALREADY_TAKEN, 1, 3},
      {"a data output into a box's power input",
       "* C:%I1 B:ADD Q:%Q1\n| I:%R1 S/R - - B:PULSE_FB:%R10\n| I:%R2 S . . S/R O:%M2\n"
       "| . . . I:%R3 S/R O:%R4\n",
       TOLV_OPERAND_MUST_BE_FLOW, 1, 4},
      {"a contact into a value's input", "* C:%I1 B:ADD Q:%Q1\n| C:%I2 S/R O:%R3\n| I:%R2 S\n",
       TOLV_DATA_FLOW_WRONG_SIZE, 1, 1},
      {"a coil into a box's input", "* C:%I1 B:ADD Q:%Q1\n| Q:%Q5 S/R O:%R3\n| I:%R2 S\n",
       TOLV_VESK_POWER_ALREADY_TAKEN, 1, 2},
      {"a value's wire leading nowhere", "* C:%I1 B:ADD Q:%Q1\n| I:%R1 S/R -\n| I:%R2 S\n",
       TOLV_DANGLING_HORIZONTAL, 1, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Compile(c.ladder), 1) << c.what << "\n" << err_;
    EXPECT_TRUE(Has(c.code, c.row, c.column)) << c.what << "\n" << err_;
    EXPECT_EQ(Count(kVeskStackOverflowError), 0) << c.what << "\n" << err_;
    EXPECT_EQ(Count(TOLV_BIN_NO_MEMORY), 0) << c.what << "\n" << err_;
    EXPECT_EQ(Count(TOLV_MUST_BE_BYTE_ALIGNED), 0) << c.what << "\n" << err_;
    EXPECT_FALSE(Written()) << c.what;
  }
}

// A message names what it is about: the coil or box that took the power
// a later element misses, the box pin a constant is wired to.
TEST_F(LadderCli, MessagesNameWhatTheyAreAbout) {
  const struct {
    const char* ladder;
    const char* message;
  } cases[] = {
      {"* C:%I1 B:TMR Q:%Q1 Q:%Q2\n| I:%R1 S/R O:%R2\n| I:%R3 S\n",
       "b.lad:1:15: error 13101: No power reaches this cell: the box TMR before it on the path "
       "takes the power flow and passes none on."},
      {"* C:%I1 Q:%Q1 Q:%Q2\n",
       "b.lad:1:15: error 13101: No power reaches this cell: the coil %Q00001 before it on the "
       "path takes the power flow and passes none on."},
      {"* C:%I1 B:ADD Q:%Q1\n| I:#5 S/R O:%R5\n| I:%R1 S\n",
       "b.lad:2:3: error 13073: Unexpected constant: input 1 of ADD."},
      {"* C:%I1 B:ADD Q:%Q1\n| I:%R1 S/R O:#5\n| I:%R2 S\n",
       "b.lad:2:13: error 13013: Constant cant be output: output 1 of ADD."},
      // A text table's declared length, not its text, is too long.
      {"* C:%I1 BD:DINITA:#1025:$41/L\n| . S/R O:%R7\n",
       "b.lad:1:9: error 13223: The table is declared 1025 characters long: a table holds at "
       "most 1024."},
      // The bit sequence's rules speak of the bit sequence.
      {"* C:%I1 B:BITSEQ Q:%Q1\n| I:%R10 S\n| I:%R5 S\n| I:%R1 S\n",
       "b.lad:3:3: error 13024: The end of the bit sequence lies before its start."},
      {"* C:%I1 B:BITSEQ Q:%Q1\n| I:%R10 S\n| I:%M1 S\n| I:%R1 S\n",
       "b.lad:3:3: error 13025: The start and the end of the bit sequence lie in different "
       "memory areas."},
      {"* C:%I1 B:BITSEQ Q:%Q1\n| I:%R10 S\n| I:%R12 S\n| I:%M1 S\n",
       "b.lad:4:3: error 13023: The target of the bit sequence must lie in the same kind of "
       "memory as its start (bits or words)."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Compile(c.ladder), 1) << c.ladder;
    EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
    EXPECT_EQ(err_.find("DATACELL"), std::string::npos) << err_;
    EXPECT_FALSE(Written());
  }
}

// A CALL checks the called block's header as the description's block line
// gives it: a scheduled block is a warning (the block is written), a
// block with parameters an error the call names; a line with the name
// alone says nothing of either.
TEST_F(LadderCli, CallsCheckTheHeaderTheBlockLineGives) {
  const struct {
    const char* line;
    int exit;
    std::vector<long> codes;  // the errors and warnings at the call
  } cases[] = {
      {"block Sub\n", 0, {}},
      {"block Sub 0 0\n", 0, {}},
      {"block Sub scheduled\n", 0, {TOLV_WARN_CALL_INTERRUPT}},
      {"block Sub 2 1\n", 1, {TOLV_WRONG_NUMBER_PARAMS}},
      {"block Sub 0 1 scheduled\n", 1, {TOLV_WARN_CALL_INTERRUPT, TOLV_WRONG_NUMBER_PARAMS}},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(dir_ + "/logic");
    EXPECT_EQ(Compile("* C:%I1 CALL:Sub Q:%Q1\n", c.line), c.exit) << c.line << err_;
    EXPECT_EQ(Errors().size(), c.codes.size()) << c.line << err_;
    for (long code : c.codes) EXPECT_TRUE(Has(code, 0, 2)) << c.line << err_;
    EXPECT_EQ(Written(), c.exit == 0) << c.line;
  }
  // No file of the header is written: the host holds it.
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/Sub.blk"));
}

// A text table drawn without its length names the box, not an empty
// operand: the box's length must be a constant.
TEST_F(LadderCli, ATextTableWithoutItsLengthNamesItsBox) {
  EXPECT_EQ(Compile("* C:%I1 BD:DINITA:$PUMP/L\n| .     S/R          O:%R7\n"), 1) << err_;
  EXPECT_TRUE(Has(TOLV_MUST_BE_CONSTANT, 0, 2)) << err_;
  EXPECT_NE(err_.find("Must be constant: DINITA."), std::string::npos) << err_;
  EXPECT_FALSE(Written());
}

// Six nested FOR loops: the sixth is reported once and the loops still
// pair with their ENDFORs. A FOR without its ENDFOR would leave the loop's
// end address 0 in the code: the block is refused.
TEST_F(LadderCli, ForLoopLimitsAndAnOpenLoop) {
  std::string ladder;
  for (int i = 0; i < 6; ++i) ladder += "* C:%I1 B:FOR\n| I:#1  S\n| I:#3 S\n| I:#1  S\n";
  ladder += "* C:%I2 Q:%Q1\n";
  for (int i = 0; i < 6; ++i) ladder += "* ENDFOR\n";
  EXPECT_EQ(Compile(ladder), 1) << err_;
  EXPECT_EQ(Count(TOLV_MAX_FORLOOP_NESTING_EXCEEDED), 1) << err_;
  EXPECT_TRUE(Has(TOLV_MAX_FORLOOP_NESTING_EXCEEDED, 20, 2)) << err_;
  EXPECT_EQ(Count(TOLV_FORLOOP_OUT_OF_SEQUENCE), 0) << err_;
  EXPECT_EQ(Errors().size(), 1u) << err_;
  EXPECT_FALSE(Written());

  EXPECT_EQ(Compile("* C:%I1 B:FOR\n| I:#1  S\n| I:#3 S\n| I:#1  S\n* C:%I2 Q:%Q1\n"), 1) << err_;
  EXPECT_TRUE(Has(TOLV_FORLOOP_OUT_OF_SEQUENCE, 0, 2)) << err_;
  EXPECT_EQ(Errors().size(), 1u) << err_;
  EXPECT_FALSE(Written());
}

// A mistake that stops the walk is the one reported: no second error for
// what follows from it (a wire whose vertical side meets a cell without
// the facing side is named before the walk, which would otherwise come
// back to a compiled element; a loop, MCR or jump whose partner stands in
// the rungs that the stop left uncompiled); an operand refused by two
// rules that say the same is named once.
TEST_F(LadderCli, AnErrorThatStopsTheWalkIsReportedAlone) {
  struct Case {
    const char* what;
    const char* ladder;
    long code;
    int row, column;
  };
  const Case cases[] = {
      {"a wire up into a contact without a bottom side",
       "* C:%I3 C:%I1 -/LRB Q:%Q1\n| C:%I2 -/LT\n", TOLV_DANGLING_VERTICAL, 1, 2},
      {"a continuation contact before such a wire", "* CC C:%I1 -/LRB Q:%Q1\n| C:%I2 -/LT\n",
       TOLV_DANGLING_VERTICAL, 1, 2},
      {"a rail-fed wire up into a contact without a bottom side",
       "* C:%I1 -/LRB Q:%Q1\n| -/LRT -/LT\n", TOLV_DANGLING_VERTICAL, 1, 1},
      {"a wire down into a wire without a top side", "* C:%I1 -/LRB Q:%Q1\n| C:%I2 -/LR\n",
       TOLV_DANGLING_VERTICAL, 0, 2},
      {"a FOR whose first constant does not fit",
       "* C:%I1 B:FOR\n| I:#70000,4 S\n| I:#3 S\n| I:#1 S\n* C:%I2 Q:%Q1\n* ENDFOR\n",
       TOLV_CONSTANT_WRONG_TYPE, 1, 1},
      {"a FOR whose limit does not fit inside an MCR",
       "* C:%I1 MCR:A\n* C:%I1 B:FOR\n| I:#1 S\n| I:#70000,4 S\n| I:#1 S\n* ENDFOR\n"
       "* ENDMCR:A\n* C:%I2 JMP:L\n* LBL:L\n",
       TOLV_CONSTANT_WRONG_TYPE, 3, 1},
      {"a bit sequence starting off a byte boundary",
       "* C:%I1 B:BITSEQ Q:%Q1\n| I:%M2 S\n| I:%M9 S\n| I:%M17 S\n", TOLV_MUST_BE_BYTE_ALIGNED, 1,
       1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Compile(c.ladder), 1) << c.what << "\n" << err_;
    EXPECT_TRUE(Has(c.code, c.row, c.column)) << c.what << "\n" << err_;
    EXPECT_EQ(Errors().size(), 1u) << c.what << "\n" << err_;
    EXPECT_FALSE(Written()) << c.what;
  }
}

// The numbered errors of the ladder's control elements, paths and boxes,
// one small drawing each: its number at its cell, and no files.
TEST_F(LadderCli, EachLadderErrorIsReportedAtItsCell) {
  const std::string forBox = "* C:%I1 B:FOR\n| I:#1 S\n| I:#3 S\n| I:#1 S\n";
  std::string manyMcrs, manyExits = forBox;
  for (int i = 0; i < 256; ++i) manyMcrs += "* C:%I1 MCR:M" + std::to_string(i) + "\n";
  for (int i = 255; i >= 0; --i) manyMcrs += "* ENDMCR:M" + std::to_string(i) + "\n";
  for (int i = 0; i < 21; ++i) manyExits += "* C:%I2 EXITFOR\n";
  manyExits += "* ENDFOR\n";
  struct Case {
    std::string what, ladder, more;
    long code;
    int row, column;
  };
  const Case cases[] = {
      {"backward MCR", "* ENDMCR:X\n* C:%I1 MCR:X\n* C:%I2 Q:%Q1\n", "", TOLV_BACKWARD_MCR, 0, 1},
      {"ENDMCR of an outer MCR", "* C:%I1 MCR:A\n* C:%I2 MCR:B\n* ENDMCR:A\n* ENDMCR:B\n", "",
       TOLV_MCR_NESTING, 2, 1},
      {"ENDMCR twice", "* C:%I1 MCR:A\n* ENDMCR:A\n* C:%I1 MCR:A\n* ENDMCR:A\n", "",
       TOLV_MULTI_DEF_LABEL_OR_ENDMCR, 3, 1},
      {"256 nested MCRs", manyMcrs, "", TOLV_MAX_MCR_NESTING_EXCEEDED, 255, 2},
      {"open MCR", "* C:%I1 MCR:A\n* C:%I2 Q:%Q1\n", "", TOLV_MCR_UNDEFINED, 0, 2},
      {"21 EXITFOR in one loop", manyExits, "", TOLV_TOO_MANY_EXIT_FOR, 24, 2},
      {"EXITFOR outside a loop", "* C:%I1 EXITFOR\n", "", TOLV_FORLOOP_OUT_OF_SEQUENCE, 0, 2},
      {"ENDFOR outside a loop", "* ENDFOR\n", "", TOLV_FORLOOP_OUT_OF_SEQUENCE, 0, 1},
      {"a jump out of a loop",
       forBox + "* C:%I2 JMP:Out\n* ENDFOR\n* LBL:Out\n* C:%I3 Q:%Q1\n", "",
       TOLV_CANT_JUMP_IN_OR_OUT_OF_FOR_LOOP, 4, 2},
      {"a loop across an MCR", forBox + "* C:%I2 MCR:A\n* ENDFOR\n* ENDMCR:A\n", "",
       TOLV_ILLEGAL_FORLOOP_MCR_NESTING, 5, 1},
      {"a jump to no label", "* C:%I1 JMP:Nowhere\n", "", TOLV_LABEL_NOT_DECLARED, 0, 2},
      {"a label twice", "* LBL:A\n* LBL:A\n* C:%I1 JMP:A\n", "", TOLV_MULTI_DEF_LABEL_OR_ENDMCR, 1,
       1},
      {"a call of an unknown block", "* C:%I1 CALL:Nowhere\n", "", TOLV_BLOCK_NOT_FOUND, 0, 2},
      {"two terminals with EXITFOR",
       forBox + "* C:%I2 -/LRB Q:%Q1\n| .     -/TR EXITFOR\n* ENDFOR\n", "",
       TOLV_UNEXPECTED_RUNG_TERMINAL, 5, 3},
      {"a call in a downloadable block", "* C:%I1 CALL:Nowhere\n", "downloadable 1\n",
       TOLV_12549_NOT_SUPPORTED_IN_DLB, 0, 2},
      {"an ENDMCR without its MCR", "* C:%I1 MCR:A\n* ENDMCR:B\n* ENDMCR:A\n", "", TOLV_MCR_MISSING,
       1, 1},
      {"a call without a block name", "* C:%I1 CALL\n", "", TOLV_BLOCK_NAME_MISSING, 0, 2},
      {"an output wired to a data cell and on", "* C:%I1 B:ADD Q:%Q1\n| I:%R1 S/RB O:%R3\n| I:%R2 S/T\n",
       "", TOLV_MULTIPLE_OPERANDS, 1, 3},
      {"two continuation coils in a rung", "* C:%I1 -/LRB QC\n| C:%I2 -/LTR QC\n* CC Q:%Q1\n", "",
       TOLV_MULTI_CONT_ON_RUNG, 0, 3},
      {"sequence start byte-aligned", "* C:%I1 B:BITSEQ Q:%Q1\n| I:%M2 S\n| I:%M2 S\n| I:%M9 S\n",
       "", TOLV_MUST_BE_BYTE_ALIGNED, 1, 1},
      {"sequence end in another area", "* C:%I1 B:BITSEQ Q:%Q1\n| I:%R10 S\n| I:%M1 S\n| I:%R1 S\n",
       "", TOLV_DOIO_ST_END_DIFF_AREA, 2, 1},
      {"sequence end before its start",
       "* C:%I1 B:BITSEQ Q:%Q1\n| I:%R10 S\n| I:%R5 S\n| I:%R1 S\n", "", TOLV_DOIO_ST_BEFORE_END,
       2, 1},
      {"an operand cell that nothing reads", "* C:%I1 Q:%Q1\n| I:%R1\n", "",
       TOLV_DISCONNECTED_OPERAND, 1, 1},
      {"a coil on %I with the input check an error", "* C:%I1 Q:%I9\n", "coilinput 2\n",
       TOLV_INVALID_REFERENCE, 0, 2},
      {"a box whose left neighbour passes no power",
       "* C:%I1/l B:ADD Q:%Q1\n| I:%R1 S/R O:%R3\n| I:%R2 S\n", "", TOLV_OPERAND_MUST_BE_FLOW, 0,
       1},
      {"sequence target in another kind of area",
       "* C:%I1 B:BITSEQ Q:%Q1\n| I:%R10 S\n| I:%R12 S\n| I:%M1 S\n", "", TOLV_DOIO_DST_WRONG_AREA,
       3, 1},
      // A label stands alone in its rung: a path drawn below it, or the
      // label drawn below a path or behind a contact, is refused.
      {"a path drawn below a label", "* LBL:A\n| C:%I1 Q:%Q1\n* C:%I2 JMP:A\n", "",
       TOLV_DISCONNECTED_INSTRUCTION, 1, 1},
      {"a label drawn below a path", "* C:%I1 Q:%Q1\n| LBL:A\n* C:%I2 JMP:A\n", "",
       TOLV_DISCONNECTED_INSTRUCTION, 1, 1},
      {"a label behind a contact", "* C:%I1 LBL:A\n* C:%I2 JMP:A\n", "",
       TOLV_UNEXPECTED_END_OF_RUNG, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_NE(Compile(c.ladder, c.more), 0) << c.what << "\n" << err_;
    EXPECT_TRUE(Has(c.code, c.row, c.column)) << c.what << "\n" << err_;
    EXPECT_EQ(Count(TOLV_VESK_INTERNAL_ERROR), 0) << c.what << "\n" << err_;
    EXPECT_FALSE(Written()) << c.what;
  }
  // A continuation coil with no continuation contact after it: a
  // warning at the coil; a continuation contact later clears it.
  Compile("* C:%I1 QC\n");
  EXPECT_TRUE(Has(TOLV_CONT_COIL_WITH_NO_CONT_CON, 0, 2)) << err_;
  EXPECT_EQ(Compile("* C:%I1 QC\n* CC Q:%Q1\n"), 0) << err_;
  EXPECT_EQ(Count(TOLV_CONT_COIL_WITH_NO_CONT_CON), 0) << err_;
  // Warnings that leave the block written: a label no jump uses, named at
  // its rung's first cell; a coil on %I with the input check a warning.
  EXPECT_EQ(Compile("* LBL:Unused\n* C:%I1 Q:%Q1\n"), 0) << err_;
  EXPECT_TRUE(Has(TOLV_LABEL_NOT_REFERENCED, 0, 1)) << err_;
  EXPECT_TRUE(Written());
  EXPECT_EQ(Compile("* C:%I1 Q:%I9\n", "coilinput 1\n"), 0) << err_;
  EXPECT_TRUE(Has(TOLV_12573_WRN_INVALID_MEM_AREA, 0, 2)) << err_;
  EXPECT_TRUE(Written());
  EXPECT_EQ(Compile("* C:%I1 Q:%I9\n"), 0) << err_;
  EXPECT_EQ(Errors().size(), 0u) << err_;
  // An IEC transition in a function block.
  const std::string guid = "{0D8B1A52-0000-4000-8000-000000000001}";
  EXPECT_EQ(Compile("* CT:%I1:" + guid + " Q:%Q1\n", "subtype 2\ntransition " + guid + " 5\n"), 0)
      << err_;
  EXPECT_TRUE(Has(TOLV_12510_IEC_TRANS_IN_UDFB, 0, 1)) << err_;
}

// The rules of the boxes that keep an instance of their own, each reached
// from a drawing: the timers' and counters' three words (363 to 373, 616
// to 618), the sequence record's (170) and the PID loops' forty (334,
// 335), the drum's pairs of inputs and outputs (345), the latches'
// instance in a function block (634, 635), the older kind of timer in a
// function block and in a downloadable block; and which of their inputs
// and outputs may be left unwired.
TEST_F(LadderCli, TheRulesOfBoxesWithAnInstanceAreReachedFromADrawing) {
  // A timer at column 2: PV and R below the head, CV to the right.
  auto timer = [](const std::string& box, const std::string& pv, const std::string& r,
                  const std::string& cv) {
    return "* C:%I1 B:" + box + ":%R10 Q:%Q1\n| " + pv + " S" + (cv.empty() ? "" : "/R " + cv) +
           "\n| " + r + " S\n";
  };
  auto record = [](const std::string& trig, const std::string& data) {
    return "* C:%I1 B:SER_REC:%R20 Q:%Q1\n| I:%M1 S/R O:%R30\n| " + trig + " S\n| " + data +
           " S\n| I:#4 S\n";
  };
  auto pid = [](const std::string& box, const std::string& sp, const std::string& pv,
                const std::string& cv) {
    return "* C:%I1 B:" + box + ":%R100 Q:%Q1\n| " + sp + " S/R " + cv + "\n| " + pv + " S\n";
  };
  // A drum: R, JOG, STEP, DWELL, FAULT below the head; CMD, ST, DT, FT on
  // its right (every output of the set is required: a drum leaves none
  // unwired but those a case is about).
  auto drum = [](const std::string& dwell, const std::string& fault, const std::string& dt,
                 const std::string& ft) {
    auto right = [](const std::string& cell) { return cell == "." ? "" : "/R " + cell; };
    return "* C:%I1 B:DRUM_SEQ:%R200 Q:%Q1\n| . S/R O:%R210\n| . S/R O:%R211\n"
           "| I:%R212 S" + right(dt) + "\n| " + dwell + " S" + right(ft) + "\n| " + fault +
           " S\n";
  };
  const std::string fb = "subtype 2\nlocation Y0 9 0 1\ninstancesizes B 2 2\n";
  struct Finding {
    long code;
    int row, column;
  };
  struct Case {
    std::string what, ladder, more;
    std::vector<Finding> findings;  // errors and warnings, all of them
    bool written;
    bool others = false;  // other findings besides (an unwired output)
  };
  const Case cases[] = {
      {"a timer whose PV stands on the preset word", timer("TON3_T", "I:%R11", ".", "O:%R10"), "",
       {}, true},
      {"its PV on the instance's own word", timer("TON3_T", "I:%R12", ".", "O:%R10"), "",
       {{TOLV_OVERLAP_FB_IMPLICIT_AREA, 1, 1}}, false},
      {"its PV on the current value", timer("CTU3", "I:%R10", ".", "O:%R13"), "",
       {{TOLV_OVERLAP_FB_IMPLICIT_AREA, 1, 1}}, false},
      {"its CV on the preset word", timer("TOF3_S", "I:%R13", ".", "O:%R11"), "",
       {{TOLV_OVERLAP_FB_IMPLICIT_AREA, 1, 3}}, false},
      {"a timer in another area than its operands", timer("TRT3_K", "I:%R5", "I:%M9", "O:%R6"),
       "", {}, true},
      {"a timer without its PV", timer("TON3_T", ".", ".", "O:%R10"), "",
       {{TOLV_MISSING_INPUT_OPERAND, 1, 1}}, false},
      {"an older kind of timer in a function block", timer("TON3_T", "I:%R11", ".", "O:%R10"), fb,
       {{TOLV_12501_LEGACY_TIMERS_IN_UDFB, 0, 2}}, true},
      {"a counter in a function block", timer("CTU3", "I:%R11", ".", "O:%R10"), fb, {}, true},
      {"an older kind of timer in a downloadable block",
       timer("TOF3_H", "I:%R11", ".", "O:%R10"), "downloadable 1\n",
       {{TOLV_12549_NOT_SUPPORTED_IN_DLB, 0, 2}}, false},
      {"a counter in a downloadable block", timer("CTD3", "I:%R11", ".", "O:%R10"),
       "downloadable 1\n", {}, true},
      {"a record's DATA on the instance's first word", record("I:%M9", "I:%R20"), "", {}, true},
      {"a record's DATA on its second", record("I:%M9", "I:%R21"), "",
       {{TOLV_OVERLAP_FB_IMPLICIT_AREA, 3, 1}}, false},
      {"a record's DATA on its third", record(".", "I:%R22"), "",
       {{TOLV_OVERLAP_FB_IMPLICIT_AREA, 3, 1}}, false},
      {"a record without TRIG and DATA", record(".", "."), "", {}, true},
      {"a record without LEN", "* C:%I1 B:SER_REC:%R20 Q:%Q1\n| I:%M1 S/R O:%R30\n| . S\n| . S\n"
       "| . S\n", "", {{TOLV_MISSING_INPUT_OPERAND, 4, 1}}, false},
      {"a PID on its three shared words", pid("PID_STD", "I:%R115", "I:%R117", "O:%R116"), "", {},
       true},
      {"a PID's SP on its instance", pid("PID_PAR", "I:%R116", "I:%R117", "O:%R140"), "",
       {{TOLV_OVERLAP_FB_IMPLICIT_AREA, 1, 1}}, false},
      {"a PID's PV on its first word", pid("PID_STD", "I:#7", "I:%R100", "O:%R99"), "",
       {{TOLV_OVERLAP_FB_IMPLICIT_AREA, 2, 1}}, false},
      {"a PID's CV on its last word", pid("PID_PAR", "I:%R1", "I:%R2", "O:%R139"), "",
       {{TOLV_OVERLAP_FB_IMPLICIT_AREA, 1, 3}}, false},
      {"a drum with both pairs and no R, JOG", drum("I:%R220", "I:%R221", "O:%R213", "O:%M17"),
       "", {}, true},
      {"a drum's dwell time without its output", drum("I:%R220", "I:%R221", ".", "O:%M17"), "",
       {{TOLV_DRUM_DWELL_JOINT_OPTIONALITY, 4, 1}}, false, true},
      {"a drum's dwell output without its time", drum(".", "I:%R221", "O:%R213", "O:%M17"), "",
       {{TOLV_DRUM_DWELL_JOINT_OPTIONALITY, 3, 3}}, false},
      {"a drum's fault time without its output", drum("I:%R220", "I:%R221", "O:%R213", "."), "",
       {{TOLV_DRUM_FAULT_JOINT_OPTIONALITY, 5, 1}}, false, true},
      {"a drum's fault output without its time", drum("I:%R220", ".", "O:%R213", "O:%M17"), "",
       {{TOLV_DRUM_FAULT_JOINT_OPTIONALITY, 4, 3}}, false},
      {"a drum without its STEP",
       "* C:%I1 B:DRUM_SEQ:%R200 Q:%Q1\n| . S/R O:%R210\n| . S/R O:%R211\n| . S/R O:%R213\n"
       "| I:%R220 S/R O:%M17\n| I:%R221 S\n", "",
       {{TOLV_MISSING_INPUT_OPERAND, 3, 1}}, false},
      {"a latch whose instance is no member of the function block",
       "* C:%I1 B:LATCH_RS:%R300 Q:%Q1\n| I:%M1 S/R O:%M17\n| I:%M9 S\n", fb,
       {{TOLV_12530_WRN_INSTANCE_NOT_MEMBER, 0, 2}}, true},
      {"a latch whose instance is a parameter of the function block",
       "* C:%I1 B:LATCH_SR:Inst Q:%Q1\n| I:%M1 S/R O:%M17\n| I:%M9 S\n",
       fb + "output Inst 2 1\nlocation Inst 9 2\n", {}, true},
      {"a latch in a plain block",
       "* C:%I1 B:LATCH_RS:%R300 Q:%Q1\n| I:%M1 S/R O:%M17\n| I:%M9 S\n", "", {}, true},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(dir_ + "/logic");
    std::filesystem::remove_all(dir_ + "/_MAIN");
    const int exit = Compile(c.ladder, c.more);
    EXPECT_EQ(exit, c.written ? 0 : 1) << c.what << "\n" << err_;
    if (!c.others) { EXPECT_EQ(Errors().size(), c.findings.size()) << c.what << "\n" << err_; }
    for (const Finding& f : c.findings)
      EXPECT_TRUE(Has(f.code, f.row, f.column)) << c.what << "\n" << err_;
    const bool written = Written() || std::filesystem::exists(dir_ + "/_MAIN/_MAIN.pdt");
    EXPECT_EQ(written, c.written) << c.what;
  }
}

// A timer's frame as the tests' own reader reads it: its code, the EN
// flow, PV, the unwired R, the instance, CV and the ENO.
TEST_F(LadderCli, ATimersOperandsReachTheirSlots) {
  ASSERT_EQ(Compile("* C:%I1 B:TON3_T:%R10 Q:%Q1\n| I:%R11 S/R O:%R10\n| . S\n"), 0) << err_;
  Frame frame;
  ASSERT_TRUE(ReadFrame(Body(), frame)) << ::testing::PrintToString(Body());
  EXPECT_EQ(frame.code, 0x0365);
  std::vector<std::pair<std::uint8_t, std::uint64_t>> read;
  for (const FrameOperand& op : frame.operands) read.emplace_back(op.tag, op.value);
  // Word references give their byte offset: %R11 is byte 20, %R10 byte 18.
  const std::vector<std::pair<std::uint8_t, std::uint64_t>> expected{
      {0x06, 0}, {0x09, 20}, {0x01, 0}, {0x09, 18}, {0x09, 18}, {0x07, 0}};
  EXPECT_EQ(read, expected);
}

}  // namespace
}  // namespace vesk_test
