// Ladder power flow of the newer family checked independently of the walk:
// random series-parallel rungs (nested parallels, parallels in series,
// outputs in parallel) and random bridged grids are drawn in the matrix
// text form, compiled, and their bytes run on the stack machine of the
// fixture; every coil must follow reachability from the left rail in the
// drawn graph, for every input pattern.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "vesk/evesk_ladder_fixture.h"

namespace vesk_test {
namespace {

// Sides of a drawn cell: the direction bits.
constexpr unsigned kR = 1, kT = 2, kB = 4, kL = 8;

struct DrawnCell {
  enum Kind { kEmpty, kWire, kContact, kCoil } kind = kEmpty;
  int number = 0;        // input or output number
  bool negated = false;  // a normally closed contact
  unsigned sides = 0;
};

// A drawn rung: cells by row and column (column 0, the rail, unused).
class Drawing {
 public:
  DrawnCell& At(int row, int column) {
    if (row >= static_cast<int>(cells_.size())) cells_.resize(row + 1);
    auto& line = cells_[row];
    if (column >= static_cast<int>(line.size())) line.resize(column + 1);
    return line[column];
  }
  void Wire(int row, int column, unsigned sides) {
    DrawnCell& c = At(row, column);
    c.kind = DrawnCell::kWire;
    c.sides = sides;
  }
  int Rows() const { return static_cast<int>(cells_.size()); }

  std::string Text() const {
    std::string text;
    for (std::size_t r = 0; r < cells_.size(); ++r) {
      text += r == 0 ? "*" : "|";
      for (std::size_t c = 1; c < cells_[r].size(); ++c) {
        const DrawnCell& cell = cells_[r][c];
        text += " ";
        switch (cell.kind) {
          case DrawnCell::kEmpty: text += "."; continue;
          case DrawnCell::kWire: text += "-"; break;
          case DrawnCell::kContact:
            text += (cell.negated ? "CN:%I" : "C:%I") + std::to_string(cell.number);
            break;
          case DrawnCell::kCoil: text += "Q:%Q" + std::to_string(cell.number); break;
        }
        text += "/";
        // In column 1 the left side is enabled only: the rail feeds it.
        if (cell.sides & kL) text += c == 1 ? "l" : "L";
        if (cell.sides & kR) text += "R";
        if (cell.sides & kT) text += "T";
        if (cell.sides & kB) text += "B";
      }
      text += "\n";
    }
    return text;
  }

  // Outputs energised for 64 input patterns at once (a lane of each word a
  // pattern): power enters every column-1 cell with a left side and flows
  // through wires every way, through a contact left to right only where it
  // is closed, into a coil from its left. A node's lanes grow until nothing
  // changes: the nodes a search per pattern reaches.
  std::map<int, std::uint64_t> Reach(const std::function<std::uint64_t(int)>& input) const {
    // Node of a cell side: 2 per cell (a contact's left and right end; a
    // wire uses its left one for all sides).
    int columns = 1;
    for (const auto& line : cells_) columns = std::max(columns, static_cast<int>(line.size()));
    auto node = [&](int r, int c, bool right) {
      const DrawnCell& cell = cells_[r][c];
      const bool split = cell.kind == DrawnCell::kContact && right;
      return (r * columns + c) * 2 + (split ? 1 : 0);
    };
    std::vector<LaneLink> links;
    constexpr std::uint64_t kAll = ~std::uint64_t{0};
    std::vector<std::uint64_t> seen(cells_.size() * columns * 2);
    for (int r = 0; r < Rows(); ++r) {
      for (int c = 1; c < static_cast<int>(cells_[r].size()); ++c) {
        const DrawnCell& cell = cells_[r][c];
        if (cell.kind == DrawnCell::kEmpty) continue;
        if (c == 1 && (cell.sides & kL)) seen[node(r, c, false)] = kAll;
        if (cell.kind == DrawnCell::kContact)
          links.push_back({node(r, c, false), node(r, c, true),
                           cell.negated ? ~input(cell.number) : input(cell.number), false});
        if ((cell.sides & kR) && c + 1 < static_cast<int>(cells_[r].size()) &&
            (cells_[r][c + 1].sides & kL))
          links.push_back({node(r, c, true), node(r, c + 1, false), kAll, true});
        // A contact's top and bottom sides leave from its right end.
        if ((cell.sides & kB) && r + 1 < Rows() && c < static_cast<int>(cells_[r + 1].size()) &&
            (cells_[r + 1][c].sides & kT))
          links.push_back({node(r, c, true), node(r + 1, c, true), kAll, true});
      }
    }
    SpreadLanes(links, seen);
    std::map<int, std::uint64_t> out;
    for (int r = 0; r < Rows(); ++r)
      for (int c = 1; c < static_cast<int>(cells_[r].size()); ++c)
        if (cells_[r][c].kind == DrawnCell::kCoil) out[cells_[r][c].number] = seen[node(r, c, false)];
    return out;
  }

