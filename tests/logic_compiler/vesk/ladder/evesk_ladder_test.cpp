// Ladder blocks of the newer family: exact code of small drawn rungs
// (worked out by hand from the stack code), a stack evaluator of the
// power-flow bytes checked against the drawn graph, and end-of-block
// errors that leave no files.
#include <random>
#include <string>
#include <vector>

#include "data/builddata.h"
#include "vesk/evesk_ladder_fixture.h"
#include "sorn/sorn_vesk.h"

namespace vesk_test {
namespace {

using Ladder = LadderFixture;

Bytes I(int n) { return BitOperand(0x10, (n - 1) / 8, static_cast<std::uint8_t>(1u << ((n - 1) % 8))); }
Bytes Q(int n) { return BitOperand(0x12, (n - 1) / 8, static_cast<std::uint8_t>(1u << ((n - 1) % 8))); }

TEST_F(Ladder, ABlockWithoutLadderIsItsStartAndEndByte) {
  for (const char* name : {"_MAIN", "_main", "Sub"}) {
    UseBlock(name, std::string(name) != "Sub");
    compiler_.reset();
    bool ok = false, write = false;
    EXPECT_TRUE(CompileLadder(nullptr, &ok, &write)) << name;
    EXPECT_TRUE(ok && write) << name;
    const bool main = std::string(name) != "Sub";
    Bytes file = ReadFile(Base(name) + ".pdt");
    ASSERT_GE(file.size(), 2u) << name;
    EXPECT_EQ(Slice(file, file.size() - 2, 2), main ? Bytes({0x36, 0x38}) : Bytes({0x37, 0x39}))
        << name;
  }
}

TEST_F(Ladder, RungsCompileToTheirStackCode) {
  struct Case {
    const char* what;
    const char* text;
    Bytes body;
  };
  const Case cases[] = {
      {"series", "* C:%I1 C:%I2 Q:%Q1\n", Cat({{0x01, 0x1C}, I(1), {0x1C}, I(2), {0x0D}, Q(1)})},
      {"parallel", "* C:%I1 -/LRB Q:%Q1\n| C:%I2 -/LT\n",
       Cat({{0x01, 0x1C}, I(1), {0x2F, 0x01, 0x1C}, I(2), {0x31, 0x0D}, Q(1)})},
      {"three rows", "* C:%I1 -/LRB Q:%Q1\n| C:%I2 -/LTB\n| C:%I3 -/LT\n",
       Cat({{0x01, 0x1C}, I(1), {0x2F, 0x01, 0x1C}, I(2), {0x2F, 0x01, 0x1C}, I(3), {0x31, 0x31, 0x0D},
            Q(1)})},
      {"nested parallel", "* C:%I1 C:%I2 -/LRB Q:%Q1\n| C:%I3 -/LRB -/LT\n| C:%I4 -/LT\n",
       Cat({{0x01, 0x1C}, I(1), {0x1C}, I(2), {0x2F, 0x01, 0x1C}, I(3), {0x2F, 0x01, 0x1C}, I(4),
            {0x31, 0x31, 0x0D}, Q(1)})},
      // One vertical wire joins the first two rows and forks them again:
      // the join closes (0x31) and its result is copied (0x2C) for the
      // lower row, which waits on the path stack.
      {"two parallels in series",
       "* C:%I1 -/LRB C:%I3 -/LRB Q:%Q1\n| C:%I2 -/LTR C:%I4 -/LT\n",
       Cat({{0x01, 0x1C}, I(1), {0x2F, 0x01, 0x1C}, I(2), {0x31, 0x2C, 0x1C}, I(3), {0x2F, 0x1C},
            I(4), {0x31, 0x0D}, Q(1)})},
      // A bridge between the two lower rows, which join the top row in its
      // own join column: the lower pair's join waits (0x2F) for the bridged
      // row instead of running down into it.
      {"bridge below a row",
       "* C:%I1 C:%I2 -     -/LRB Q:%Q1\n| C:%I4 -/LRB C:%I5 -/LTB\n| C:%I7 -/LRT C:%I8 -/LT\n",
       Cat({{0x01, 0x1C}, I(1), {0x1C}, I(2), {0x2F, 0x01, 0x1C}, I(4), {0x2F, 0x01, 0x1C}, I(7),
            {0x31, 0x2C, 0x1C}, I(5), {0x2F, 0x1C}, I(8), {0x31, 0x31, 0x0D}, Q(1)})},
      {"contact and coil kinds", "* C:%I1 CN:%I2 QN:%Q1\n* C:%I3 QS:%Q2\n* C:%I4 QR:%Q3\n",
       Cat({{0x01, 0x1C}, I(1), {0x1E}, I(2), {0x11}, Q(1), {0x01, 0x1C}, I(3), {0x13}, Q(2),
            {0x01, 0x1C}, I(4), {0x14}, Q(3)})},
      // A function-call frame (codes 354 and 355): the length counts the
      // operand in general form (reference type 0x08) and the closing 0x07.
      {"transition contacts", "* CP:%I1 Q:%Q1\n* CM:%I2 Q:%Q2\n",
       Cat({{0x01, 0x3A, 0x62, 0x01, 0x08, 0x00, 0x08}, I(1), {0x07, 0x0D}, Q(1),
            {0x01, 0x3A, 0x63, 0x01, 0x08, 0x00, 0x08}, I(2), {0x07, 0x0D}, Q(2)})},
      // A data-initialisation box writes its table as one 0x0A block
      // (16-bit length, the items) before its length constant and output;
      // its ENO (0x01 unwired) ends the box. Codes 0x0555 and 0x0561.
      {"table of numbers", "* C:%I1 BD:DINITN:#3:=1,2,-3/L\n| . S/R O:%R7\n",
       Cat({{0x01, 0x1C}, I(1),
            {0x3D, 0x55, 0x05, 0x14, 0x00, 0x06, 0x0A, 0x06, 0x00, 0x01, 0x00, 0x02, 0x00, 0xFD,
             0xFF, 0x04, 0x03, 0x00, 0x09, 0x08, 0x0C, 0, 0, 0, 0x01}})},
      // A text table is padded with blanks up to the box's length.
      {"table of text", "* C:%I1 BD:DINITA:#6:$HELLO/L\n| . S/R O:%R7\n",
       Cat({{0x01, 0x1C}, I(1),
            {0x3D, 0x61, 0x05, 0x14, 0x00, 0x06, 0x0A, 0x06, 0x00, 'H', 'E', 'L', 'L', 'O', ' ', 0x04,
             0x06, 0x00, 0x09, 0x08, 0x0C, 0, 0, 0, 0x01}})},
      // The ENO carries the flow on to the rest of the rung: the length
      // ends with its 0x07. Eight-byte items (733, code 0x0733): an LREAL
      // table's 1 and -2 are the doubles 1.0 and -2.0.
      {"table box in the rung", "* C:%I1 BD:DINITNL:#2:=1,-2 Q:%Q1\n| . S/R O:%R7\n",
       Cat({{0x01, 0x1C}, I(1),
            {0x3D, 0x33, 0x07, 0x1E, 0x00, 0x06, 0x0A, 0x10, 0x00, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0,
             0, 0, 0, 0, 0, 0, 0xC0, 0x04, 0x02, 0x00, 0x09, 0x08, 0x0C, 0, 0,
             0, 0x07, 0x0D},
            Q(1)})},
      {"MCR and ENDMCR", "* C:%I1 MCR:A\n* C:%I2 Q:%Q1\n* ENDMCR:A\n",
       Cat({{0x01, 0x1C}, I(1), {0x34, 0x01, 0x1C}, I(2), {0x0D}, Q(1), {0x01, 0x35}})},
      // The jump's offset runs from its 0x33 to the first byte after the
      // label: 4 offset bytes and the 15 bytes of the rung between.
      {"jump forward", "* C:%I1 JMP:L1\n* C:%I2 Q:%Q1\n* LBL:L1\n* C:%I3 Q:%Q2\n",
       Cat({{0x01, 0x1C}, I(1), {0x33, 20, 0, 0, 0, 0x01, 0x1C}, I(2), {0x0D}, Q(1), {0x01, 0x1C},
            I(3), {0x0D}, Q(2)})},
      // Backward: the label's position minus the counter at the 0x33 plus 1.
      {"jump backward", "* LBL:Top\n* C:%I1 JMP:Top\n",
       Cat({{0x01, 0x1C}, I(1), {0x33, 0xF8, 0xFF, 0xFF, 0xFF}})},
      {"comment rung", "* CMT:1\n* C:%I1 Q:%Q1\n", Cat({{0x01, 0x1C}, I(1), {0x0D}, Q(1)})},
  };
  int number = 0;
  for (const Case& c : cases) {
    UseBlock(("B" + std::to_string(number++)).c_str());
    compiler_.reset();
    bool ok = false, write = false;
    CompileLadder(c.text, &ok, &write);
    EXPECT_TRUE(ok && write) << c.what;
    EXPECT_EQ(ErrorCodes(), std::vector<long>{}) << c.what;
    EXPECT_EQ(Body(), c.body) << c.what;
  }
}

// The power-flow bytes run on a stack machine: a parallel block of random
// rows of normally open and closed contacts must give the coil the OR of
// the rows' ANDs for every input pattern.
TEST_F(Ladder, StackCodeOfParallelRowsMatchesTheDrawnGraph) {
  std::mt19937 random(20240601);
  for (int trial = 0; trial < 40; ++trial) {
    const int rows = 1 + static_cast<int>(random() % 4);
    std::vector<std::vector<std::pair<int, bool>>> contacts(rows);  // input, negated
    std::string text;
    int input = 1;
    for (int r = 0; r < rows; ++r) {
      text += r == 0 ? "*" : "|";
      const int n = 1 + static_cast<int>(random() % 2);
      for (int c = 0; c < 2; ++c) {
        if (c < n) {
          const bool negated = random() % 2;
          contacts[r].push_back({input, negated});
          text += std::string(negated ? " CN:%I" : " C:%I") + std::to_string(input++);
        } else {
          text += " -";
        }
      }
      if (rows == 1)
        text += " - Q:%Q1";
      else if (r == 0)
        text += " -/LRB Q:%Q1";
      else
        text += r + 1 == rows ? " -/LT" : " -/LTB";
      text += "\n";
    }
    UseBlock(("T" + std::to_string(trial)).c_str());
    compiler_.reset();
    bool ok = false, write = false;
    CompileLadder(text.c_str(), &ok, &write);
    ASSERT_TRUE(ok && write) << text;
    const Bytes body = Body();
    for (unsigned pattern = 0; pattern < (1u << (input - 1)); ++pattern) {
      auto in = [&](int n) { return ((pattern >> (n - 1)) & 1) != 0; };
      bool expected = false;
      for (const auto& row : contacts) {
        bool all = true;
        for (auto [n, negated] : row) all = all && (in(n) != negated);
        expected = expected || all;
      }
      std::map<int, bool> coils;
      ASSERT_TRUE(RunFlowCode(body, in, coils)) << text;
      ASSERT_EQ(coils.size(), 1u) << text;
      EXPECT_EQ(coils[1], expected) << text << " pattern " << pattern;
    }
  }
}

// Three rows joined and forked again in one column after a column that
// joins the lower two: every row's flow reaches the second join before
// it forks on, for every input pattern.
TEST_F(Ladder, ThreeRowsThroughOneColumnAfterALowerJoin) {
  bool ok = false, write = false;
  CompileLadder(
      "* C:%I1 -/LR  C:%I2 -/LRB  C:%I3 -/LRB Q:%Q1\n| C:%I4 -/LRB C:%I5 -/LRTB C:%I6 -/LTB\n"
      "| C:%I7 -/LRT C:%I8 -/LRT  C:%I9 -/LT\n",
      &ok, &write);
  ASSERT_EQ(ErrorCodes(), std::vector<long>{});
  ASSERT_TRUE(ok && write);
  const Bytes body = Body();
  for (unsigned pattern = 0; pattern < (1u << 9); ++pattern) {
    auto in = [&](int n) { return ((pattern >> (n - 1)) & 1) != 0; };
    const bool lower = in(4) || in(7);
    const bool second = (in(1) && in(2)) || (lower && in(5)) || (lower && in(8));
    std::map<int, bool> coils;
    ASSERT_TRUE(RunFlowCode(body, in, coils));
    ASSERT_EQ(coils[1], second && (in(3) || in(6) || in(9))) << "pattern " << pattern;
  }
}

// Fault and no-fault contacts test their operand like the normally open
// and normally closed contact (0x1C, 0x1E); the operand's own bytes are
// the operand layer's.
TEST_F(Ladder, FaultContactsTakeTheContactOpCodes) {
  const std::pair<const char*, std::uint8_t> cases[] = {{"CF", 0x1C}, {"CNF", 0x1E}};
  int number = 0;
  for (const auto& [code, op] : cases) {
    UseBlock(("F" + std::to_string(number++)).c_str());
    compiler_.reset();
    bool ok = false, write = false;
    CompileLadder((std::string("* ") + code + ":%I1 Q:%Q1\n").c_str(), &ok, &write);
    EXPECT_EQ(ErrorCodes(), std::vector<long>{}) << code;
    EXPECT_TRUE(ok && write) << code;
    const Bytes body = Body();
    ASSERT_GE(body.size(), 8u + Q(1).size()) << code;
    EXPECT_EQ(body[0], 0x01) << code;
    EXPECT_EQ(body[1], op) << code;
    EXPECT_EQ(Bytes(body.end() - 1 - static_cast<long>(Q(1).size()), body.end()),
              Cat({{0x0D}, Q(1)}))
        << code;
  }
}

// A call checks the called block's header as its .blk file in the
// project folder gives it: a scheduled block is only a warning; a block
// declaring parameters that a CALL element does not pass is an error,
// and the call is still written; the block of index 0 cannot be called.
TEST_F(Ladder, CallsCheckTheCalledBlocksHeader) {
  EBlockDoc* sub = project_->AddBlock("Sub", BLOCK_LD, false);
  for (const char* name : {"A", "B"})
    sub->GetHeader()->CreateParms()->GetParmArray()->Add(new EBlockParmType(name, ""));
  sub->GetHeader()->Schedule()->GetScheduleObj()->SetScheduled(1);
  ASSERT_TRUE(sub->GetHeader()->Write((dir_ + "/Sub.blk").c_str()));
  struct Case {
    const char* what;
    const char* text;
    std::vector<long> codes;
    int warnings;
  };
  const Case cases[] = {
      {"a scheduled block with two parameters", "* C:%I1 CALL:Sub/L\n",
       {TOLV_WARN_CALL_INTERRUPT, TOLV_WRONG_NUMBER_PARAMS}, 1},
      {"the block of index 0", "* C:%I1 CALL:Other/L\n", {TOLV_CANT_CALL_MAIN}, 0},
  };
  int number = 0;
  for (const Case& c : cases) {
    UseBlock(("C" + std::to_string(number++)).c_str());
    compiler_.reset();
    host_->errors.clear();
    coord_.warningCount = 0;
    bool ok = true, write = true;
    CompileLadder(c.text, &ok, &write);
    EXPECT_EQ(ErrorCodes(), c.codes) << c.what;
    EXPECT_EQ(coord_.warningCount, c.warnings) << c.what;
    EXPECT_FALSE(ok || write || FilesWritten()) << c.what;
    for (const auto& e : host_->errors)
      EXPECT_NE(e.context.find("\\0\\2\\0"), std::string::npos) << c.what << " " << e.context;
    // The call with the wrong count is written all the same (the error
    // keeps the block's files out): 0x3B, call word 0, Sub's index 2.
    if (number == 1) {
      const Bytes code = Code();
      const Bytes call{0x3B, 0x00, 0x00, 0x02, 0x00};
      EXPECT_NE(std::search(code.begin(), code.end(), call.begin(), call.end()), code.end());
    }
  }
}

TEST_F(Ladder, EndOfBlockErrorsLeaveNoFiles) {
  struct Case {
    const char* what;
    const char* text;
    long code;
  };
  const Case cases[] = {
      {"open MCR", "* C:%I1 MCR:A\n* C:%I2 Q:%Q1\n", TOLV_MCR_UNDEFINED},
      {"ENDMCR without MCR", "* ENDMCR:B\n* C:%I2 Q:%Q1\n", TOLV_MCR_MISSING},
      {"jump without label", "* C:%I1 JMP:Nowhere\n", TOLV_LABEL_NOT_DECLARED},
      {"ENDFOR without loop", "* ENDFOR\n", TOLV_FORLOOP_OUT_OF_SEQUENCE},
      {"dangling join", "* C:%I1 -/LRB Q:%Q1\n| .     -/T\n", TOLV_DANGLING_VERTICAL},
      {"disconnected element", "* C:%I1 Q:%Q1\n| .     C:%I2\n", TOLV_DISCONNECTED_INSTRUCTION},
      {"contact at the end of a path", "* C:%I1/L\n", TOLV_UNEXPECTED_END_OF_RUNG},
      // A rung whose paths end without a coil or box is the drawing's
      // mistake, not an internal error.
      {"rung without a coil", "* C:%I1 CN:%I2\n", TOLV_UNEXPECTED_END_OF_RUNG},
      {"parallel rows without a coil", "* C:%I1 -/LRB C:%I3\n| C:%I2 -/LT\n",
       TOLV_UNEXPECTED_END_OF_RUNG},
      // Wires drawn out of the rung lead nowhere.
      {"wire up out of the rung", "* C:%I1 -/LTR Q:%Q1\n", TOLV_DANGLING_VERTICAL},
      {"wire down out of the rung", "* C:%I1 -/LRB Q:%Q1\n| C:%I2 -/LTB\n",
       TOLV_DANGLING_VERTICAL},
  };
  int number = 0;
  for (const Case& c : cases) {
    UseBlock(("B" + std::to_string(number++)).c_str());
    compiler_.reset();
    host_->errors.clear();
    bool ok = true, write = true;
    CompileLadder(c.text, &ok, &write);
    const auto codes = ErrorCodes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), c.code), codes.end()) << c.what;
    EXPECT_EQ(std::find(codes.begin(), codes.end(), TOLV_VESK_INTERNAL_ERROR), codes.end())
        << c.what;
    EXPECT_FALSE(ok || write) << c.what;
    EXPECT_FALSE(FilesWritten()) << c.what;
    EXPECT_TRUE(NoTemporariesUnder(dir_)) << c.what;
  }
}

