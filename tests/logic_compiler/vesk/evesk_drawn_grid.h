// evesk_drawn_grid.h - rungs drawn cell by cell for the tests of rung
// networks that bring power back round or pass values between boxes: a
// layered drawing (evesk_layered_drawing.h) laid out as a grid of cells
// with their sides, then elements bypassed by plain wires (contacts and
// boxes, from the rail too), values wired from box to box along free
// cells (to any row, fanned out, a box's own input too), and wires joining
// two nodes of the power (which may close a ring). The grid's own reading
// of itself, written here and not from the library: its graph, whether it
// holds a loop (and the cells of the loops), and what each box's output
// holds.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "vesk/evesk_layered_drawing.h"

namespace vesk_test {

struct GridCell {
  enum Kind { kEmpty, kWire, kContact, kBox, kCoil, kSegment, kInput, kOutput } kind = kEmpty;
  std::string word;    // the cell's word without its sides ("C:%I3", "I:%R101", ...)
  unsigned sides = 0;  // kGridR, kGridT, kGridB, kGridL
  bool rail = false;   // in column 1, fed from the rail (its left side enabled only)
  int box = -1;        // a box's head, segment or pin cell: the box's number
};

inline constexpr unsigned kGridR = 1, kGridT = 2, kGridB = 4, kGridL = 8;

// A box of the grid (ADD): its head, its inputs (a register, or the box
// that gives the value) and its output (a register, or none when wired on).
struct GridBox {
  int row = 0, column = 0;
  std::string in[2];
  int giver[2] = {-1, -1};
  std::string out;
};

class DrawnGrid {
 public:
  // The layered drawing's cells, its boxes' pins below them (inputs from
  // registers R100 on, three registers a box).
  explicit DrawnGrid(const Layered& d) {
    const std::vector<std::vector<std::string>> words = d.Grid();
    for (int r = 0; r < static_cast<int>(words.size()); ++r)
      for (int i = 0; i < static_cast<int>(words[r].size()); ++i) Read(r, i + 1, words[r][i]);
    for (int r = 0; r < Rows(); ++r)
      for (int c = 1; c < Columns(); ++c)
        if (At(r, c).kind == GridCell::kBox) PlacePins(r, c);
  }

  DrawnGrid() = default;

  // ADDs scattered over a field of up to 12 rows and 10 columns, each fed
  // from the rail along its own row (a contact at the rail, then wires and
  // now and then a contact) or from a fork of another box's row (a wire up
  // or down from one of its wires), its ENO led to a coil or left open;
  // their contacts numbered from 1 (inputs: how many).
  static DrawnGrid Scattered(std::mt19937& random, int& inputs) {
    DrawnGrid g;
    const int rows = 4 + static_cast<int>(random() % 9), columns = 4 + static_cast<int>(random() % 7);
    const int boxes = 1 + static_cast<int>(random() % 5);
    int next = 1, coil = 1;
    std::vector<std::pair<int, int>> feeds;  // wires of the boxes' rows a fork may leave from
    for (int tries = 0; static_cast<int>(g.boxes_.size()) < boxes && tries < 60; ++tries) {
      const int r = static_cast<int>(random() % static_cast<unsigned>(rows));
      const int c = 2 + static_cast<int>(random() % static_cast<unsigned>(columns - 1));
      // Where its row starts: the rail, or a fork at (fr, fx) above or below.
      int fr = -1, fx = 1;
      if (!feeds.empty() && random() % 2 == 0) {
        std::tie(fr, fx) = feeds[random() % feeds.size()];
        if (fr == r || fx >= c) continue;
      }
      std::vector<std::pair<int, int>> need;
      for (int x = fx; x <= c; ++x) need.push_back({r, x});
      for (int y = std::min(r, fr) + 1; fr >= 0 && y < std::max(r, fr); ++y) need.push_back({y, fx});
      for (int y = r + 1; y <= r + 2; ++y)
        for (int x = c - 1; x <= c + (y == r + 1 ? 1 : 0); ++x) need.push_back({y, x});
      const bool eno = random() % 2;
      if (eno) need.push_back({r, c + 1});
      // (A fork from below may not pass the box's own pins.)
      std::sort(need.begin(), need.end());
      if (std::adjacent_find(need.begin(), need.end()) != need.end() ||
          !std::all_of(need.begin(), need.end(), [&](auto p) { return g.Free(p.first, p.second); }))
        continue;
      if (fr < 0) {
        g.At(r, 1) = GridCell{GridCell::kContact, "C:%I" + std::to_string(next++), kGridL | kGridR, true, -1};
      } else {
        const unsigned toward = fr < r ? kGridT : kGridB, back = fr < r ? kGridB : kGridT;
        g.At(fr, fx).sides |= back;
        for (int y = std::min(r, fr) + 1; y < std::max(r, fr); ++y) g.Wire(y, fx, kGridT | kGridB);
        g.Wire(r, fx, toward | kGridR);
      }
      for (int x = fx + 1; x < c; ++x) {
        if (random() % 4 == 0)
          g.At(r, x) = GridCell{GridCell::kContact, "C:%I" + std::to_string(next++),
                                            kGridL | kGridR, false, -1};
        else
          g.Wire(r, x, kGridL | kGridR);
        if (g.At(r, x).kind == GridCell::kWire) feeds.push_back({r, x});
      }
      g.At(r, c) = GridCell{GridCell::kBox, "B:ADD", kGridL | (eno ? kGridR : 0u), false, -1};
      if (eno) g.At(r, c + 1) = GridCell{GridCell::kCoil, "Q:%Q" + std::to_string(coil++), 0, false, -1};
      g.PlacePins(r, c);
    }
    inputs = next - 1;
    return g;
  }

