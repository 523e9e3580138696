// Rungs whose power comes back round (an element bypassed by a plain wire)
// or whose boxes pass values in any direction the wires allow, and rungs
// that loop. Each drawing without a loop compiles, and its code, run on
// the fixture's stack machine for every input pattern, gives the coils the
// drawing's own graph gives and the box outputs its values give; each
// loop is refused at a cell of the loop. The graph helper's own cases
// first.
#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "vesk/evesk_drawn_grid.h"
#include "vesk/evesk_ladder_fixture.h"
#include "vesk/ladder/evesk_ladder_loops.h"

namespace vesk_test {
namespace {

using logic_compiler::vesk::FindRungLoops;
using logic_compiler::vesk::PowerArc;
using logic_compiler::vesk::WaitArc;

// Arcs whose power comes back round are those whose target dominates
// their source; a cycle left is a loop, named by its arcs.
TEST(RungLoops, ReturningArcsAreThoseWhoseTargetDominatesTheirSource) {
  // 0 the rail; 1 -> 2 -> 1 a bypassed pair of contacts; 1 -> 3 on.
  std::vector<PowerArc> power{{0, 1}, {1, 2}, {2, 1}, {1, 3}};
  std::vector<WaitArc> waits{{0, 1, 0, 1}, {1, 2, 1, 2}, {2, 1, 2, 1}, {1, 3, 1, 3}};
  auto loops = FindRungLoops(4, 0, power, waits);
  EXPECT_EQ(loops.returning, (std::vector<char>{0, 0, 1, 0}));
  EXPECT_TRUE(loops.cycle.empty());
  // A ring fed from two sides: 1 and 2 both fed from the rail, each
  // leading to the other; neither dominates the other.
  power = {{0, 1}, {0, 2}, {1, 2}, {2, 1}};
  waits = {{0, 1, 0, 1}, {0, 2, 0, 2}, {1, 2, 1, 2}, {2, 1, 2, 1}};
  loops = FindRungLoops(3, 0, power, waits);
  EXPECT_EQ(loops.returning, (std::vector<char>{0, 0, 0, 0}));
  std::vector<int> cycle = loops.cycle;
  std::sort(cycle.begin(), cycle.end());
  EXPECT_EQ(cycle, (std::vector<int>{2, 3}));
  // A wait without power (a value from box 3 to box 2, box 2's output
  // given to box 3): a loop whatever dominates.
  power = {{0, 1}};
  waits = {{0, 1, 0, 1}, {1, 2}, {2, 3}, {3, 2}};
  loops = FindRungLoops(4, 0, power, waits);
  cycle = loops.cycle;
  std::sort(cycle.begin(), cycle.end());
  EXPECT_EQ(cycle, (std::vector<int>{2, 3}));
  // Nothing waits twice: nothing returns, no loop.
  loops = FindRungLoops(3, 0, {{0, 1}, {1, 2}}, {{0, 1, 0, 1}, {1, 2, 1, 2}});
  EXPECT_EQ(loops.returning, (std::vector<char>{0, 0}));
  EXPECT_TRUE(loops.cycle.empty());
}

class LadderLoops : public LadderFixture {
 protected:
  // Compiles the drawing as a block of its own: true when it compiled.
  bool Compile(const std::string& text) {
    const auto [ok, write] = CompileAsNewBlock("L" + std::to_string(number_++), text);
    return ErrorCodes().empty() && ok && write;
  }

  // The first error's code and cell.
  long FirstCode() const { return host_->errors.empty() ? 0 : host_->errors.front().code; }
  std::pair<int, int> FirstCell() const {
    const std::string& context = host_->errors.front().context;
    const std::size_t a = context.find('\\'), b = context.find('\\', a + 1);
    const std::size_t e = context.find('\\', b + 1);
    return {std::stoi(context.substr(a + 1, b - a - 1)), std::stoi(context.substr(b + 1, e - b - 1))};
  }