TEST_F(Ladder, AnUnreferencedLabelIsOnlyAWarning) {
  bool ok = false, write = false;
  CompileLadder("* LBL:Unused\n* C:%I1 Q:%Q1\n", &ok, &write);
  EXPECT_TRUE(ok && write);
  EXPECT_TRUE(FilesWritten());
  EXPECT_EQ(coord_.warningCount, 1);
}

TEST_F(Ladder, MoreThan64InputsWriteNothing) {
  for (int i = 0; i < 65; ++i) AddParm(("In" + std::to_string(i)).c_str(), "", 2, 2);
  bool ok = true, write = true;
  EXPECT_FALSE(CompileLadder("* C:%I1 Q:%Q1\n", &ok, &write));
  EXPECT_FALSE(ok || write);
  EXPECT_EQ(ErrorCodes(), std::vector<long>{TOLV_12587_MAX_PARAMETERS_EXCEEDED});
  EXPECT_TRUE(Code().empty());
}

TEST_F(Ladder, ABoxWithDataOperandsAndItsEno) {
  // ADD keeps the flow (0x3D); EN 0x06; inputs %R1, %R2; output %R3; the
  // ENO's 0x07 ends the length (20 bytes after the length field).
  bool ok = false, write = false;
  CompileLadder("* C:%I1 B:ADD Q:%Q1\n| I:%R1 S/R O:%R3\n| I:%R2 S\n", &ok, &write);
  EXPECT_EQ(ErrorCodes(), std::vector<long>{});
  EXPECT_EQ(Body(), Cat({{0x01, 0x1C}, I(1), {0x3D, 0x01, 0x00, 0x14, 0x00, 0x06},
                         {0x09, 0x08, 0, 0, 0, 0}, {0x09, 0x08, 2, 0, 0, 0},
                         {0x09, 0x08, 4, 0, 0, 0}, {0x07, 0x0D}, Q(1)}));
}

