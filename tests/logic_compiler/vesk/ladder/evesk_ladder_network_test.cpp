// Rung networks of the newer family against the graphs they draw: every
// one-column join with every set of exits, and random layered drawings
// (contacts in layers, each layer's rows joined in blocks that lead on to
// chosen rows). Each drawing is compiled and its code run by the fixture's
// stack machine for every input pattern against the fixture's own reading
// of the drawing. A drawing that is series-parallel (told here by
// reducing its graph) compiles; one that is not either compiles to its
// meaning or is refused with a numbered error and no files.
#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "vesk/evesk_ladder_fixture.h"
#include "vesk/evesk_layered_drawing.h"

namespace vesk_test {
namespace {

class LadderNetwork : public LadderFixture {
 protected:
  // Compiles the drawing as a block of its own: true when it compiled
  // (then its code follows the drawing for every input pattern), false
  // when it was refused with a numbered error of the drawing and no files.
  bool CompileAndRun(const std::string& text, int inputs) {
    const auto [ok, write] = CompileAsNewBlock("N" + std::to_string(number_++), text);
    const auto codes = ErrorCodes();
    refusal_.clear();
    for (long code : codes) refusal_ += " " + std::to_string(code);
    if (!codes.empty() || !(ok && write)) {
      EXPECT_FALSE(codes.empty()) << "refused without a word\n" << text;
      EXPECT_EQ(std::find(codes.begin(), codes.end(), TOLV_VESK_INTERNAL_ERROR), codes.end())
          << text;
      EXPECT_FALSE(FilesWritten()) << text;
      return false;
    }
    ExpectRunsAsDrawn(text, Body(), inputs);
    return true;
  }