 private:
  std::vector<std::vector<DrawnCell>> cells_;
};

// A series-parallel expression of contacts.
struct Expr {
  enum Kind { kLeaf, kSeries, kParallel } kind = kLeaf;
  bool negated = false;
  // A parallel that follows another in series and forks from that one's
  // join column (one vertical wire that joins and forks).
  bool sharesFork = false;
  std::vector<Expr> parts;
};

Expr RandomExpr(std::mt19937& random, int depth) {
  Expr e;
  if (depth == 0 || random() % 3 == 0) {
    e.negated = random() % 3 == 0;
    return e;
  }
  e.kind = random() % 2 ? Expr::kSeries : Expr::kParallel;
  const int n = 2 + static_cast<int>(random() % 2);
  for (int i = 0; i < n; ++i) {
    e.parts.push_back(RandomExpr(random, depth - 1));
    if (e.kind == Expr::kSeries && i > 0 && e.parts[i].kind == Expr::kParallel &&
        e.parts[i - 1].kind == Expr::kParallel && random() % 2)
      e.parts[i].sharesFork = true;
  }
  return e;
}

struct Size {
  int width, height;
};

// Width and height of e drawn; a parallel fed from the rail needs no fork
// column.
Size Measure(const Expr& e, bool atRail) {
  if (e.kind == Expr::kLeaf) return {1, 1};
  Size s{0, 0};
  for (std::size_t i = 0; i < e.parts.size(); ++i) {
    const Size p = Measure(e.parts[i], atRail && (e.kind == Expr::kParallel || i == 0));
    if (e.kind == Expr::kSeries) {
      s.width += p.width;
      s.height = std::max(s.height, p.height);
    } else {
      s.width = std::max(s.width, p.width);
      s.height += p.height;
    }
  }
  if (e.kind == Expr::kParallel) s.width += atRail || e.sharesFork ? 1 : 2;
  return s;
}

// Draws e with its way in at the left of (row, column) and its way out at
// the right of (row, column + width - 1); inputs are numbered on from
// next.
void Draw(const Expr& e, Drawing& d, int row, int column, bool atRail, int& next) {
  if (e.kind == Expr::kLeaf) {
    DrawnCell& c = d.At(row, column);
    c.kind = DrawnCell::kContact;
    c.number = next++;
    c.negated = e.negated;
    c.sides = kL | kR;
    return;
  }
  if (e.kind == Expr::kSeries) {
    for (std::size_t i = 0; i < e.parts.size(); ++i) {
      Draw(e.parts[i], d, row, column, atRail && i == 0, next);
      column += Measure(e.parts[i], atRail && i == 0).width;
    }
    return;
  }
  const Size all = Measure(e, atRail);
  // A shared fork column is the join column just left of column.
  const int fork = e.sharesFork ? column - 1 : column;
  const int first = atRail || e.sharesFork ? column : column + 1;  // the parts' column
  const int join = column + all.width - 1;
  std::vector<int> rows;
  int r = row;
  for (const Expr& p : e.parts) {
    rows.push_back(r);
    const Size s = Measure(p, atRail);
    Draw(p, d, r, first, atRail, next);
    for (int c = first + s.width; c < join; ++c) d.Wire(r, c, kL | kR);
    r += s.height;
  }
  const int last = rows.back();
  for (int y = row; y <= last; ++y) {
    const bool top = y == row;
    const bool partRow = std::find(rows.begin(), rows.end(), y) != rows.end();
    const unsigned down = y < last ? kB : 0;
    if (e.sharesFork)
      d.Wire(y, fork, d.At(y, fork).sides | (partRow ? kR : 0) | (top ? 0 : kT) | down);
    else if (!atRail)
      d.Wire(y, fork, top ? (kL | kR | kB) : partRow ? (kT | kR | down) : (kT | kB));
    d.Wire(y, join, top ? (kL | kR | kB) : partRow ? (kL | kT | down) : (kT | kB));
  }
}

int CountInputs(const Expr& e) {
  if (e.kind == Expr::kLeaf) return 1;
  int n = 0;
  for (const Expr& p : e.parts) n += CountInputs(p);
  return n;
}

class LadderFlow : public LadderFixture {
 protected:
  // The refusal of a drawing the walk does not take: its first error and
  // the cell it names.
  struct Refusal {
    long code;
    int row, column;
  };