  // The compiled code run for every pattern of inputs 1 to inputs, 64 a
  // run: the coils against the drawing read from its text; and the ADD
  // frames run in their order against the values the drawing gives each
  // output register (when they are given).
  void ExpectAsDrawn(const std::string& text, int inputs,
                     const std::map<std::string, std::string>* outputs = nullptr) {
    DrawnLadder drawn;
    ASSERT_TRUE(drawn.Read(text)) << text;
    const Bytes body = Body();
    const std::size_t total = std::size_t{1} << inputs;
    for (std::size_t first = 0; first < total; first += 64) {
      auto in = [&](int n) {
        std::uint64_t word = 0;
        for (std::size_t lane = 0; lane < 64 && first + lane < total; ++lane)
          if (((first + lane) >> (n - 1)) & 1) word |= std::uint64_t{1} << lane;
        return n >= 1 && n <= inputs ? word : std::uint64_t{0};
      };
      const std::uint64_t used =
          total - first >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << (total - first)) - 1;
      std::map<int, std::uint64_t> coils;
      std::vector<Bytes> frames;
      ASSERT_TRUE(RunFlowCodeWide(body, in, coils, nullptr, &frames)) << text;
      std::map<int, std::uint64_t> want = drawn.CoilsWide(in);
      for (auto& [n, v] : coils) v &= used;
      for (auto& [n, v] : want) v &= used;
      ASSERT_EQ(coils, want) << text;
      if (outputs && first == 0) ExpectValues(frames, *outputs, text);
    }
  }

  // The ADD frames (0x06, two inputs and an output of six bytes each: 0x09,
  // a selector, a 32-bit offset) run in order: a register (selector 8)
  // holds its own name until written, a data-flow slot (7) what was
  // written there last; each output register must hold what the drawing
  // gives it.
  static void ExpectValues(const std::vector<Bytes>& frames,
                           const std::map<std::string, std::string>& want,
                           const std::string& text) {
    std::map<std::uint32_t, std::string> registers, slots;
    for (const Bytes& f : frames) {
      ASSERT_EQ(f.size(), 20u) << text;
      ASSERT_EQ(f[0], 0x06) << text;
      std::string value[3];
      std::uint8_t selector[3];
      std::uint32_t offset[3];
      for (int k = 0; k < 3; ++k) {
        const std::size_t at = 1 + 6 * static_cast<std::size_t>(k);
        ASSERT_EQ(f[at], 0x09) << text;
        selector[k] = f[at + 1];
        offset[k] = f[at + 2] | (f[at + 3] << 8) | (f[at + 4] << 16) |
                    (static_cast<std::uint32_t>(f[at + 5]) << 24);
        ASSERT_TRUE(selector[k] == 7 || selector[k] == 8) << text;
      }
      for (int k = 0; k < 2; ++k) {
        if (selector[k] == 8) {
          const auto r = registers.find(offset[k]);
          value[k] = r != registers.end() ? r->second : "%R" + std::to_string(offset[k] / 2 + 1);
        } else {
          ASSERT_TRUE(slots.count(offset[k])) << "slot " << offset[k] << " read unwritten\n" << text;
          value[k] = slots[offset[k]];
        }
      }
      (selector[2] == 8 ? registers : slots)[offset[2]] = "(" + value[0] + "+" + value[1] + ")";
    }
    for (const auto& [name, value] : want) {
      const std::uint32_t offset = static_cast<std::uint32_t>((std::stoi(name.substr(2)) - 1) * 2);
      EXPECT_EQ(registers[offset], value) << name << "\n" << text;
    }
  }