  int number_ = 0;
  std::string refusal_;  // the codes of the last refusal
};

// Rows 0 to n-1 each with a contact joined in one column; coils on every
// non-empty set of rows, for 2 to 8 rows.
TEST_F(LadderNetwork, EveryOneColumnJoinWithEveryExitSetCompilesAsDrawn) {
  int drawings = 0;
  for (int n = 2; n <= 8; ++n) {
    for (unsigned exits = 1; exits < (1u << n); ++exits) {
      const Layered d = OneColumn(n, exits);
      const std::string text = d.Text();
      ASSERT_TRUE(CompileAndRun(text, n)) << text;
      if (HasFatalFailure()) return;
      ++drawings;
    }
  }
  EXPECT_EQ(drawings, 501);
}

// The issue's shapes: a join with exits on its lower rows, a row of the
// join without a contact, and the first and last rows out of three.
TEST_F(LadderNetwork, JoinsCloseBeforeTheyFork) {
  const char* texts[] = {
      "* C:%I1 -/LB\n| . -/TRB Q:%Q2\n| C:%I2 -/LTR Q:%Q3\n",
      "* C:%I1 -/LRB Q:%Q1\n| C:%I2 -/LTB\n| C:%I3 -/LTR Q:%Q3\n",
      "* C:%I1 -/LB\n| C:%I2 -/LTB\n| C:%I3 -/LTRB Q:%Q3\n| C:%I4 -/LTB\n| C:%I5 -/LT\n",
      // Two joins one above the other in a column: no power runs back
      // through I4 from the lower join to the upper one (Q1 is I1 and I3).
      ("* C:%I1/lR -/LRB C:%I3 -/LR Q:%Q1\n| . -/TB . -/RB Q:%Q2\n"
       "| . -/RT C:%I4 -/LTB\n| C:%I2/lR -/LR C:%I5 -/LT\n"),
  };
  for (const char* text : texts) {
    ASSERT_TRUE(CompileAndRun(text, 5)) << text;
    if (HasFatalFailure()) return;
  }
  // The join is closed (0x31) before its value is copied (0x2C) for the
  // second exit.
  ASSERT_TRUE(CompileAndRun(texts[0], 2));
  const Bytes i1 = Cat({{0x1C}, BitOperand(0x10, 0, 0x01)});
  const Bytes i2 = Cat({{0x1C}, BitOperand(0x10, 0, 0x02)});
  const Bytes q2 = Cat({{0x0D}, BitOperand(0x12, 0, 0x02)});
  const Bytes q3 = Cat({{0x0D}, BitOperand(0x12, 0, 0x04)});
  EXPECT_EQ(Body(), Cat({{0x01}, i1, {0x2F, 0x01}, i2, {0x31, 0x2C}, q2, q3}));
}

// A box on the lower exit of a join: its EN is the whole join (I1 or I2),
// not the lower input alone, and its ENO leads on to the coil. A box
// whose ENO leads nowhere ends its frame with 0x01 and takes the power.
TEST_F(LadderNetwork, ABoxOnAJoinsExitTakesTheWholeJoin) {
  const char* text =
      "* C:%I1 -/LB\n"
      "| . -/TRB - Q:%Q1\n"
      "| C:%I2 -/LTR B:ADD Q:%Q2\n"
      "| . I:%R1 S/R O:%R3\n"
      "| . I:%R2 S\n";
  ASSERT_TRUE(CompileAndRun(text, 2)) << refusal_;
  const Bytes i1 = Cat({{0x1C}, BitOperand(0x10, 0, 0x01)});
  const Bytes i2 = Cat({{0x1C}, BitOperand(0x10, 0, 0x02)});
  const Bytes q1 = Cat({{0x0D}, BitOperand(0x12, 0, 0x01)});
  const Bytes q2 = Cat({{0x0D}, BitOperand(0x12, 0, 0x02)});
  const Bytes add = {0x3D, 0x01, 0x00, 0x14, 0x00, 0x06, 0x09, 0x08, 0, 0, 0, 0, 0x09, 0x08,
                     2,    0,    0,    0,    0x09, 0x08, 4, 0, 0, 0, 0x07};
  EXPECT_EQ(Body(), Cat({{0x01}, i1, {0x2F, 0x01}, i2, {0x31, 0x2C}, q1, add, q2}));

  // The same box at the end of the rung: its length covers the 0x01.
  ASSERT_TRUE(CompileAndRun(
      "* C:%I1 -/LRB - Q:%Q1\n"
      "| C:%I2 -/LTR B:ADD\n"
      "| . I:%R1 S/R O:%R3\n"
      "| . I:%R2 S\n",
      2))
      << refusal_;
  Bytes ended = add;
  ended.back() = 0x01;
  EXPECT_EQ(Body(), Cat({{0x01}, i1, {0x2F, 0x01}, i2, {0x31, 0x2C}, q1, ended}));
}

// Boxes whose flow inputs and outputs stand on the rows below their head
// (PULSE_FB: IN and Q on row 1; CTU_FB: CU and Q on row 1, R on row 2):
// every combination of a few networks at the EN (one sharing a contact
// with the IN), at the flow inputs (series, parallel, a contact behind
// the EN's) and at the outputs (series, the ENO and Q joined into one
// coil, the ENO left open). The code runs on the fixture's machine for
// every input pattern: the frame takes the EN and the values the drawing
// gives at its pins, and the coils are what the drawing gives them from
// the EN and Q (Q being input 9 of the machine).
TEST_F(LadderNetwork, BoxFlowPinsTakeAndLeadThePowerTheirRowsDraw) {
  using Fn = std::function<std::uint64_t(const std::function<std::uint64_t(int)>&)>;
  struct Side {
    const char* rows[4];  // columns 1 to 3 of rows 0 to 3 (row 2: column 3 is the data input)
    Fn en, in, in2;       // in2: CTU_FB's R (row 2's pin) when the side has it
  };
  auto I = [](int n) { return [n](const std::function<std::uint64_t(int)>& x) { return x(n); }; };
  const Side sides[] = {
      {{"C:%I1 - -", "C:%I3 - -", ". .", ""}, I(1), I(3), nullptr},
      {{"C:%I1 CN:%I2 -", "C:%I3 C:%I4 -", ". .", ""},
       [](auto& x) { return x(1) & ~x(2); }, [](auto& x) { return x(3) & x(4); }, nullptr},
      {{"C:%I1 - -", "C:%I3 -/LRB -", ". -/TB", "C:%I4 -/LT"}, I(1),
       [](auto& x) { return x(3) | x(4); }, nullptr},
      {{"C:%I1 -/LRB -", ". -/TR C:%I3", ". .", ""}, I(1),
       [](auto& x) { return x(1) & x(3); }, nullptr},
      // A second flow input on row 2 (CTU_FB's R), fed from the rail.
      {{"C:%I1 - -", "C:%I3 - -", "C:%I4 - -", ""}, I(1), I(3), I(4)},
      // The EN's row joined with the rail's row 2 (I1 or I4), which feeds
      // R directly and CU through I3.
      {{"C:%I1 -/LRB -", ". -/TRB C:%I3", "C:%I4 -/LTR -", ""},
       [](auto& x) { return x(1) | x(4); }, [](auto& x) { return (x(1) | x(4)) & x(3); },
       [](auto& x) { return x(1) | x(4); }},
  };
  struct Out {
    const char* rows[2];  // the cells after the box on rows 0 and 1
    Fn q1, q2;            // of the EN (input 8 here) and Q (input 9)
  };
  const Out outs[] = {
      {{"Q:%Q1", "Q:%Q2"}, I(8), I(9)},
      {{"- - Q:%Q1", "C:%I5 - Q:%Q2"}, I(8), [](auto& x) { return x(9) & x(5); }},
      {{"-/LRB Q:%Q1", "-/LT"}, [](auto& x) { return x(8) | x(9); }, nullptr},
      {{"", "Q:%Q2"}, nullptr, I(9)},
  };
  int drawings = 0;
  for (const Side& side : sides) {
    for (const Out& out : outs) {
      const bool counter = side.in2 != nullptr;
      const std::string box = counter ? "B:CTU_FB:%R10" : "B:PULSE_FB:%R10";
      std::string text = std::string("* ") + side.rows[0] + " " + box + " " + out.rows[0] + "\n";
      text += std::string("| ") + side.rows[1] + " S/R " + out.rows[1] + "\n";
      if (counter) {
        text += std::string("| ") + side.rows[2] + " S/R O:%R6\n| . . I:%R5 S\n";
      } else {
        text += std::string("| ") + side.rows[2] + " I:%R5 S/R O:%R6\n";
      }
      if (side.rows[3][0]) text += std::string("| ") + side.rows[3] + "\n";
      SCOPED_TRACE(text);
      const auto [ok, write] = CompileAsNewBlock("P" + std::to_string(number_++), text);
      ASSERT_TRUE(ErrorCodes().empty() && ok && write);
      const Bytes body = Body();
      // Lanes: inputs 1 to 5 and Q (input 9) in each of 64 patterns.
      auto x = [](int n) -> std::uint64_t {
        const int bit = n == 9 ? 5 : n - 1;
        std::uint64_t word = 0;
        for (unsigned lane = 0; lane < 64; ++lane)
          if ((lane >> bit) & 1) word |= std::uint64_t{1} << lane;
        return bit < 6 ? word : 0;
      };
      std::map<int, std::uint64_t> coils;
      std::vector<std::vector<std::uint64_t>> frames;
      ASSERT_TRUE(RunFlowCodeWide(body, x, coils, &frames));
      ASSERT_EQ(frames.size(), 1u);
      const std::uint64_t en = side.en(x);
      std::vector<std::uint64_t> pins{en, en, side.in(x)};
      if (counter) pins.push_back(side.in2(x));
      EXPECT_EQ(frames[0], pins);
      auto given = [&](int n) { return n == 8 ? en : x(n); };
      std::map<int, std::uint64_t> drawn;
      if (out.q1) drawn[1] = out.q1(given);
      if (out.q2) drawn[2] = out.q2(given);
      EXPECT_EQ(coils, drawn);
      ++drawings;
    }
  }
  EXPECT_EQ(drawings, 24);
  // The frame of the first: the EN held and pushed again (0x2F 0x3E),
  // held (0x2F) while IN's row is compiled from the rail, both taken
  // back (0x30 0x30) before the call.
  UseBlock("PB");
  compiler_.reset();
  CompileLadder("* C:%I1 - - B:PULSE_FB:%R10 Q:%Q1\n| C:%I3 - - S/R Q:%Q2\n| . . I:%R5 S/R O:%R6\n");
  const Bytes body = Body();
  const Bytes i1 = Cat({{0x1C}, BitOperand(0x10, 0, 0x01)});
  const Bytes i3 = Cat({{0x1C}, BitOperand(0x10, 0, 0x04)});
  ASSERT_GE(body.size(), 24u);
  EXPECT_EQ(Bytes(body.begin(), body.begin() + 24),
            Cat({{0x01}, i1, {0x2F, 0x3E, 0x2F, 0x01}, i3, {0x30, 0x30, 0x3A, 0x38, 0x06}}));
}

// A CTU_FB whose ENO is drawn down its own column into its Q row, which
// leads on to a coil (the head's one side beside its EN its bottom, the Q
// row's segment joined up and right): the frame gives Q and then the ENO
// (07 07, the length ending after the ENO), and the ENO is dropped after
// the frame (24), Q going on alone; drawn with the ENO open, the frame ends
// 07 01 and the coil gets the same.
TEST_F(LadderNetwork, AnEnoDrawnDownIntoItsOwnRowIsGivenAndDropped) {
  const Bytes tail = {0x09, 0x08, 0x08, 0, 0, 0, 0x09, 0x08, 0x12, 0, 0, 0, 0x09, 0x08, 0x0A, 0, 0, 0};
  const Bytes q2 = Cat({{0x0D}, BitOperand(0x12, 0, 0x02)});
  const struct {
    const char* head;
    const char* row;
    Bytes end;
  } cases[] = {
      {"B:CTU_FB:%R10/LB", "S/RT", Cat({{0x30, 0x30, 0x30, 0x3A, 0x75, 0x07, 0x17, 0x00, 0x06, 0x06, 0x06},
                                        tail, {0x07, 0x07, 0x24}, q2})},
      {"B:CTU_FB:%R10/L", "S/R", Cat({{0x30, 0x30, 0x30, 0x3A, 0x75, 0x07, 0x17, 0x00, 0x06, 0x06, 0x06},
                                      tail, {0x07, 0x01}, q2})},
  };
  for (const auto& c : cases) {
    const std::string text = std::string("* C:%I1 - - ") + c.head + "\n| C:%I3 - - " + c.row +
                             " Q:%Q2\n| C:%I4 - - S/R O:%R6\n| . . I:%R5 S\n";
    SCOPED_TRACE(text);
    const auto [ok, write] = CompileAsNewBlock("E" + std::to_string(number_++), text);
    ASSERT_TRUE(ErrorCodes().empty() && ok && write);
    const Bytes body = Body();
    ASSERT_GE(body.size(), c.end.size());
    EXPECT_EQ(Bytes(body.end() - static_cast<long>(c.end.size()), body.end()), c.end);
    auto x = [](int n) -> std::uint64_t {
      const int bit = n == 9 ? 3 : n == 1 ? 0 : n == 3 ? 1 : n == 4 ? 2 : 6;
      std::uint64_t word = 0;
      for (unsigned lane = 0; lane < 64; ++lane)
        if ((lane >> bit) & 1) word |= std::uint64_t{1} << lane;
      return bit < 4 ? word : 0;
    };
    std::map<int, std::uint64_t> coils;
    ASSERT_TRUE(RunFlowCodeWide(body, x, coils));
    EXPECT_EQ(coils, (std::map<int, std::uint64_t>{{2, x(9)}}));
  }
}

// Values passed from box to box on a pin row (a wire from one ADD's output
// to the next one's first input) beside the power's graph on the head row:
// the power straight from ENO to EN, through a contact, and a chain of
// three. Each compiles,
// runs as drawn, and each value is read from the data-flow slot its
// producer wrote (the 0x09 0x07 operands come in pairs: written, read).
TEST_F(LadderNetwork, ValuesPassedFromBoxToBoxAreReadWhereTheyWereWritten) {
  const char* texts[] = {
      "* C:%I1 B:ADD - B:ADD Q:%Q1\n| I:%R1 S/R - S/LR O:%R5\n| I:%R2 S I:%R3 S\n",
      "* C:%I1 B:ADD C:%I2 B:ADD Q:%Q1\n| I:%R1 S/R - S/LR O:%R5\n| I:%R2 S I:%R3 S\n",
      ("* C:%I1 B:ADD - B:ADD C:%I2 B:ADD Q:%Q1\n| I:%R1 S/R - S/LR - S/LR O:%R5\n"
       "| I:%R2 S I:%R3 S I:%R4 S\n"),
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(CompileAndRun(text, 2)) << refusal_;
    const Bytes body = Body();
    std::vector<std::uint32_t> slots;
    for (std::size_t i = 0; i + 6 <= body.size(); ++i)
      if (body[i] == 0x09 && body[i + 1] == 0x07)
        slots.push_back(body[i + 2] | (body[i + 3] << 8) | (body[i + 4] << 16) |
                        (static_cast<std::uint32_t>(body[i + 5]) << 24));
    ASSERT_FALSE(slots.empty());
    ASSERT_EQ(slots.size() % 2, 0u);
    for (std::size_t k = 0; k < slots.size(); k += 2) EXPECT_EQ(slots[k], slots[k + 1]) << k;
  }
}

// A value fanned out: one ADD's output wired on by a branching net to
// both inputs of the next ADD and, bent down under it and up again, to the
// second input of a third. Every reader takes the slot its giver wrote
// (no value is written over it before the last reader), the power runs
// as drawn, and the bytes are these.
TEST_F(LadderNetwork, AValueFannedOutIsReadFromTheSlotItsGiverWrote) {
  const char* text =
      "* C:%I1 B:ADD - B:ADD C:%I2 - B:ADD Q:%Q1\n"
      "| I:%R1 S/R -/LRB S/LR O:%R5 I:%R6 S/R O:%R7\n"
      "| I:%R2 S -/TRB S . -/BR S\n"
      "| . . -/TR - - -/LT\n";
  ASSERT_TRUE(CompileAndRun(text, 2)) << refusal_;
  auto word = [](std::uint8_t selector, std::uint8_t offset) {
    return Bytes{0x09, selector, offset, 0, 0, 0};
  };
  const Bytes i1 = Cat({{0x1C}, BitOperand(0x10, 0, 0x01)});
  const Bytes i2 = Cat({{0x1C}, BitOperand(0x10, 0, 0x02)});
  const Bytes q1 = Cat({{0x0D}, BitOperand(0x12, 0, 0x01)});
  const Bytes add = {0x3D, 0x01, 0x00, 0x14, 0x00, 0x06};
  EXPECT_EQ(Body(), Cat({{0x01}, i1, add, word(8, 0), word(8, 2), word(7, 0), {0x07},
                         {0x2F, 0x30}, add, word(7, 0), word(7, 0), word(8, 8), {0x07}, i2,
                         {0x2F, 0x30}, add, word(8, 10), word(7, 0), word(8, 12), {0x07}, q1}));
  // A net with a stub (a wire leading nowhere) is refused at the stub.
  EXPECT_FALSE(CompileAndRun("* C:%I1 B:ADD - B:ADD Q:%Q1\n| I:%R1 S/R -/LRB S/LR O:%R5\n"
                             "| I:%R2 S -/T S\n",
                             2));
  EXPECT_EQ(refusal_, " " + std::to_string(TOLV_DANGLING_VERTICAL));
}

// A box whose inputs take both power flows and values: PULSE_FB's IN from
// an ADD's ENO through a contact, its PT the ADD's value on the row below.
// The EN, its copy and IN are held until the value's giver is compiled
// (IN too, the value's row being the last), and the frame takes them as
// the drawing gives them, for every input pattern; PT reads the ADD's
// slot.
TEST_F(LadderNetwork, ABoxTakesFlowsAndValuesOnItsInputs) {
  UseBlock("FV");
  compiler_.reset();
  host_->errors.clear();
  coord_.errorCount = 0;
  bool ok = false, write = false;
  CompileLadder(
      "* C:%I1 - - B:PULSE_FB:%R10 Q:%Q1\n"
      "| C:%I2 B:ADD C:%I3 S/R Q:%Q2\n"
      "| I:%R1 S/R - S/LR O:%R6\n"
      "| I:%R2 S\n",
      &ok, &write);
  ASSERT_TRUE(ErrorCodes().empty() && ok && write);
  const Bytes body = Body();
  auto x = [](int n) -> std::uint64_t {
    const int bit = n == 9 ? 3 : n - 1;
    std::uint64_t word = 0;
    for (unsigned lane = 0; lane < 64; ++lane)
      if ((lane >> bit) & 1) word |= std::uint64_t{1} << lane;
    return bit < 4 ? word : 0;
  };
  std::map<int, std::uint64_t> coils;
  std::vector<std::vector<std::uint64_t>> frames;
  ASSERT_TRUE(RunFlowCodeWide(body, x, coils, &frames));
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0], (std::vector<std::uint64_t>{x(1), x(1), x(2) & x(3)}));
  EXPECT_EQ(coils, (std::map<int, std::uint64_t>{{1, x(1)}, {2, x(9)}}));
  std::vector<std::uint32_t> slots;
  for (std::size_t i = 0; i + 6 <= body.size(); ++i)
    if (body[i] == 0x09 && body[i + 1] == 0x07) slots.push_back(body[i + 2]);
  EXPECT_EQ(slots, (std::vector<std::uint32_t>{0, 0}));
}