// Two boxes in a chain: the first ADD's output feeds the second ADD's
// first input through the rung's data-flow area (slot 0 of selector 7).
// The second box's EN waits on the branch stack (0x2F) while the walk
// carries the value along the wire below, and comes back (0x30) when the
// box is compiled.
TEST_F(Ladder, ABoxChainPassesItsValueThroughTheDataFlowArea) {
  bool ok = false, write = false;
  CompileLadder(
      "* C:%I1 B:ADD -     B:ADD Q:%Q1\n"
      "| I:%R1 S/R   -     S/LR  O:%R5\n"
      "| I:%R2 S     I:%R3 S\n",
      &ok, &write);
  EXPECT_EQ(ErrorCodes(), std::vector<long>{});
  EXPECT_TRUE(ok && write);
  const Bytes slot0{0x09, 0x07, 0, 0, 0, 0};
  EXPECT_EQ(Body(), Cat({{0x01, 0x1C}, I(1),
                         // first box: 20 bytes after its length field
                         {0x3D, 0x01, 0x00, 0x14, 0x00, 0x06}, {0x09, 0x08, 0, 0, 0, 0},
                         {0x09, 0x08, 2, 0, 0, 0}, slot0, {0x07},
                         // second box: EN held and restored, the value in slot 0
                         {0x2F, 0x30, 0x3D, 0x01, 0x00, 0x14, 0x00, 0x06}, slot0,
                         {0x09, 0x08, 4, 0, 0, 0}, {0x09, 0x08, 8, 0, 0, 0}, {0x07, 0x0D},
                         Q(1)}));
}

