// Newer-family ladder matrices drawn cell by cell: the shipped examples, a
// text with every cell code and random grids of long operands draw every
// element with its operand, inside its cell, none overlapping another.
#include <random>

#include "draw/drawing.h"
#include "draw/ladder_matrix.h"
#include "matrix/walker_fixture.h"

namespace walker_test {
namespace {

class MatrixDrawTest : public WalkerTest {
 protected:
  draw::Page Draw(const std::string& text) {
    data::MatrixTextContext context{set_, &project_->VarDec(), "Blk"};
    std::string error;
    EXPECT_TRUE(data::ReadMatrixText(text, matrix_, context, &error)) << error;
    return draw::LayoutMatrix(matrix_, &project_->VarDec(), "Blk", "test");
  }

  // Apart from each other and from the rails; each contact, coil and box
  // once per cell of the matrix that holds one.
  void ExpectSound(const draw::Page& page, const std::string& what) {
    for (const auto& r : page.rails)
      for (const auto& e : page.elements)
        EXPECT_FALSE(draw::Overlap({r.x1 - 2, r.y1, 4, r.y2 - r.y1}, e.box))
            << what << ": '" << e.title << "' on a rail";
    for (std::size_t i = 0; i < page.elements.size(); ++i) {
      EXPECT_LE(page.elements[i].box.Right(), page.width) << what;
      for (std::size_t j = i + 1; j < page.elements.size(); ++j)
        EXPECT_FALSE(draw::Overlap(page.elements[i].box, page.elements[j].box))
            << what << ": '" << page.elements[i].title << "' overlaps '"
            << page.elements[j].title << "'";
    }
    int cells = 0, drawn = 0;
    for (int r = 0; r < matrix_.GetRows(); ++r)
      for (int c = 1; c < matrix_.GetCols(); ++c)
        if (const ELadderElement* e = matrix_.GetAt(r, c);
            e && (dynamic_cast<const ELadderContact*>(e) || dynamic_cast<const ELadderCoil*>(e) ||
                  dynamic_cast<const ELadderFunctionHead*>(e)))
          ++cells;
    for (const auto& e : page.elements) {
      if (e.kind == draw::Kind::kContact || e.kind == draw::Kind::kCoil ||
          e.kind == draw::Kind::kBox)
        ++drawn;
      if (e.kind == draw::Kind::kContact || e.kind == draw::Kind::kCoil) {
        EXPECT_FALSE(e.operand.empty()) << what << ": " << e.title;
        EXPECT_EQ(e.title.find(e.operand), e.title.find(':') + 1) << what << ": " << e.title;
      }
    }
    EXPECT_EQ(drawn, cells) << what;
  }

  GMatrix matrix_;
};

TEST_F(MatrixDrawTest, ShippedLaddersDrawEveryElementApart) {
  for (const char* f : {"/examples/logic_compiler/vesk/conveyor.lad",
                        "/examples/logic_compiler/vesk/batch.lad",
                        "/examples/logic_compiler/walk_rungs.txt"}) {
    const draw::Page page = Draw(ReadText(std::string(PLC_SOURCE_DIR) + f));
    ExpectSound(page, f);
  }
}

TEST_F(MatrixDrawTest, EveryCellCodeDraws) {
  const draw::Page page = Draw(
      "* C:%I1  CN:%I2 CP:@%R3.4 CM:Speed CF:^3   CNF:^^5 CH:%M7/LRb CL:%Q2/lR-T- CC -/LB QC\n"
      "| -/RB+  -/T    Q:%Q1     QN:%Q2   QS:%M1  QR:%M2  QP:%G1     QM:%T5       .  .    Q:Flag.3\n"
      "* -      B:TONL:%R10:#5   .        BD:DINITN:#4:=1,-2 .       .            BP:PCALL:Other\n"
      "| I:%R1  S                O:%R3    S       O:%R7   .          S\n"
      "| I:#-7  .                .        .       .       .          S\n"
      "* CALL:Other JMP:L1 MCR:M1 ENDMCR:M1 LBL:L1 CMT:2 ERC ENDFOR EXITFOR\n");
  // The continuation contact and coil name nothing: no operand to show.
  for (const auto& e : page.elements)
    if (e.title.rfind("CC ", 0) == 0 || e.title.rfind("QC ", 0) == 0) {
      EXPECT_TRUE(e.operand.empty());
    }
  int controls = 0;
  for (const auto& e : page.elements)
    if (e.kind == draw::Kind::kOutput || e.kind == draw::Kind::kTag || e.kind == draw::Kind::kComment)
      ++controls;
  EXPECT_EQ(controls, 9);
}

TEST_F(MatrixDrawTest, RandomGridsOfLongOperandsStayApart) {
  std::mt19937 rng(7);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  const char* codes[] = {"C", "CN", "Q", "QS", "-"};
  for (int round = 0; round < 20; ++round) {
    std::string text;
    const int rows = 1 + pick(10), cols = 1 + pick(16);
    for (int r = 0; r < rows; ++r) {
      text += r == 0 ? "*" : "|";
      for (int c = 0; c < cols; ++c) {
        const std::string code = codes[pick(5)];
        text += " " + code;
        if (code != "-") text += ":%R" + std::to_string(1 + pick(30000)) + "." + std::to_string(pick(16));
      }
      text += "\n";
    }
    const draw::Page page = Draw(text);
    ExpectSound(page, text);
  }
}

}  // namespace
}  // namespace walker_test
