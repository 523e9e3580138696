// Rung networks drawn from the matrix and read back from the SVG as a
// circuit: every one-column join of 2 to 6 rows with every set of exits,
// and a seeded sample of layered drawings (contacts in layers, each
// layer's rows joined in blocks, boxes on some paths), give for every
// input pattern the coils the drawing itself gives.
#include <random>
#include <string>

#include "draw/drawing.h"
#include "draw/ladder_matrix.h"
#include "matrix/walker_fixture.h"
#include "svg_circuit.h"
#include "vesk/evesk_layered_drawing.h"

namespace walker_test {
namespace {

class NetworkDrawTest : public WalkerTest {
 protected:
  void ExpectSameCircuit(const vesk_test::Layered& d, int inputs) {
    const std::string text = d.Text();
    GMatrix matrix;
    data::MatrixTextContext context{set_, &project_->VarDec(), "Blk"};
    std::string error;
    ASSERT_TRUE(ReadMatrix(text, matrix, context, &error)) << error << "\n" << text;
    const draw::Page page = draw::LayoutMatrix(matrix, &project_->VarDec(), "Blk", "test");
    svg_test::Circuit circuit(svg_test::Read(draw::WriteSvg(page)));
    for (unsigned pattern = 0; pattern < (1u << inputs); ++pattern) {
      auto in = [&](int n) { return ((pattern >> (n - 1)) & 1) != 0; };
      std::map<std::string, bool> values;
      for (int n = 1; n <= inputs; ++n) values["%I" + std::to_string(n)] = in(n);
      // A box's ENO is its EN (the boxes drawn are ADDs): from every ENO
      // off, each box's ENO takes its EN's power until none changes.
      const std::vector<std::string> boxes = circuit.Sources();
      for (const std::string& box : boxes) values[box] = false;
      std::string why;
      std::map<std::string, bool> power = circuit.Power(values, why);
      for (bool changed = true; changed && why.empty();) {
        changed = false;
        for (const std::string& box : boxes)
          if (values[box] != power[box + "#0"]) values[box] = power[box + "#0"], changed = true;
        power = circuit.Power(values, why);
      }
      ASSERT_EQ(why, "") << text;
      // Coils by their output number.
      std::map<int, bool> coils;
      for (const auto& [title, on] : power) {
        if (title.find('#') != std::string::npos) continue;  // a box's pin
        const std::size_t at = title.find("%Q");
        ASSERT_NE(at, std::string::npos) << title << "\n" << text;
        coils[std::atoi(title.c_str() + at + 2)] = on;
      }
      ASSERT_EQ(coils, d.Coils(in)) << text << "pattern " << pattern;
    }
  }
};

// Every one-column join of 2 to 8 rows with every set of exits.
TEST_F(NetworkDrawTest, OneColumnJoinsReadBackAsTheSameCircuit) {
  for (int n = 2; n <= 8; ++n)
    for (unsigned exits = 1; exits < (1u << n); ++exits) {
      ExpectSameCircuit(vesk_test::OneColumn(n, exits), n);
      if (HasFatalFailure()) return;
    }
}

// Two joins one above the other in one column: the upper join's last row
// and the lower join's first row are apart.
TEST_F(NetworkDrawTest, JoinsStackedInOneColumnStayApart) {
  vesk_test::Layered d;
  d.rows = 4;
  d.contact = {{1, 0, 0, 2}, {3, 0, 4, 5}};
  d.block = {{0, 0, 0, 1}, {0, 1, 1, 1}};
  d.coil = {true, true, false, false};
  ASSERT_EQ(d.Text(),
            "* C:%I1/lR -/LRB C:%I3 -/LR Q:%Q1\n"
            "| . -/TB . -/RB Q:%Q2\n"
            "| . -/RT C:%I4 -/LTB\n"
            "| C:%I2/lR -/LR C:%I5 -/LT\n");
  ExpectSameCircuit(d, 5);
}

TEST_F(NetworkDrawTest, RandomLayeredDrawingsReadBackAsTheSameCircuit) {
  std::mt19937 random(72);
  int drawings = 0;
  for (int trial = 0; trial < 400; ++trial) {
    int inputs = 0;
    // Boxes on some paths (any row) in every other drawing.
    const vesk_test::Layered d = vesk_test::RandomLayered(random, inputs, trial % 2 == 1);
    if (inputs > 8) continue;
    ExpectSameCircuit(d, inputs);
    if (HasFatalFailure()) return;
    ++drawings;
  }
  EXPECT_GT(drawings, 150);
}

}  // namespace
}  // namespace walker_test