  // Compiles the drawing as a block of its own and compares every coil
  // with the drawn graph for every pattern of inputs 1 to inputs. A
  // drawing with a refusal must be refused with that error first, counted
  // in refused_, and leave no files.
  void Check(const Drawing& d, int inputs, const std::string& what,
             const Refusal* refusal = nullptr) {
    const std::string text = d.Text();
    UseBlock(("F" + std::to_string(number_++)).c_str());
    compiler_.reset();
    host_->errors.clear();
    bool ok = false, write = false;
    CompileLadder(text.c_str(), &ok, &write);
    if (refusal) {
      ++refused_;
      ASSERT_FALSE(host_->errors.empty()) << what << "\n" << text;
      EXPECT_EQ(host_->errors.front().code, refusal->code) << what << "\n" << text;
      EXPECT_EQ(host_->errors.front().context,
                "F" + std::to_string(number_ - 1) + "\\" + std::to_string(refusal->row) + "\\" +
                    std::to_string(refusal->column) + "\\0")
          << what << "\n" << text;
      EXPECT_FALSE(ok || write || FilesWritten()) << what << "\n" << text;
      return;
    }
    ASSERT_EQ(ErrorCodes(), std::vector<long>{}) << what << "\n" << text;
    ASSERT_TRUE(ok && write) << what << "\n" << text;
    RunAgainstDrawing(d, inputs, what);
  }