  int Rows() const { return static_cast<int>(cells_.size()); }
  int Columns() const {
    int n = 1;
    for (const auto& row : cells_) n = std::max(n, static_cast<int>(row.size()));
    return n;
  }
  const std::vector<GridBox>& Boxes() const { return boxes_; }

  GridCell& At(int r, int c) {
    if (r >= Rows()) cells_.resize(static_cast<std::size_t>(r) + 1);
    auto& line = cells_[static_cast<std::size_t>(r)];
    if (c >= static_cast<int>(line.size())) line.resize(static_cast<std::size_t>(c) + 1);
    return line[static_cast<std::size_t>(c)];
  }
  const GridCell* Get(int r, int c) const {
    if (r < 0 || r >= Rows() || c < 1 || c >= static_cast<int>(cells_[static_cast<std::size_t>(r)].size()))
      return nullptr;
    return &cells_[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
  }
  bool Free(int r, int c) const {
    const GridCell* cell = Get(r, c);
    return r >= 0 && c >= 1 && (!cell || cell->kind == GridCell::kEmpty);
  }

  std::string Text() const {
    std::string text;
    for (int r = 0; r < Rows(); ++r) {
      text += r == 0 ? "*" : "|";
      const auto& line = cells_[static_cast<std::size_t>(r)];
      for (std::size_t c = 1; c < line.size(); ++c) text += " " + Word(line[c]);
      if (line.size() <= 1) text += " .";
      text += "\n";
    }
    return text;
  }

  // ---- decorations ----------------------------------------------------

  // The contact or box at (r, c) bypassed by a plain wire on the row above
  // (up) or below, from the node at its left (the rail in column 1) to the
  // node at its right; false when the cells are not free.
  bool Bypass(int r, int c, bool up) {
    const GridCell* e = Get(r, c);
    if (!e || (e->kind != GridCell::kContact && e->kind != GridCell::kBox)) return false;
    if (e->kind == GridCell::kBox && !up) return false;  // its pins stand below it
    const int y = up ? r - 1 : r + 1;
    const unsigned toward = up ? kGridT : kGridB, back = up ? kGridB : kGridT;
    const GridCell* right = Get(r, c + 1);
    if (y < 0 || !right || right->kind != GridCell::kWire || !Free(y, c + 1) || !Free(y, c)) return false;
    if (c == 1) {
      Wire(y, 1, kGridR).rail = true;
    } else {
      const GridCell* left = Get(r, c - 1);
      if (!left || left->kind != GridCell::kWire || !Free(y, c - 1)) return false;
      At(r, c - 1).sides |= toward;
      Wire(y, c - 1, back | kGridR);
      Wire(y, c, kGridL | kGridR);
    }
    At(r, c + 1).sides |= toward;
    Wire(y, c + 1, back | kGridL);
    return true;
  }

  // The value of box g wired on free cells to input j of box b (g's net
  // growing a branch when it has one already); false when no way is free.
  bool Give(int g, int b, int j, std::mt19937& random) {
    GridBox& giver = boxes_[static_cast<std::size_t>(g)];
    GridBox& taker = boxes_[static_cast<std::size_t>(b)];
    if (taker.giver[j] >= 0) return false;
    const std::pair<int, int> target{taker.row + 1 + j, taker.column - 1};
    std::vector<std::pair<int, int>> starts;
    const bool fresh = giver.out.size() > 0;
    if (fresh)
      starts.push_back({giver.row + 1, giver.column + 1});
    else
      starts = nets_[g];
    const std::vector<std::pair<int, int>> path = Route(starts, target, fresh, random);
    if (path.empty()) return false;
    for (const auto& [r, c] : path) {
      Wire(r, c, 0);
      nets_[g].push_back({r, c});
    }
    for (std::size_t k = 0; k + 1 < path.size(); ++k) Join(path[k], path[k + 1]);
    if (fresh) At(path.front().first, path.front().second).sides |= kGridL;
    At(target.first, target.second).sides |= kGridR;
    giver.out.clear();
    taker.in[j].clear();
    taker.giver[j] = g;
    return true;
  }

  // The power's nodes at the wires (r1, c1) and (r2, c2) joined by a wire
  // over free cells; false when no way is free.
  bool Tie(int r1, int c1, int r2, int c2, std::mt19937& random) {
    std::vector<std::pair<int, int>> starts;
    for (auto [dr, dc] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
      if (Free(r1 + dr, c1 + dc)) starts.push_back({r1 + dr, c1 + dc});
    std::vector<std::pair<int, int>> ends;
    for (auto [dr, dc] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
      if (Free(r2 + dr, c2 + dc)) ends.push_back({r2 + dr, c2 + dc});
    if (starts.empty() || ends.empty()) return false;
    std::vector<std::pair<int, int>> best;
    for (const auto& end : ends) {
      auto path = Route(starts, end, true, random);
      if (!path.empty() && (best.empty() || path.size() < best.size())) best = path;
    }
    if (best.empty()) return false;
    for (const auto& [r, c] : best) Wire(r, c, 0);
    for (std::size_t k = 0; k + 1 < best.size(); ++k) Join(best[k], best[k + 1]);
    Join({r1, c1}, best.front());
    Join(best.back(), {r2, c2});
    return true;
  }

  // ---- the grid's own reading -------------------------------------------

  // The drawing's graph: nodes of cell ends joined by facing sides, a
  // contact or box from its left end to its right end, a box's values from
  // its givers; what comes back round (its target dominates its source,
  // found by taking each node out in turn), and the cells of the loops
  // left (the elements on a cycle of what waits for what).
  struct Reading {
    bool loop = false;
    std::set<std::pair<int, int>> loopCells;
  };
  Reading Read() const {
    Graph g = BuildGraph();
    Reading out;
    const int n = g.nodes;
    std::vector<char> powered = Reach(g, -1);
    // dominated[a][b]: a dominates b.
    std::vector<std::vector<char>> dominated(static_cast<std::size_t>(n));
    for (int a = 0; a < n; ++a) {
      if (!powered[static_cast<std::size_t>(a)]) continue;
      const std::vector<char> without = Reach(g, a);
      dominated[static_cast<std::size_t>(a)].assign(static_cast<std::size_t>(n), 0);
      for (int b = 0; b < n; ++b)
        dominated[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)] =
            powered[static_cast<std::size_t>(b)] && (b == a || !without[static_cast<std::size_t>(b)]);
    }
    auto back = [&](const Link& l) {
      return !dominated[static_cast<std::size_t>(l.to)].empty() &&
             dominated[static_cast<std::size_t>(l.to)][static_cast<std::size_t>(l.from)];
    };
    // What waits for what: vertices 0..n-1 the nodes, n + k box k.
    struct Arc {
      int from, to;
      std::pair<int, int> cell;
    };
    std::vector<Arc> arcs;
    for (const Link& l : g.links) {
      if (!powered[static_cast<std::size_t>(l.from)]) continue;
      if (l.box < 0) {
        if (!back(l)) arcs.push_back({l.from, l.to, l.cell});
      } else {
        arcs.push_back({l.from, n + l.box, l.cell});
        if (!back(l)) arcs.push_back({n + l.box, l.to, l.cell});
      }
    }
    for (std::size_t k = 0; k < boxes_.size(); ++k)
      for (int j = 0; j < 2; ++j)
        if (const int giver = boxes_[k].giver[j]; giver >= 0)
          arcs.push_back({n + giver, n + static_cast<int>(k),
                          {boxes_[k].row, boxes_[k].column}});
    const int vertices = n + static_cast<int>(boxes_.size());
    // reach[v]: the vertices reached from v by one arc or more.
    std::vector<std::vector<char>> reach(static_cast<std::size_t>(vertices),
                                         std::vector<char>(static_cast<std::size_t>(vertices), 0));
    for (int v = 0; v < vertices; ++v) {
      std::vector<int> todo{v};
      while (!todo.empty()) {
        const int x = todo.back();
        todo.pop_back();
        for (const Arc& a : arcs)
          if (a.from == x && !reach[static_cast<std::size_t>(v)][static_cast<std::size_t>(a.to)]) {
            reach[static_cast<std::size_t>(v)][static_cast<std::size_t>(a.to)] = 1;
            todo.push_back(a.to);
          }
      }
    }
    for (const Arc& a : arcs)
      if (reach[static_cast<std::size_t>(a.to)][static_cast<std::size_t>(a.from)]) {
        out.loop = true;
        out.loopCells.insert(a.cell);
      }
    return out;
  }

  // Whether boxes a and b take their EN from one node (a fork of it).
  bool OneEnNode(int a, int b) const {
    const Graph g = BuildGraph();
    int from[2] = {-1, -2};
    for (const Link& l : g.links) {
      if (l.box == a) from[0] = l.from;
      if (l.box == b) from[1] = l.from;
    }
    return from[0] == from[1];
  }

  // The power's wires (no value's wire among them): (row, column).
  std::vector<std::pair<int, int>> PowerWires() const {
    std::set<std::pair<int, int>> values;
    for (const auto& [box, cells] : nets_) values.insert(cells.begin(), cells.end());
    std::vector<std::pair<int, int>> wires;
    for (int r = 0; r < Rows(); ++r)
      for (int c = 1; c < Columns(); ++c)
        if (const GridCell* cell = Get(r, c); cell && cell->kind == GridCell::kWire && !values.count({r, c}))
          wires.push_back({r, c});
    return wires;
  }

  // The value each output register holds after every box ran once, read
  // from the drawing (a box adds its two inputs): register name to value.
  std::map<std::string, std::string> Outputs() const {
    std::map<std::string, std::string> out;
    std::function<std::string(int)> value = [&](int k) {
      const GridBox& b = boxes_[static_cast<std::size_t>(k)];
      std::string v[2];
      for (int j = 0; j < 2; ++j) v[j] = b.giver[j] >= 0 ? value(b.giver[j]) : b.in[j].substr(2);
      return "(" + v[0] + "+" + v[1] + ")";
    };
    for (std::size_t k = 0; k < boxes_.size(); ++k)
      if (!boxes_[k].out.empty()) out[boxes_[k].out.substr(2)] = value(static_cast<int>(k));
    return out;
  }

 private:
  struct Link {
    int from, to;
    int box;  // -1: a contact
    std::pair<int, int> cell;
  };
  struct Graph {
    int nodes = 0, rail = 0;
    std::vector<Link> links;
  };

  static bool Power(const GridCell& c) {
    return c.kind == GridCell::kWire || c.kind == GridCell::kContact || c.kind == GridCell::kBox ||
           c.kind == GridCell::kCoil;
  }
  static unsigned Sides(const GridCell& c) {
    // A coil's sides are its default ones, as written.
    return c.kind == GridCell::kCoil ? (kGridL | kGridR) : c.sides;
  }

  Graph BuildGraph() const {
    Graph g;
    const int width = Columns() + 1;
    // End 0 the left (a wire's only one), end 1 the right.
    auto end = [&](int r, int c, unsigned side) {
      const GridCell* cell = Get(r, c);
      const bool right = cell->kind != GridCell::kWire && side != kGridL;
      return (r * width + c) * 2 + (right ? 1 : 0);
    };
    g.rail = Rows() * width * 2;
    std::vector<int> parent(static_cast<std::size_t>(g.rail) + 1);
    for (std::size_t k = 0; k < parent.size(); ++k) parent[k] = static_cast<int>(k);
    std::function<int(int)> find = [&](int x) {
      while (parent[static_cast<std::size_t>(x)] != x) x = parent[static_cast<std::size_t>(x)];
      return x;
    };
    auto unite = [&](int a, int b) { parent[static_cast<std::size_t>(find(a))] = find(b); };
    for (int r = 0; r < Rows(); ++r)
      for (int c = 1; c < Columns(); ++c) {
        const GridCell* cell = Get(r, c);
        if (!cell || !Power(*cell)) continue;
        if (cell->rail) unite(end(r, c, kGridL), g.rail);
        const GridCell* right = Get(r, c + 1);
        if (right && Power(*right) && (Sides(*cell) & kGridR) && (Sides(*right) & kGridL))
          unite(end(r, c, kGridR), end(r, c + 1, kGridL));
        const GridCell* below = Get(r + 1, c);
        if (below && Power(*below) && (Sides(*cell) & kGridB) && (Sides(*below) & kGridT))
          unite(end(r, c, kGridB), end(r + 1, c, kGridT));
      }
    std::map<int, int> index;
    auto node = [&](int x) {
      const int root = find(x);
      const auto [at, made] = index.insert({root, static_cast<int>(index.size())});
      return at->second;
    };
    g.rail = node(g.rail);
    for (int r = 0; r < Rows(); ++r)
      for (int c = 1; c < Columns(); ++c) {
        const GridCell* cell = Get(r, c);
        if (!cell || (cell->kind != GridCell::kContact && cell->kind != GridCell::kBox)) continue;
        g.links.push_back(Link{node(end(r, c, kGridL)), node(end(r, c, kGridR)), cell->box, {r, c}});
      }
    g.nodes = static_cast<int>(index.size());
    return g;
  }

  // The nodes the rail reaches (over every contact and box), without the
  // node `without` (-1: none).
  static std::vector<char> Reach(const Graph& g, int without) {
    std::vector<char> seen(static_cast<std::size_t>(g.nodes), 0);
    if (g.rail == without) return seen;
    seen[static_cast<std::size_t>(g.rail)] = 1;
    std::vector<int> todo{g.rail};
    while (!todo.empty()) {
      const int x = todo.back();
      todo.pop_back();
      for (const Link& l : g.links)
        if (l.from == x && l.to != without && !seen[static_cast<std::size_t>(l.to)]) {
          seen[static_cast<std::size_t>(l.to)] = 1;
          todo.push_back(l.to);
        }
    }
    return seen;
  }

  static std::string Word(const GridCell& c) {
    std::string sides;
    if (c.rail) sides += "l";
    if ((c.sides & kGridL) && !c.rail) sides += "L";
    if (c.sides & kGridR) sides += "R";
    if (c.sides & kGridT) sides += "T";
    if (c.sides & kGridB) sides += "B";
    switch (c.kind) {
      case GridCell::kEmpty: return ".";
      case GridCell::kCoil:
      case GridCell::kInput:
      case GridCell::kOutput: return c.word;
      case GridCell::kSegment: return sides.empty() ? c.word : c.word + "/" + sides;
      default: return c.word + "/" + sides;
    }
  }

  // A cell of the layered drawing's words, at column c.
  void Read(int r, int c, const std::string& word) {
    if (word == ".") return;
    GridCell& cell = At(r, c);
    const std::size_t slash = word.find('/');
    const std::string body = word.substr(0, slash);
    const std::string sides = slash == std::string::npos ? "" : word.substr(slash + 1);
    cell.word = body;
    if (body == "-") {
      cell.kind = GridCell::kWire;
    } else if (body.rfind("Q:", 0) == 0) {
      cell.kind = GridCell::kCoil;
    } else if (body == "B:ADD") {
      cell.kind = GridCell::kBox;
      cell.sides = kGridL | kGridR;
    } else {
      cell.kind = GridCell::kContact;
      cell.sides = kGridL | kGridR;
    }
    if (!sides.empty()) cell.sides = 0;
    for (char s : sides) {
      if (s == 'l') cell.rail = true, cell.sides |= kGridL;
      if (s == 'L') cell.sides |= kGridL;
      if (s == 'R') cell.sides |= kGridR;
      if (s == 'T') cell.sides |= kGridT;
      if (s == 'B') cell.sides |= kGridB;
    }
  }

  void PlacePins(int r, int c) {
    const int k = static_cast<int>(boxes_.size());
    GridBox b;
    b.row = r;
    b.column = c;
    At(r, c).box = k;
    for (int j = 0; j < 2; ++j) {
      b.in[j] = "I:%R" + std::to_string(100 + 3 * k + j);
      At(r + 1 + j, c - 1) = GridCell{GridCell::kInput, b.in[j], 0, false, k};
      At(r + 1 + j, c) = GridCell{GridCell::kSegment, "S", j == 0 ? kGridR : 0u, false, k};
    }
    b.out = "O:%R" + std::to_string(102 + 3 * k);
    At(r + 1, c + 1) = GridCell{GridCell::kOutput, b.out, 0, false, k};
    boxes_.push_back(b);
  }

  GridCell& Wire(int r, int c, unsigned sides) {
    GridCell& cell = At(r, c);
    if (cell.kind != GridCell::kWire) cell = GridCell{GridCell::kWire, "-", 0, false, -1};
    cell.sides |= sides;
    return cell;
  }

  // Facing sides between two neighbouring cells.
  void Join(std::pair<int, int> a, std::pair<int, int> b) {
    // (Both made first: making one may move the other.)
    At(a.first, a.second);
    At(b.first, b.second);
    GridCell& x = At(a.first, a.second);
    GridCell& y = At(b.first, b.second);
    if (b.first == a.first + 1) x.sides |= kGridB, y.sides |= kGridT;
    if (b.first == a.first - 1) x.sides |= kGridT, y.sides |= kGridB;
    if (b.second == a.second + 1) x.sides |= kGridR, y.sides |= kGridL;
    if (b.second == a.second - 1) x.sides |= kGridL, y.sides |= kGridR;
  }

  // A shortest way over free cells (one row below the drawing and two
  // columns right of it too) from a start to target, in a random order of
  // the ways of equal length: the cells from the start to target. The
  // starts are free cells to be taken (fresh) or cells of a net to grow.
  std::vector<std::pair<int, int>> Route(const std::vector<std::pair<int, int>>& starts,
                                         std::pair<int, int> target, bool fresh,
                                         std::mt19937& random) const {
    const int rows = Rows() + 1, columns = Columns() + 2;
    std::map<std::pair<int, int>, std::pair<int, int>> from;
    std::deque<std::pair<int, int>> todo;
    for (const auto& s : starts) {
      from[s] = {-1, -1};
      todo.push_back(s);
    }
    (void)fresh;
    while (!todo.empty()) {
      const auto at = todo.front();
      todo.pop_front();
      if (at == target) {
        std::vector<std::pair<int, int>> path;
        for (auto p = at; p.first >= 0; p = from[p]) path.push_back(p);
        std::reverse(path.begin(), path.end());
        return path;
      }
      std::vector<std::pair<int, int>> next{{at.first - 1, at.second}, {at.first + 1, at.second},
                                            {at.first, at.second - 1}, {at.first, at.second + 1}};
      std::shuffle(next.begin(), next.end(), random);
      for (const auto& n : next) {
        if (n.first < 0 || n.first >= rows || n.second < 1 || n.second >= columns) continue;
        if (from.count(n) || (n != target && !Free(n.first, n.second))) continue;
        from[n] = at;
        todo.push_back(n);
      }
    }
    return {};
  }

  std::vector<std::vector<GridCell>> cells_;
  std::vector<GridBox> boxes_;
  std::map<int, std::vector<std::pair<int, int>>> nets_;  // by giving box: its net's cells
};

}  // namespace vesk_test