// A FOR loop: the FOR box (code 528) takes its three constant inputs and
// a 0x05 placeholder that the ENDFOR rung patches with the code position
// just after its six bytes; EXITFOR (540) and ENDFOR (539) are
// function-call frames without operands.
TEST_F(Ladder, AForLoopWithItsExitAndEnd) {
  bool ok = false, write = false;
  CompileLadder(
      "* C:%I1 B:FOR\n"
      "| I:#1  S\n"
      "| I:#10 S\n"
      "| I:#1  S\n"
      "* C:%I2 Q:%Q1\n"
      "* C:%I3 EXITFOR\n"
      "* ENDFOR\n",
      &ok, &write);
  EXPECT_EQ(ErrorCodes(), std::vector<long>{});
  EXPECT_TRUE(ok && write);
  // Stream offsets count the block's start byte: the ENDFOR rung ends at 62.
  EXPECT_EQ(Body(), Cat({{0x01, 0x1C}, I(1),
                         {0x3A, 0x10, 0x02, 0x0E, 0x00, 0x04, 0x01, 0x00, 0x04, 0x0A, 0x00, 0x04,
                          0x01, 0x00, 0x05, 62, 0, 0, 0},
                         {0x01, 0x1C}, I(2), {0x0D}, Q(1), {0x01, 0x1C}, I(3),
                         {0x3A, 0x1C, 0x02, 0x00, 0x00}, {0x01, 0x3A, 0x1B, 0x02, 0x00, 0x00}}));
}