  // Runs the compiled body for every pattern of inputs 1 to inputs (up to
  // 12 inputs; above that all-off, all-on, every single input on and off,
  // and random patterns) and compares the coils with the drawn graph.
  void RunAgainstDrawing(const Drawing& d, int inputs, const std::string& what) {
    const std::string text = d.Text();
    const Bytes body = Body();
    // Every pattern up to 12 inputs (pattern i is i itself), else these.
    const bool every = inputs <= 12;
    std::vector<std::uint64_t> patterns;
    if (!every) {
      const std::uint64_t all = (1ull << inputs) - 1;
      patterns = {0, all};
      for (int n = 0; n < inputs; ++n) {
        patterns.push_back(1ull << n);
        patterns.push_back(all & ~(1ull << n));
      }
      std::mt19937_64 random(static_cast<std::uint64_t>(inputs) * 7919);
      for (int k = 0; k < 2000; ++k) patterns.push_back(random() & all);
    }
    const std::size_t total = every ? std::size_t{1} << inputs : patterns.size();
    auto patternAt = [&](std::size_t i) { return every ? std::uint64_t{i} : patterns[i]; };
    // The text read back by the fixture's own reader of drawings gives
    // the same graph. The patterns run 64 at a time, one a lane.
    DrawnLadder read;
    ASSERT_TRUE(read.Read(text)) << text;
    std::vector<std::uint64_t> lanes(static_cast<std::size_t>(inputs) + 1);
    for (std::size_t first = 0; first < total; first += 64) {
      const std::size_t count = std::min<std::size_t>(64, total - first);
      std::fill(lanes.begin(), lanes.end(), 0);
      for (std::size_t k = 0; k < count; ++k)
        for (int n = 1; n <= inputs; ++n) lanes[n] |= ((patternAt(first + k) >> (n - 1)) & 1) << k;
      auto in = [&](int n) { return n >= 1 && n <= inputs ? lanes[n] : std::uint64_t{0}; };
      const std::uint64_t used = count == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
      std::map<int, std::uint64_t> coils, reach = d.Reach(in), back = read.CoilsWide(in);
      ASSERT_TRUE(RunFlowCodeWide(body, in, coils)) << what << "\n" << text;
      ASSERT_EQ(Keys(coils), Keys(reach)) << what << "\n" << text;
      ASSERT_EQ(Keys(coils), Keys(back)) << what << "\n" << text;
      for (const auto& [n, v] : coils) {
        const std::uint64_t wrong = ((v ^ reach[n]) | (v ^ back[n])) & used;
        if (!wrong) continue;
        const std::size_t lane = static_cast<std::size_t>(std::countr_zero(wrong));
        FAIL() << what << "\n" << text << "pattern " << patternAt(first + lane) << ": output " << n
               << " is " << ((v >> lane) & 1) << ", drawn " << ((reach[n] >> lane) & 1)
               << ", read back " << ((back[n] >> lane) & 1);
      }
    }
  }

  static std::vector<int> Keys(const std::map<int, std::uint64_t>& m) {
    std::vector<int> keys;
    for (const auto& [n, v] : m) keys.push_back(n);
    return keys;
  }

