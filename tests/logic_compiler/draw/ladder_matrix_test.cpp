// Newer-family ladder matrices drawn cell by cell: the shipped examples, a
// text with every cell code and random grids of long operands draw every
// element with its operand, inside its cell, none overlapping another; the
// wiring check refuses a side that meets nothing, and every grid it lets
// through draws no wire through an element and no wire end in the air.
#include <cmath>
#include <random>
#include <regex>
#include <string>

#include "draw/drawing.h"
#include "draw/ladder_matrix.h"
#include "draw/rect_overlap.h"
#include "matrix/walker_fixture.h"

namespace walker_test {
namespace {

class MatrixDrawTest : public WalkerTest {
 protected:
  draw::Page Draw(const std::string& text) {
    data::MatrixTextContext context{set_, &project_->VarDec(), "Blk"};
    std::string error;
    EXPECT_TRUE(ReadMatrix(text, matrix_, context, &error)) << error;
    return draw::LayoutMatrix(matrix_, &project_->VarDec(), "Blk", "test");
  }

  // Apart from each other and from the rails; each contact, coil and box
  // once per cell of the matrix that holds one.
  void ExpectSound(const draw::Page& page, const std::string& what) {
    for (const auto& r : page.rails)
      for (const auto& e : page.elements)
        EXPECT_FALSE(draw_test::Overlap({r.x1 - 2, r.y1, 4, r.y2 - r.y1}, e.box))
            << what << ": '" << e.title << "' on a rail";
    for (std::size_t i = 0; i < page.elements.size(); ++i) {
      EXPECT_LE(page.elements[i].box.Right(), page.width) << what;
      for (std::size_t j = i + 1; j < page.elements.size(); ++j)
        EXPECT_FALSE(draw_test::Overlap(page.elements[i].box, page.elements[j].box))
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

  // No wire runs through an element's inside, and each end of a wire meets
  // another wire (an end or a point along it), an element's side on its
  // wire, or a rail.
  void ExpectWiresWhole(const draw::Page& page, const std::string& what) {
    auto inside = [](double a, double lo, double hi) { return a > lo + 0.01 && a < hi - 0.01; };
    for (const auto& w : page.wires)
      for (const auto& e : page.elements) {
        if (e.kind != draw::Kind::kContact && e.kind != draw::Kind::kCoil) continue;
        const draw::Rect& b = e.box;
        const bool across =
            w.y1 == w.y2 ? inside(w.y1, b.y, b.y + b.h) && std::max(w.x1, w.x2) > b.x + 0.01 &&
                               std::min(w.x1, w.x2) < b.Right() - 0.01
                         : inside(w.x1, b.x, b.Right()) && std::max(w.y1, w.y2) > b.y + 0.01 &&
                               std::min(w.y1, w.y2) < b.y + b.h - 0.01;
        EXPECT_FALSE(across) << what << "a wire through '" << e.title << "'";
      }
    auto on = [](const draw::Line& w, double x, double y) {
      const double eps = 0.01;
      return std::fabs((w.x2 - w.x1) * (y - w.y1) - (w.y2 - w.y1) * (x - w.x1)) < eps &&
             x >= std::min(w.x1, w.x2) - eps && x <= std::max(w.x1, w.x2) + eps &&
             y >= std::min(w.y1, w.y2) - eps && y <= std::max(w.y1, w.y2) + eps;
    };
    for (std::size_t i = 0; i < page.wires.size(); ++i) {
      const auto& w = page.wires[i];
      for (const auto& [x, y] : {std::pair{w.x1, w.y1}, std::pair{w.x2, w.y2}}) {
        bool met = false;
        for (std::size_t j = 0; j < page.wires.size() && !met; ++j)
          met = j != i && on(page.wires[j], x, y);
        for (const auto& r : page.rails) met = met || on(r, x, y);
        for (const auto& e : page.elements)
          met = met || (y == e.wireY && (x == e.box.x || x == e.box.Right()) &&
                        (e.kind == draw::Kind::kContact || e.kind == draw::Kind::kCoil));
        EXPECT_TRUE(met) << what << "a wire end in the air at " << x << " " << y;
      }
    }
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

// A contact's mark stands between its bars clear of both: a mark of two
// letters ("NF") moves the bars apart, one of a letter keeps them where
// they are.
TEST_F(MatrixDrawTest, AContactsMarkStandsBetweenItsBars) {
  const std::string svg =
      draw::WriteSvg(Draw("* CNF:%I1 CF:%I2 CP:%I3 CH:%M7 CL:%Q2 C:%I4 Q:%Q1\n"));
  const std::regex contact(
      "data-variant=\"([^\"]*)\"[^>]*>.*?<line class=\"s\" x1=\"([0-9.]+)\"[^>]*/>"
      "<line class=\"s\" x1=\"([0-9.]+)\"[^>]*/>(<text x=\"([0-9.]+)\"[^>]*class=\"sm\">)?");
  int marks = 0;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), contact); it != std::sregex_iterator();
       ++it) {
    const std::smatch& m = *it;
    const std::string mark = m[1];
    const double left = std::stod(m[2]), right = std::stod(m[3]);
    SCOPED_TRACE(mark);
    if (mark.empty() || mark == "/") continue;
    ASSERT_TRUE(m[5].matched);
    const double centre = std::stod(m[5]);
    const double half = mark.size() * draw::kCharWidth * 10 / draw::kFontSize / 2;
    constexpr double kHalfStroke = 1;
    EXPECT_GE(centre - half, left + kHalfStroke);
    EXPECT_LE(centre + half, right - kHalfStroke);
    if (mark.size() == 1) { EXPECT_DOUBLE_EQ(right - left, 12); }
    ++marks;
  }
  EXPECT_EQ(marks, 5);
}

// The index page links each drawing by its name percent-encoded, so that
// a '?', '%', '#' or blank in a name (or a byte of a multi-byte character)
// reaches the file; the text shown stays the name.
TEST(DrawingIndex, LinksNamesPercentEncoded) {
  const struct {
    const char* name;
    const char* link;
  } cases[] = {{"a?b", "a%3Fb"}, {"50%", "50%25"}, {"x#y z", "x%23y%20z"},
               {"\xc3\xa9t\xc3\xa9", "%C3%A9t%C3%A9"}, {"Plain_1.-~", "Plain_1.-~"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string page =
        draw::WriteIndex("t", {{c.name, std::string(c.name) + ".svg", "", "<svg/>"}});
    EXPECT_NE(page.find("href=\"#" + std::string(c.link) + "\""), std::string::npos);
    EXPECT_NE(page.find("href=\"" + std::string(c.link) + ".svg\""), std::string::npos);
  }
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

// Sides that meet nothing, each refused at its cell with the compile's
// number for it; matrices whose sides all meet pass.
TEST_F(MatrixDrawTest, SidesThatMeetNothingAreRefusedAtTheirCell) {
  const struct {
    const char* text;
    unsigned code;
    int row, column;
  } cases[] = {
      {"* C:%I1 Q:%Q1\n| -/LT\n", 13018, 1, 1},              // a wire up into a contact
      {"* C:%I1/LRB Q:%Q1\n| -/LT\n", 13018, 0, 1},          // a contact with a side down
      {"* C:%I1 -/LRB Q:%Q1\n| C:%I2\n", 13018, 0, 2},       // a wire down into nothing
      {"* C:%I1 -/LRB Q:%Q1\n* C:%I2 -/LT\n", 13018, 0, 2},  // down out of its rung
      {"* C:%I1 -/LR . Q:%Q1\n", 13017, 0, 2},                // a wire right into nothing
      {"* C:%I1 . Q:%Q1\n", 13017, 0, 1},                     // a contact ending its row
      {"* C:%I1/L Q:%Q1\n", 13017, 0, 2},                     // a coil whose left meets no side
      {"* C:%I1 Q:%Q1 C:%I2 Q:%Q2\n| -/LR\n", 13017, 1, 1},  // a wire right into no side left
  };
  for (const auto& c : cases) {
    Draw(c.text);
    draw::WiringFault fault;
    ASSERT_TRUE(draw::FindWiringFault(matrix_, &project_->VarDec(), fault)) << c.text;
    EXPECT_EQ(fault.code, c.code) << c.text << fault.what;
    EXPECT_EQ(fault.row, c.row) << c.text << fault.what;
    EXPECT_EQ(fault.column, c.column) << c.text << fault.what;
  }
  for (const char* ok : {"* C:%I1 -/LRB Q:%Q1\n| C:%I2 -/LT\n", "* C:%I1 B:ADD Q:%Q2\n"
                                                                   "| I:%R1 S/R O:%R5\n"
                                                                   "| I:%R2 S\n"}) {
    Draw(ok);
    draw::WiringFault fault;
    EXPECT_FALSE(draw::FindWiringFault(matrix_, &project_->VarDec(), fault)) << ok << fault.what;
  }
}

// Grids of wire cells, contacts and coils built with every side meeting its
// neighbour's, then in every second grid one side of one cell switched:
// each built grid passes the check, and every grid that passes draws no
// wire through an element's inside and no wire end that meets nothing (a
// wire, an element's side, a rail).
TEST_F(MatrixDrawTest, EveryGridTheCheckPassesDrawsItsWiresWhole) {
  std::mt19937 rng(11);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  int passed = 0, switched = 0;
  for (int round = 0; round < 400; ++round) {
    const int rows = 1 + pick(4), cols = 2 + pick(5);
    // kind: 0 empty, 1 wire, 2 contact, 3 coil; h[r][c]: the side between
    // column c and c + 1 (c 0: the rail), v[r][c]: between row r and r + 1.
    std::vector<std::vector<int>> kind(rows, std::vector<int>(cols + 1, 0));
    std::vector<std::vector<bool>> h(rows, std::vector<bool>(cols + 1, false)),
        v(rows, std::vector<bool>(cols + 1, false));
    for (int r = 0; r < rows; ++r)
      for (int c = 1; c <= cols; ++c) kind[r][c] = pick(4);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c)
        h[r][c] = (c == 0 || kind[r][c] != 0) && kind[r][c + 1] != 0 && pick(3) != 0;
    for (int r = 0; r + 1 < rows; ++r)
      for (int c = 1; c <= cols; ++c) v[r][c] = kind[r][c] == 1 && kind[r + 1][c] == 1 && pick(2);
    // A wire cell with fewer than two sides is left empty (and its
    // neighbours lose their sides towards it), until none is left.
    for (bool changed = true; changed;) {
      changed = false;
      for (int r = 0; r < rows; ++r)
        for (int c = 1; c <= cols; ++c) {
          if (kind[r][c] != 1) continue;
          const int n = h[r][c - 1] + h[r][c] + (r > 0 && v[r - 1][c]) + v[r][c];
          if (n >= 2) continue;
          kind[r][c] = 0;
          h[r][c - 1] = h[r][c] = v[r][c] = false;
          if (r > 0) v[r - 1][c] = false;
          changed = true;
        }
    }
    std::vector<std::vector<std::string>> sides(rows, std::vector<std::string>(cols + 1));
    for (int r = 0; r < rows; ++r)
      for (int c = 1; c <= cols; ++c) {
        std::string& sd = sides[r][c];
        if (h[r][c - 1]) sd += 'L';
        if (h[r][c]) sd += 'R';
        if (r > 0 && v[r - 1][c]) sd += 'T';
        if (v[r][c]) sd += 'B';
      }
    const bool switchOne = round % 2 == 1;
    if (switchOne) {
      int r = pick(rows), c = 1 + pick(cols);
      for (int tries = 0; kind[r][c] == 0 && tries < 20; ++tries) r = pick(rows), c = 1 + pick(cols);
      if (kind[r][c] != 0) {
        const char side = "LRTB"[pick(4)];
        std::string& sd = sides[r][c];
        const auto at = sd.find(side);
        if (at == std::string::npos) sd += side;
        else sd.erase(at, 1);
        ++switched;
      }
    }
    std::string text;
    for (int r = 0; r < rows; ++r) {
      text += r == 0 ? "*" : "|";
      for (int c = 1; c <= cols; ++c) {
        static const char* const codes[] = {".", "-", "C:%I", "Q:%Q"};
        std::string cell = codes[kind[r][c]];
        if (kind[r][c] >= 2) cell += std::to_string(r * 10 + c);
        // A cell without sides is written with a side connected but not
        // enabled ("/L-"): the reader's defaults would enable some.
        if (kind[r][c] != 0) cell += "/" + (sides[r][c].empty() ? std::string("L-") : sides[r][c]);
        text += " " + cell;
      }
      text += "\n";
    }
    const draw::Page page = Draw(text);
    draw::WiringFault fault;
    const bool faulty = draw::FindWiringFault(matrix_, &project_->VarDec(), fault);
    if (!switchOne) { EXPECT_FALSE(faulty) << text << fault.what; }
    if (faulty) continue;
    ++passed;
    ExpectWiresWhole(page, text);
  }
  EXPECT_GT(passed, 200);  // the 200 grids as built, and some switched ones
  EXPECT_GT(switched, 120);
}

}  // namespace
}  // namespace walker_test