// With the multiple-coil-use checking level on, each coil is counted in
// the host's output-reference map of its area and entered in the conflict
// map; at level 0 neither is fed.
TEST_F(Ladder, CoilsFeedTheHostsCoilMaps) {
  const char* text = "* C:%I1 Q:%Q1\n* C:%I2 QS:%Q1\n* C:%I3 QR:%M9\n* C:%I4 Q:%M9.3\n";
  EBuildData build;
  coord_.pBuildData = &build;
  CompileLadder(text);
  EXPECT_TRUE(build.GetQOutputReferenceMap().empty());
  EXPECT_TRUE(build.ConflictMap().empty());

  SornGetSettings()->SetMultipleCoilUseCheckingLevel(1);
  UseBlock("Maps");
  compiler_.reset();
  coord_.pBuildData = &build;
  bool ok = false, write = false;
  CompileLadder(text, &ok, &write);
  SornGetSettings()->SetMultipleCoilUseCheckingLevel(0);
  EXPECT_TRUE(ok && write);
  EXPECT_EQ(ErrorCodes(), std::vector<long>{});
  ASSERT_EQ(build.GetQOutputReferenceMap().size(), 1u);
  const ECoilUsageData& q1 = *build.GetQOutputReferenceMap().at(1);
  EXPECT_EQ(q1.Outputs(), 1);
  EXPECT_EQ(q1.SetCoils(), 1);
  EXPECT_EQ(q1.ResetCoils(), 0);
  ASSERT_EQ(build.GetMOutputReferenceMap().size(), 1u);
  EXPECT_EQ(build.GetMOutputReferenceMap().at(9)->ResetCoils(), 1);
  EXPECT_EQ(build.GetMOutputReferenceMap().at(9)->Outputs(), 1);
  ASSERT_EQ(build.ConflictMap().size(), 4u);
  const ECoilConflictEntry& first = build.ConflictMap()[0];
  EXPECT_EQ(first.area, static_cast<std::uint32_t>(MOX_Q));
  EXPECT_EQ(first.offset, 1);
  EXPECT_EQ(first.coilKind, 3);
  EXPECT_EQ(first.cell.x, 2);
  EXPECT_EQ(first.cell.y, 0);
  EXPECT_EQ(build.ConflictMap()[1].coilKind, 17);
  EXPECT_EQ(build.ConflictMap()[1].displayName, first.displayName);
  EXPECT_EQ(build.ConflictMap()[2].coilKind, 18);
  // A bit of a word: the address without its bit, the bit apart.
  const ECoilConflictEntry& bit = build.ConflictMap()[3];
  EXPECT_EQ(bit.displayName, build.ConflictMap()[2].displayName);
  EXPECT_EQ(bit.bit, 3);
}