  int number_ = 0;
};

Bytes Contact(int n) { return Cat({{0x1C}, BitOperand(0x10, static_cast<std::uint32_t>((n - 1) / 8), static_cast<std::uint8_t>(1 << ((n - 1) % 8)))}); }
Bytes Coil(int n) { return Cat({{0x0D}, BitOperand(0x12, static_cast<std::uint32_t>((n - 1) / 8), static_cast<std::uint8_t>(1 << ((n - 1) % 8)))}); }
Bytes Word(std::uint8_t selector, std::uint8_t offset) { return {0x09, selector, offset, 0, 0, 0}; }

// The two drawings of the report, as the cell walk compiles them: a
// contact bypassed on the row below is shorted (its copy taken into the
// node's own value: 0x2C, the contact, 0x2F 0x31); an ADD whose second
// input is the value of an ADD on a lower row holds its EN (0x2F), the
// giver is compiled from the rail's next row (its ENO taking the power),
// and the EN comes back (0x30) for the frame that reads the giver's slot.
TEST_F(LadderLoops, TheReportsDrawingsCompileToTheWalksBytes) {
  ASSERT_TRUE(Compile("* C:%I1 -/LRB C:%I2 -/LRB Q:%Q1\n| .     -/TR  -/LR  -/LT\n"));
  EXPECT_EQ(Body(), Cat({{0x01}, Contact(1), {0x2C}, Contact(2), {0x2F, 0x31}, Coil(1)}));
  ASSERT_TRUE(Compile(
      "* C:%I1 -/LR    -/LR  B:ADD Q:%Q1\n"
      "| C:%I2 B:ADD/L I:%R3 S/R   O:%R5\n"
      "| I:%R1 S/R     -/LR  S/L\n"
      "| I:%R2 S\n"));
  const Bytes add = {0x3D, 0x01, 0x00, 0x14, 0x00, 0x06};
  EXPECT_EQ(Body(), Cat({{0x01}, Contact(1), {0x2F, 0x01}, Contact(2), add, Word(8, 0), Word(8, 2),
                         Word(7, 0), {0x01, 0x30}, add, Word(8, 4), Word(7, 0), Word(8, 8), {0x07},
                         Coil(1)}));
}

// Where the bypass or the giver sits: a contact bypassed above or below,
// from the rail, in a series of two, a box bypassed; an ADD given its value
// by an ADD on a fork of its own contact, several rows below, further left
// on its row, and above it (the value led round the receiver). Each
// compiles, runs as drawn, and each output register gets the sum its
// drawing gives it.
TEST_F(LadderLoops, BypassesAndGiversAnywhereCompileAsDrawn) {
  const struct {
    const char* text;
    std::map<std::string, std::string> outputs;
  } cases[] = {
      {"* C:%I1 -/LRB - -/LRB Q:%Q1\n| . -/TR C:%I2 -/LT\n", {}},
      {"* . -/RB -/LR -/LB\n| C:%I1 -/LRT C:%I2 -/LRT Q:%Q1\n", {}},
      {"* C:%I1/lR -/LRB Q:%Q1\n| -/lR -/LT\n", {}},
      {"* C:%I1/lR C:%I2 -/LRB C:%I3 Q:%Q1\n| -/lR - -/LT\n", {}},
      {"* C:%I1 -/LRB C:%I2 C:%I3 -/LRB Q:%Q1\n| . -/TR - - -/LT\n", {}},
      {"* C:%I1 -/LRB - -/LRB Q:%Q1\n| . -/TR B:ADD/LR -/LT\n| . I:%R1 S/R O:%R2\n| . I:%R3 S\n",
       {{"%R2", "(%R1+%R3)"}}},
      {"* C:%I1 -/LRB -/LR -/LR B:ADD Q:%Q1\n| . -/TR B:ADD/L I:%R3 S/R O:%R5\n"
       "| . I:%R1 S/R -/LR S/L\n| . I:%R2 S\n",
       {{"%R5", "(%R3+(%R1+%R2))"}}},
      {"* C:%I1 -/LR -/LR B:ADD Q:%Q1\n| . . I:%R3 S/R O:%R5\n| . . -/RB S\n"
       "| C:%I3 Q:%Q2 -/TB\n| C:%I2 B:ADD/L -/TB\n| I:%R1 S/R -/LT\n| I:%R2 S\n",
       {{"%R5", "(%R3+(%R1+%R2))"}}},
      {"* C:%I1 B:ADD C:%I2 B:ADD Q:%Q1\n| I:%R1 S/R -/LR S/LR O:%R5\n| I:%R2 S I:%R3 S\n",
       {{"%R5", "((%R1+%R2)+%R3)"}}},
      {"* C:%I2 B:ADD/L\n| I:%R1 S/R -/LR - - - -/LB\n| I:%R2 S . . . . -/TB\n"
       "| C:%I1 - - B:ADD Q:%Q1 . -/TB\n| . . I:%R3 S/R O:%R5 . -/TB\n| . . -/RB S . . -/TB\n"
       "| . . -/TR - - - -/LT\n",
       {{"%R5", "(%R3+(%R1+%R2))"}}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Compile(c.text)) << c.text << ::testing::PrintToString(ErrorCodes());
    ASSERT_NO_FATAL_FAILURE(ExpectAsDrawn(c.text, 3, &c.outputs));
  }
}

// Two drawings whose order top row first would cross held values (they
// were refused with 13078): a join fed from rows 0 and 4 wired round the
// right of a join that waits for it (row 2's path, bypassed from the
// rail, is led to first top row first), and an ADD whose EN is held on a
// lower path while the join that enables its giver still waits. Each
// compiles in the order of what waits for what, and runs as drawn.
TEST_F(LadderLoops, DrawingsWhoseRowOrderWouldCrossCompileInTheOrderOfTheirWaits) {
  const struct {
    const char* text;
    std::map<std::string, std::string> outputs;
  } cases[] = {
      {"* C:%I1/lR -/LRB -/LR -/LR -/LB\n| . -/RT C:%I4/LR -/LB -/RT -/LB\n"
       "| C:%I2/lR -/LRB C:%I5/LR -/LRTB Q:%Q3 -/TB\n| -/lR -/LT . -/RT Q:%Q4 -/TB\n"
       "| C:%I3/lR -/LB . . . -/TB\n| . -/RTB C:%I6/LR -/LR Q:%Q6 -/TB\n| . -/RT -/LR -/LR -/LR -/LT\n",
       {}},
      {"* . . . . -/RB -/LR -/LR -/LR -/LR -/LR -/LB\n| . . . -/RB -/LRT -/LB . . . . -/TB\n"
       "| C:%I1/lR -/LR -/LR -/LRT C:%I2/LR -/LRT -/LR -/LR B:ADD/LR Q:%Q1 -/TB\n"
       "| . . . . . . . I:%R100 S/R O:%R102 -/TB\n| . . . . -/RB -/LR -/LB I:%R101 S . -/TB\n"
       "| C:%I5/lR -/LR -/LR -/LR -/LRT C:%I6/LR -/LRT B:ADD/L . . -/TB\n"
       "| . . . . . . I:%R106 S/R O:%R108 . -/TB\n"
       "| C:%I3/lR C:%I4/LR -/LRB -/LR B:ADD/L -/RB -/LR S . . -/TB\n"
       "| . . -/TB I:%R103 S/R -/LT . -/RB -/LR -/LR -/LT\n| . . -/TB I:%R104 S -/RB -/LR -/LT\n"
       "| . . -/RT -/LR -/LR -/LT\n",
       {{"%R102", "(%R100+%R101)"}, {"%R108", "(%R106+(%R103+%R104))"}}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Compile(c.text)) << c.text << ::testing::PrintToString(ErrorCodes());
    ASSERT_NO_FATAL_FAILURE(ExpectAsDrawn(c.text, 6, &c.outputs));
  }
}

// Loops: a ring fed from two sides (power led back against a contact), a
// box's value fed to its own input, two boxes giving each other values, a
// box given the value of a box that its own ENO enables, and a bypassed
// contact with nothing after it (its power goes round and nowhere): each
// is refused with 13038 at a cell of the loop, and writes no files.
TEST_F(LadderLoops, LoopsAreRefusedAtACellOfTheLoop) {
  const struct {
    const char* what;
    const char* text;
    int row, column;
  } cases[] = {
      {"a ring fed from two sides",
       "* C:%I5 - - -/LB\n| C:%I1 -/LRB C:%I2 -/LRT C:%I3 -/LB\n| . -/TR - - - -/LT\n", 1, 3},
      {"a value fed to its own box",
       "* C:%I1 B:ADD Q:%Q1\n| I:%R1 S/R -/LB\n| -/RB S -/TB\n| -/TR - -/LT\n", 0, 2},
      {"two boxes giving each other values",
       "* C:%I1 B:ADD - - B:ADD Q:%Q1\n| I:%R1 S/R - -/LR S/R -/LB\n| -/RB S . I:%R2 S -/TB\n"
       "| -/TR - - - - -/LT\n",
       0, 2},
      {"a value given back to the box whose ENO enables the giver",
       "* C:%I1 B:ADD C:%I2 - B:ADD Q:%Q1\n| I:%R1 S/R O:%R9 I:%R2 S/R -/LB\n"
       "| -/RB S . I:%R3 S -/TB\n| -/TR - - - - -/LT\n",
       0, 2},
      {"a bypassed contact leading nowhere", "* C:%I1 -/LRB C:%I2 -/LB\n| . -/TR - -/LT\n", 0, 2},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(Compile(c.text)) << c.what;
    EXPECT_EQ(FirstCode(), TOLV_INVALID_CIRCULAR_EXPRESSION) << c.what;
    if (!host_->errors.empty()) {
      EXPECT_EQ(FirstCell(), std::make_pair(c.row, c.column)) << c.what;
    }
    EXPECT_FALSE(FilesWritten()) << c.what;
  }
}

// What the random sweeps drew: drawings, loops among them, and the
// decorations that took.
struct Drawn {
  int drawings = 0, loops = 0, bypasses = 0, ties = 0;
  int below = 0, above = 0, sameRow = 0, farAway = 0, forks = 0, fanned = 0;
};

class LadderLoopSweep : public LadderLoops {
 protected:
  // Values wired between the grid's boxes: each input of each box from
  // another box with chance 2/3, the givers mostly in an order that makes
  // no loop (each box from one drawn before it), now and then any box,
  // the taker itself too.
  void GiveValues(DrawnGrid& g, std::mt19937& random, Drawn& n) {
    const int boxes = static_cast<int>(g.Boxes().size());
    std::vector<int> order(static_cast<std::size_t>(boxes));
    for (int k = 0; k < boxes; ++k) order[static_cast<std::size_t>(k)] = k;
    std::shuffle(order.begin(), order.end(), random);
    std::vector<int> gives(static_cast<std::size_t>(boxes), 0);
    for (int at = 0; at < boxes; ++at) {
      const int b = order[static_cast<std::size_t>(at)];
      for (int j = 0; j < 2; ++j) {
        if (random() % 3 == 0) continue;
        int giver = -1;
        if (random() % 10 == 0)
          giver = static_cast<int>(random() % static_cast<unsigned>(boxes));
        else if (at > 0)
          giver = order[random() % static_cast<unsigned>(at)];
        if (giver < 0 || !g.Give(giver, b, j, random)) continue;
        const int rows = g.Boxes()[static_cast<std::size_t>(b)].row -
                         g.Boxes()[static_cast<std::size_t>(giver)].row;
        n.below += rows < 0, n.above += rows > 0, n.sameRow += rows == 0 && giver != b;
        n.farAway += rows <= -3 || rows >= 3;
        n.forks += giver != b && g.OneEnNode(giver, b);
        n.fanned += ++gives[static_cast<std::size_t>(giver)] == 2;
      }
    }
  }