  int number_ = 0;
  int refused_ = 0;
};

TEST_F(LadderFlow, SeriesParallelRungsFollowTheDrawnGraph) {
  std::mt19937 random(20250114);
  for (int trial = 0; trial < 250; ++trial) {
    Expr e = RandomExpr(random, 3);
    const int inputs = CountInputs(e);
    if (inputs > 9) continue;
    const Size s = Measure(e, true);
    if (s.width + 3 > GMatrix::kMaxCols) continue;
    Drawing d;
    int next = 1;
    Draw(e, d, 0, 1, true, next);
    const int out = s.width + 1;
    if (random() % 3 == 0) {
      // Two outputs in parallel.
      d.Wire(0, out, kL | kR | kB);
      d.Wire(1, out, kT | kR);
      d.At(0, out + 1) = DrawnCell{DrawnCell::kCoil, 1, false, kL};
      d.At(1, out + 1) = DrawnCell{DrawnCell::kCoil, 2, false, kL};
    } else {
      d.At(0, out) = DrawnCell{DrawnCell::kCoil, 1, false, kL};
    }
    Check(d, inputs, "trial " + std::to_string(trial));
    if (HasFatalFailure()) return;
  }
}

// Rows of contacts fed from the rail and joined at the end, with vertical
// wires between neighbouring rows at random places between contacts.
TEST_F(LadderFlow, BridgedRowsFollowTheDrawnGraph) {
  std::mt19937 random(77);
  for (int trial = 0; trial < 300; ++trial) {
    const int rows = 2 + static_cast<int>(random() % 3);
    const int contacts = 2 + static_cast<int>(random() % 3);
    Drawing d;
    int next = 1;
    // Contacts at odd columns, node columns (wires) between them.
    const int join = 2 * contacts;
    for (int r = 0; r < rows; ++r) {
      for (int k = 0; k < contacts; ++k) {
        DrawnCell& c = d.At(r, 1 + 2 * k);
        c.kind = DrawnCell::kContact;
        c.number = next++;
        c.negated = random() % 4 == 0;
        c.sides = kL | kR;
        if (k + 1 < contacts) d.Wire(r, 2 + 2 * k, kL | kR);
      }
      d.Wire(r, join, r == 0 ? (kL | kR | kB) : (kL | kT | (r + 1 < rows ? kB : 0)));
    }
    for (int k = 0; k + 1 < contacts; ++k) {
      for (int r = 0; r + 1 < rows; ++r) {
        if (random() % 2) continue;
        d.At(r, 2 + 2 * k).sides |= kB;
        d.At(r + 1, 2 + 2 * k).sides |= kT;
      }
    }
    d.At(0, join + 1) = DrawnCell{DrawnCell::kCoil, 1, false, kL};
    Check(d, next - 1, "trial " + std::to_string(trial));
    if (HasFatalFailure()) return;
  }
}

// OR groups in series: every grid of 2 to 5 rows by 2 to 5 groups, each
// group a contact per row, every column between groups joining all rows
// and forking them again, compiles and follows the drawn graph; the same
// with normally closed contacts on a diagonal.
TEST_F(LadderFlow, OrGroupsInSeriesCompileForEveryGridSize) {
  for (int rows = 2; rows <= 5; ++rows) {
    for (int groups = 2; groups <= 5; ++groups) {
      for (const bool negated : {false, true}) {
        Drawing d;
        int next = 1;
        for (int g = 0; g < groups; ++g) {
          const int node = 2 + 2 * g;
          const bool last = g + 1 == groups;
          for (int r = 0; r < rows; ++r) {
            DrawnCell& c = d.At(r, 1 + 2 * g);
            c.kind = DrawnCell::kContact;
            c.number = next++;
            c.negated = negated && r == g % rows;
            c.sides = kL | kR;
            unsigned sides = kL;
            if (r == 0 || !last) sides |= kR;
            if (r > 0) sides |= kT;
            if (r + 1 < rows) sides |= kB;
            d.Wire(r, node, sides);
          }
        }
        d.At(0, 2 * groups + 1) = DrawnCell{DrawnCell::kCoil, 1, false, kL};
        Check(d, next - 1,
              std::to_string(rows) + " rows by " + std::to_string(groups) + " groups" +
                  (negated ? " with closed contacts" : ""));
        if (HasFatalFailure()) return;
      }
    }
  }
}

// Random drawings of wires with random sides, contacts (some with top or
// bottom sides) and coils: a drawing the compile accepts must follow the
// drawn graph; one it refuses is refused with a numbered error of the
// drawing (never an internal error) and leaves no files.
TEST_F(LadderFlow, RandomDrawingsThatCompileFollowTheDrawnGraph) {
  std::mt19937 random(4242);
  int accepted = 0;
  for (int trial = 0; trial < 800; ++trial) {
    Drawing d;
    const int rows = 1 + static_cast<int>(random() % 4);
    const int columns = 2 + static_cast<int>(random() % 4);
    int next = 1;
    for (int r = 0; r < rows; ++r) {
      for (int c = 1; c <= columns; ++c) {
        const unsigned pick = random() % 8;
        if (pick == 0) continue;
        if (pick <= 3) {
          DrawnCell& cell = d.At(r, c);
          cell.kind = DrawnCell::kContact;
          cell.number = next++;
          cell.negated = random() % 3 == 0;
          cell.sides = kL | kR;
          if (random() % 4 == 0) cell.sides |= random() % 2 ? kT : kB;
          if (r == 0) cell.sides &= ~kT;
          if (r + 1 == rows) cell.sides &= ~kB;
        } else {
          unsigned sides = random() % 16;
          if (r == 0) sides &= ~kT;
          if (r + 1 == rows) sides &= ~kB;
          d.Wire(r, c, sides ? sides : (kL | kR));
        }
      }
      if (random() % 2 || r == 0) d.At(r, columns + 1) = DrawnCell{DrawnCell::kCoil, r + 1, false, kL};
    }
    // Vertical sides only where both cells have them.
    for (int r = 0; r + 1 < rows; ++r) {
      for (int c = 1; c <= columns; ++c) {
        DrawnCell& up = d.At(r, c);
        DrawnCell& down = d.At(r + 1, c);
        const bool both = up.kind != DrawnCell::kEmpty && down.kind != DrawnCell::kEmpty &&
                          (up.sides & kB) && (down.sides & kT);
        if (!both) {
          up.sides &= ~kB;
          down.sides &= ~kT;
        }
      }
    }
    // Sides toward a neighbour only where the neighbour has the facing
    // side too; a wire left without sides is not drawn.
    for (int r = 0; r < rows; ++r) {
      for (int c = 1; c <= columns; ++c) {
        DrawnCell& right = d.At(r, c + 1);  // first: it may grow the row
        DrawnCell& left = d.At(r, c);
        if ((left.sides & kR) && (right.sides & kL)) continue;
        left.sides &= ~kR;
        right.sides &= ~kL;
      }
      for (int c = 1; c <= columns; ++c)
        if (d.At(r, c).kind == DrawnCell::kWire && !d.At(r, c).sides) d.At(r, c) = DrawnCell{};
    }
    const std::string text = d.Text();
    const auto [ok, write] = CompileAsNewBlock("X" + std::to_string(trial), text);
    const auto codes = ErrorCodes();
    EXPECT_EQ(std::find(codes.begin(), codes.end(), TOLV_VESK_INTERNAL_ERROR), codes.end()) << text;
    if (!codes.empty() || !(ok && write)) {
      EXPECT_FALSE(codes.empty()) << "refused without a word\n" << text;
      EXPECT_FALSE(FilesWritten()) << text;
      continue;
    }
    ++accepted;
    RunAgainstDrawing(d, next - 1, "random trial " + std::to_string(trial));
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(accepted, 25);
}

// Contacts with a top or bottom side: the side leaves from the contact's
// right end, so the vertical wire carries the contact's output. Each
// drawing compiles and its code follows the drawing read from its text,
// for every input pattern.
TEST_F(LadderFlow, ContactsWithTopOrBottomSidesFollowTheDrawing) {
  const char* drawings[] = {
      "* C:%I1/lRB Q:%Q1\n| -/TR Q:%Q2\n",
      "* C:%I1/lRB C:%I2 Q:%Q1\n| -/TR C:%I3 Q:%Q2\n",
      "* C:%I1 C:%I2/LRB Q:%Q1\n| C:%I3 -/LT\n",
      "* C:%I1 -/LRB Q:%Q1\n| C:%I3 C:%I2/LT\n",
      "* C:%I1 C:%I2/LRB C:%I4 Q:%Q1\n| C:%I3 C:%I5/LRT C:%I6 Q:%Q2\n",
      "* C:%I1/lRB Q:%Q1\n| C:%I2/lRT Q:%Q2\n",
      "* C:%I1 C:%I2/LRB Q:%Q1\n| C:%I3 C:%I4/LRTB Q:%Q2\n| C:%I5 C:%I6/LT\n",
  };
  for (const char* text : drawings) {
    UseBlock(("V" + std::to_string(number_++)).c_str());
    compiler_.reset();
    host_->errors.clear();
    bool ok = false, write = false;
    CompileLadder(text, &ok, &write);
    ASSERT_EQ(ErrorCodes(), std::vector<long>{}) << text;
    ASSERT_TRUE(ok && write) << text;
    ASSERT_NO_FATAL_FAILURE(ExpectRunsAsDrawn(text, Body(), 6));
  }
}

}  // namespace
}  // namespace vesk_test