// IEC transitions: a function-call frame (0x3D, code 600..603) whose
// operand is followed by the transition's reference, segment 31 and the
// symbol id the host gives for the GUID, entered in the fix-up list at the
// id's stream offset and in the build's list of transitions.
TEST_F(Ladder, IecTransitionsReferTheirSymbol) {
  const char* contact = "{0D8B1A52-0000-4000-8000-000000000001}";
  const char* coil = "{0D8B1A52-0000-4000-8000-000000000002}";
  doc_->transitionIds[contact] = 0x01020304;
  doc_->transitionIds[coil] = 0x0A0B0C0D;
  EBuildData build;
  coord_.pBuildData = &build;
  bool ok = false, write = false;
  CompileLadder((std::string("* CT:%I1:") + contact + " QT:%Q1:" + coil + "\n").c_str(), &ok,
                &write);
  EXPECT_EQ(ErrorCodes(), std::vector<long>{});
  EXPECT_TRUE(ok && write);
  EXPECT_EQ(Body(), Cat({{0x01, 0x3D, 0x58, 0x02, 0x10, 0x00, 0x06, 0x08}, I(1),
                         {0x08, 0x1F, 0x04, 0x03, 0x02, 0x01, 0x00, 0x07},
                         {0x3D, 0x5A, 0x02, 0x0F, 0x00, 0x06, 0x08}, Q(1),
                         {0x08, 0x1F, 0x0D, 0x0C, 0x0B, 0x0A, 0x00}}));
  const auto& fixups = State().m_fixups.Fixups();
  ASSERT_EQ(fixups.size(), 2u);
  EXPECT_EQ(fixups[0].symbolId, 0x01020304u);
  EXPECT_EQ(fixups[0].position, 17u);
  EXPECT_EQ(fixups[1].symbolId, 0x0A0B0C0Du);
  EXPECT_EQ(fixups[1].position, 38u);
  EXPECT_EQ(build.IECtransitions(), (std::vector<std::string>{contact, coil}));

  // A transition the host does not know: the ladder's invalid reference,
  // no files.
  UseBlock("Unknown");
  compiler_.reset();
  host_->errors.clear();
  CompileLadder("* CT:%I1:{0D8B1A52-0000-4000-8000-0000000000FF} Q:%Q1\n", &ok, &write);
  EXPECT_EQ(ErrorCodes(), std::vector<long>{TOLV_INVALID_REFERENCE});
  EXPECT_FALSE(ok || write || FilesWritten());
}