  // Each element bypassed with chance 1/2 (above or below, whichever is
  // free when the first is not), and with chance 2/3 two wires of the
  // power tied.
  void BypassAndTie(DrawnGrid& g, std::mt19937& random, Drawn& n) {
    for (int r = 0; r < g.Rows(); ++r)
      for (int c = 1; c < g.Columns(); ++c) {
        const bool up = random() % 2 == 0;
        if (random() % 2 == 0 && (g.Bypass(r, c, up) || g.Bypass(r, c, !up))) ++n.bypasses;
      }
    if (random() % 3) {
      const std::vector<std::pair<int, int>> wires = g.PowerWires();
      if (wires.size() >= 2) {
        const auto a = wires[random() % wires.size()], b = wires[random() % wires.size()];
        if (a != b && g.Tie(a.first, a.second, b.first, b.second, random)) ++n.ties;
      }
    }
  }

  // A drawing without a loop compiles and runs as drawn; a loop is
  // refused with 13038 at a cell of one of its loops, without files.
  void Check(const DrawnGrid& g, int inputs, Drawn& n) {
    const std::string text = g.Text();
    const DrawnGrid::Reading reading = g.Read();
    SCOPED_TRACE(text);
    ++n.drawings;
    if (reading.loop) {
      ++n.loops;
      EXPECT_FALSE(Compile(text));
      ASSERT_EQ(FirstCode(), TOLV_INVALID_CIRCULAR_EXPRESSION) << ::testing::PrintToString(ErrorCodes());
      EXPECT_TRUE(reading.loopCells.count(FirstCell()))
          << "refused at " << FirstCell().first << "," << FirstCell().second;
      EXPECT_FALSE(FilesWritten());
      return;
    }
    ASSERT_TRUE(Compile(text)) << "refused: " << ::testing::PrintToString(ErrorCodes());
    const std::map<std::string, std::string> outputs = g.Outputs();
    ASSERT_NO_FATAL_FAILURE(ExpectAsDrawn(text, inputs, &outputs));
  }
};

// Random layered drawings (contacts in layers joined in blocks, ADDs on
// any row of a layer but the first, their pins below them), decorated
// cell by cell: elements bypassed by plain wires (above or below, from the
// rail too), a wire tying two nodes of the power together (a bypass of
// several elements, a parallel path, or a ring fed from two sides), values
// wired from box to box over free cells. The grid reads itself (its own
// graph, dominators and cycles): each drawing without a loop compiles and
// runs as drawn, its coils and its registers; each loop is refused at a
// cell of one of its loops.
TEST_F(LadderLoopSweep, RandomLayeredDrawingsBypassedTiedAndGivingValues) {
  std::mt19937 random(8484);
  Drawn n;
  for (int trial = 0; trial < 1000; ++trial) {
    int inputs = 0;
    const Layered d = RandomLayered(random, inputs, true);
    if (inputs > 8) continue;
    DrawnGrid g(d);
    BypassAndTie(g, random, n);
    GiveValues(g, random, n);
    ASSERT_NO_FATAL_FAILURE(Check(g, inputs, n));
  }
  EXPECT_GE(n.drawings, 700);
  EXPECT_GE(n.bypasses, 250);
  EXPECT_GE(n.ties, 80);
  EXPECT_GE(n.loops, 30);
  EXPECT_GE(n.sameRow, 20);
}

// ADDs scattered over a field, each fed from the rail along its row or
// from a fork of another box's row, their values wired to boxes in any
// direction the free cells allow (above, below, several rows away, on a
// fork of the giver's own node, fanned out), some elements bypassed and
// some wires tied: checked as above.
TEST_F(LadderLoopSweep, RandomScatteredBoxesGivingValuesAnywhere) {
  std::mt19937 random(84);
  Drawn n;
  for (int trial = 0; trial < 1000; ++trial) {
    int inputs = 0;
    DrawnGrid g = DrawnGrid::Scattered(random, inputs);
    if (inputs > 8) continue;
    if (random() % 3 == 0) BypassAndTie(g, random, n);
    GiveValues(g, random, n);
    ASSERT_NO_FATAL_FAILURE(Check(g, inputs, n));
  }
  EXPECT_GE(n.drawings, 900);
  EXPECT_GE(n.loops, 30);
  EXPECT_GE(n.below, 100);
  EXPECT_GE(n.above, 100);
  EXPECT_GE(n.farAway, 50);
  EXPECT_GE(n.forks, 30);
  EXPECT_GE(n.fanned, 30);
}

}  // namespace
}  // namespace vesk_test