// Random layered drawings of up to 6 rows and 4 layers: every
// series-parallel one compiles as drawn; the others compile as drawn or
// are refused.
TEST_F(LadderNetwork, RandomLayeredDrawingsCompileAsDrawn) {
  std::mt19937 random(72);
  int seriesParallel = 0, others = 0;
  for (int trial = 0; trial < 300; ++trial) {
    int inputs = 0;
    const Layered d = RandomLayered(random, inputs);
    if (inputs > 8) continue;
    const std::string text = d.Text();
    const bool sp = d.SeriesParallel();
    const bool compiled = CompileAndRun(text, inputs);
    if (HasFatalFailure()) return;
    if (sp) {
      EXPECT_TRUE(compiled) << "series-parallel drawing refused\n" << text;
      ++seriesParallel;
    } else {
      ++others;
    }
  }
  EXPECT_GT(seriesParallel, 120);
  EXPECT_GT(others, 2);
}

// Thousands of random layered drawings with boxes on some paths (on any
// row, in a join, behind a fan-out, their pins on the rows below them):
// every series-parallel one compiles, and its code gives for every
// input pattern the coils its layers give. Ten drawings are the rungs of
// one block (their coils apart), so that the block files written stay few.
TEST_F(LadderNetwork, RandomLayeredDrawingsWithBoxesCompileAsDrawn) {
  std::mt19937 random(7272);
  int drawings = 0, boxes = 0, inputs = 0, above = 0;
  std::vector<Layered> rungs;
  std::string block;
  for (int trial = 0; trial < 2500; ++trial) {
    int n = 0;
    Layered d = RandomLayered(random, n, true);
    if (n > 6 || !d.SeriesParallel()) continue;
    d.firstOutput = 1 + 10 * static_cast<int>(rungs.size());
    block += d.Text();
    inputs = std::max(inputs, n);
    boxes += d.Boxes();
    for (int k = 0; k < d.Layers(); ++k)
      for (int r = 0; r + 1 < d.rows; ++r) above += d.Box(k, r) ? 1 : 0;
    rungs.push_back(d);
    if (rungs.size() < 10) continue;
    const auto [ok, write] = CompileAsNewBlock("B" + std::to_string(number_++), block);
    ASSERT_TRUE(ErrorCodes().empty() && ok && write) << "refused\n" << block;
    const Bytes body = Body();
    for (unsigned pattern = 0; pattern < (1u << inputs); ++pattern) {
      auto in = [&](int k) { return ((pattern >> (k - 1)) & 1) != 0; };
      std::map<int, bool> coils, drawn;
      ASSERT_TRUE(RunFlowCode(body, in, coils)) << block;
      for (const Layered& r : rungs) drawn.merge(r.Coils(in));
      ASSERT_EQ(coils, drawn) << block << "pattern " << pattern;
    }
    drawings += static_cast<int>(rungs.size());
    rungs.clear();
    block.clear();
    inputs = 0;
  }
  EXPECT_GE(drawings, 1500);
  EXPECT_GT(boxes, 400);
  EXPECT_GT(above, 10);  // boxes above the bottom row, their pins among the rows below
}

}  // namespace
}  // namespace vesk_test
