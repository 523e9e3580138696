// Ladder power flow of the newer family checked independently of the walk:
// random series-parallel rungs (nested parallels, parallels in series,
// outputs in parallel) and random bridged grids are drawn in the matrix
// text form, compiled, and their bytes run on the stack machine of the
// fixture; every coil must follow reachability from the left rail in the
// drawn graph, for every input pattern.
#include <algorithm>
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

  // Outputs energised for input: power enters every column-1 cell with a
  // left side and flows through wires every way, through a contact left to
  // right only when it is closed, into a coil from its left.
  std::map<int, bool> Reach(const std::function<bool(int)>& input) const {
    // Node of a cell side: 2 per cell (a contact's left and right end; a
    // wire uses its left one for all sides).
    const int columns = 65;
    auto node = [&](int r, int c, bool right) {
      const DrawnCell& cell = cells_[r][c];
      const bool split = cell.kind == DrawnCell::kContact && right;
      return (r * columns + c) * 2 + (split ? 1 : 0);
    };
    std::vector<std::vector<int>> edges(cells_.size() * columns * 2);
    auto link = [&](int a, int b) {
      edges[a].push_back(b);
      edges[b].push_back(a);
    };
    std::vector<int> start;
    for (int r = 0; r < Rows(); ++r) {
      for (int c = 1; c < static_cast<int>(cells_[r].size()); ++c) {
        const DrawnCell& cell = cells_[r][c];
        if (cell.kind == DrawnCell::kEmpty) continue;
        if (c == 1 && (cell.sides & kL)) start.push_back(node(r, c, false));
        if (cell.kind == DrawnCell::kContact && input(cell.number) != cell.negated)
          edges[node(r, c, false)].push_back(node(r, c, true));
        if ((cell.sides & kR) && c + 1 < static_cast<int>(cells_[r].size()) &&
            (cells_[r][c + 1].sides & kL))
          link(node(r, c, true), node(r, c + 1, false));
        if ((cell.sides & kB) && r + 1 < Rows() && c < static_cast<int>(cells_[r + 1].size()) &&
            (cells_[r + 1][c].sides & kT))
          link(node(r, c, false), node(r + 1, c, false));
      }
    }
    std::vector<bool> seen(edges.size());
    std::vector<int> todo = start;
    for (int n : start) seen[n] = true;
    while (!todo.empty()) {
      const int n = todo.back();
      todo.pop_back();
      for (int m : edges[n])
        if (!seen[m]) todo.push_back(m), seen[m] = true;
    }
    std::map<int, bool> out;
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
    const Bytes body = Body();
    for (unsigned pattern = 0; pattern < (1u << inputs); ++pattern) {
      auto in = [&](int n) { return ((pattern >> (n - 1)) & 1) != 0; };
      std::map<int, bool> coils;
      ASSERT_TRUE(RunFlowCode(body, in, coils)) << what << "\n" << text;
      ASSERT_EQ(coils, d.Reach(in)) << what << "\n" << text << "pattern " << pattern;
    }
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
  for (int trial = 0; trial < 150; ++trial) {
    const int rows = 2 + static_cast<int>(random() % 2);
    const int contacts = 2 + static_cast<int>(random() % 2);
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
    // Three rows joined and forked again in one column after a bridge of
    // the lower two rows: the flow of the middle row is taken down to the
    // bottom row's join and forked from there before the top row's join
    // in that column is closed, so the walk comes back up the column to a
    // join that is not on top of the branch stack and ends in a dangling
    // vertical wire at the middle cell of the column. Every other grid
    // compiles, and compiles right.
    auto bridged = [&](int column, int upper) {
      return (d.At(upper, column).sides & kB) != 0 && (d.At(upper + 1, column).sides & kT) != 0;
    };
    std::optional<Refusal> refusal;
    for (int k = 1; rows == 3 && k + 1 < contacts; ++k) {
      const int column = 2 + 2 * k;
      bool lowerBridgedBefore = false;
      for (int j = 0; j < k; ++j) lowerBridgedBefore |= bridged(2 + 2 * j, 1);
      if (lowerBridgedBefore && bridged(column, 0) && bridged(column, 1) && !refusal)
        refusal = Refusal{TOLV_DANGLING_VERTICAL, 1, column};
    }
    Check(d, next - 1, "trial " + std::to_string(trial), refusal ? &*refusal : nullptr);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(refused_, 0) << "the trials draw the refused shape";
}

}  // namespace
}  // namespace vesk_test
