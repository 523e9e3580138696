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
    UseBlock(("N" + std::to_string(number_++)).c_str());
    compiler_.reset();
    host_->errors.clear();
    coord_.errorCount = 0;
    bool ok = false, write = false;
    CompileLadder(text.c_str(), &ok, &write);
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
// non-empty set of rows (up to 5 rows every set, above that a fixed
// sample: one row, all rows, and every 13th set).
TEST_F(LadderNetwork, EveryOneColumnJoinWithEveryExitSetCompilesAsDrawn) {
  int drawings = 0;
  for (int n = 2; n <= 8; ++n) {
    for (unsigned exits = 1; exits < (1u << n); ++exits) {
      const bool one = (exits & (exits - 1)) == 0, all = exits + 1 == (1u << n);
      if (n > 5 && !one && !all && exits % 13 != 0) continue;
      const Layered d = OneColumn(n, exits);
      const std::string text = d.Text();
      ASSERT_TRUE(CompileAndRun(text, n)) << text;
      if (HasFatalFailure()) return;
      ++drawings;
    }
  }
  EXPECT_EQ(drawings, 112);
}

// The shapes: a join with exits on its lower rows, a row of the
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
    UseBlock(("B" + std::to_string(number_++)).c_str());
    compiler_.reset();
    host_->errors.clear();
    coord_.errorCount = 0;
    bool ok = false, write = false;
    CompileLadder(block.c_str(), &ok, &write);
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