// The argument of the presence test (633) must be a parameter of the
// block; a memory operand is refused.
TEST_F(Ladder, ThePresenceTestTakesOnlyParameters) {
  struct Case {
    const char* what;
    const char* text;
    std::vector<long> codes;
  };
  const Case cases[] = {
      {"a parameter", "* C:%I1 B:ARGPRES Q:%Q1\n| I:^1 S/R O:%M1\n", {}},
      {"a memory operand", "* C:%I1 B:ARGPRES Q:%Q1\n| I:%R1 S/R O:%M1\n",
       {TOLV_12529_INPUT_OR_OUTPUT_PARAM_ONLY}},
  };
  int number = 0;
  for (const Case& c : cases) {
    UseBlock(("P" + std::to_string(number++)).c_str());
    AddParm("In1", "", 2, 2);
    compiler_.reset();
    host_->errors.clear();
    CompileLadder(c.text);
    EXPECT_EQ(ErrorCodes(), c.codes) << c.what;
  }
}

// Drawn matrices of any shape end in numbered errors or a block, never in
// a crash or a hang; a block it accepts runs on the stack machine and
// gives every coil the value the drawing's own graph gives it (contacts
// and coils with top or bottom sides included), for every pattern of its
// three inputs. Each coil has its own number, so that the order in which
// a rung's coils are written does not matter.
TEST_F(Ladder, RandomMatricesEndInErrorsOrABlock) {
  const char* cells[] = {"-",       "-/LRB",  "-/LT",       "-/LTB",      "-/TB",      "-/RB",
                         "C:%I1",   "CN:%I2", "Q:%Q",       ".",          "-/LRTB",    "-/TR",
                         "-/LB",    "-/LTR",  "C:%I3/B",    "Q:%Q/T",     "C:%I1/LRB", "CN:%I3/LRT",
                         "C:%I2/LTB", "Q:%Q/LB", "Q:%Q/LT", "C:%I2/LRTB"};
  // Control elements, drawn now and then: alone they are refused (no
  // partner in the block), and they must be refused by number.
  const char* controls[] = {"MCR:M", "JMP:J", "EXITFOR", "CALL:Sub"};
  std::mt19937 random(7);
  int accepted = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    std::string text;
    int coil = 0;
    const int rows = 1 + static_cast<int>(random() % 4);
    const int columns = 2 + static_cast<int>(random() % 3);
    for (int r = 0; r < rows; ++r) {
      text += (r == 0 || random() % 4 == 0) ? "*" : "|";
      for (int c = 0; c < columns; ++c) {
        std::string cell = random() % 24 == 0 ? controls[random() % std::size(controls)]
                                              : cells[random() % std::size(cells)];
        // The last column holds a coil more often than not.
        if (c + 1 == columns && random() % 3 != 0) cell = random() % 4 ? "Q:%Q" : "Q:%Q/LT";
        if (cell.rfind("Q:%Q", 0) == 0) cell.insert(4, std::to_string(++coil));
        text += " " + cell;
      }
      text += "\n";
    }
    const auto [ok, write] = CompileAsNewBlock("R" + std::to_string(trial), text);
    const auto codes = ErrorCodes();
    // However it is drawn, a rung's mistakes are the drawing's.
    EXPECT_EQ(std::find(codes.begin(), codes.end(), TOLV_VESK_INTERNAL_ERROR), codes.end())
        << text;
    if (!codes.empty()) {
      EXPECT_FALSE(FilesWritten()) << text;
    }
    if (write) {
      EXPECT_TRUE(FilesWritten()) << text;
    }
    if (!(ok && write && codes.empty())) continue;
    ++accepted;
    ASSERT_NO_FATAL_FAILURE(ExpectRunsAsDrawn(text, Body(), 3));
  }
  EXPECT_GT(accepted, 20);
}

}  // namespace
}  // namespace vesk_test
