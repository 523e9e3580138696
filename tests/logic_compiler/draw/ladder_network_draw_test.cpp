// Rung networks drawn from the matrix and read back from the SVG as a
// circuit: every one-column join of 2 to 6 rows with every set of exits
// gives, for every input pattern, the coils the drawing itself gives.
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
      std::string why;
      const std::map<std::string, bool> power = circuit.Power(values, why);
      ASSERT_EQ(why, "") << text;
      // Coils by their output number.
      std::map<int, bool> coils;
      for (const auto& [title, on] : power) {
        const std::size_t at = title.find("%Q");
        ASSERT_NE(at, std::string::npos) << title << "\n" << text;
        coils[std::atoi(title.c_str() + at + 2)] = on;
      }
      ASSERT_EQ(coils, d.Coils(in)) << text << "pattern " << pattern;
    }
  }
};

TEST_F(NetworkDrawTest, OneColumnJoinsReadBackAsTheSameCircuit) {
  for (int n = 2; n <= 6; ++n)
    for (unsigned exits = 1; exits < (1u << n); ++exits) {
      ExpectSameCircuit(vesk_test::OneColumn(n, exits), n);
      if (HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace walker_test
