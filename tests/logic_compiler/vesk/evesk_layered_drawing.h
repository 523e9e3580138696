// evesk_layered_drawing.h - rungs drawn in layers for the tests of rung
// networks: layer k's contacts stand in column 2k+1 and its join column in
// 2k+2, each join column's rows grouped in blocks of consecutive rows that
// join what comes in and lead it on to chosen rows; coils follow the last
// join column. The text in the matrix text form, and whether the drawn
// graph is series-parallel.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vesk_test {

// A layered drawing.
struct Layered {
  int rows = 0;
  // contact[k][r]: input number of layer k's contact on row r (0: none).
  std::vector<std::vector<int>> contact;
  // block[k][r]: the block of join column k that row r belongs to (rows
  // of one block are consecutive).
  std::vector<std::vector<int>> block;
  std::vector<bool> coil;  // a coil on row r after the last join column
  bool negated = false;    // odd inputs drawn normally closed
  // box[k][r]: layer k's element on row r is a box (never in layer 0,
  // whose pins would stand on the rail). Its pins take the two rows below
  // it from the join column before it to its own join column: rows of the
  // drawing where those cells are empty, or rows added below the last.
  std::vector<std::vector<bool>> box;
  int firstOutput = 1;  // the coil of row r drives output firstOutput + r

  bool Box(int k, int r) const {
    return k < static_cast<int>(box.size()) && r < static_cast<int>(box[k].size()) && box[k][r];
  }

  int Boxes() const {
    int n = 0;
    for (const auto& layer : box) n += static_cast<int>(std::count(layer.begin(), layer.end(), true));
    return n;
  }

  int Layers() const { return static_cast<int>(contact.size()); }

  // Whether row r of join column k leads on to the right.
  bool Exit(int k, int r) const {
    return k + 1 < Layers() ? contact[k + 1][r] != 0 : coil[r];
  }

  // The cells of columns 1 to 2 * Layers() + 1 by row, before the boxes'
  // pins: "." for an empty one.
  std::vector<std::vector<std::string>> Grid() const {
    std::vector<std::vector<std::string>> grid(
        static_cast<std::size_t>(rows),
        std::vector<std::string>(static_cast<std::size_t>(2 * Layers() + 1), "."));
    for (int r = 0; r < rows; ++r) {
      for (int k = 0; k < Layers(); ++k) {
        const int n = contact[k][r];
        std::string& cell = grid[r][2 * k];
        if (n == 0) {
          cell = ".";
        } else if (Box(k, r)) {
          cell = "B:ADD";
        } else {
          cell = (negated && n % 2 ? "CN:%I" : "C:%I") + std::to_string(n);
          if (k == 0) cell += "/lR";
        }
        // The join column's wire: on the rows of its block from the first
        // with a way in or on to the last.
        int lo = rows, hi = -1;
        for (int y = 0; y < rows; ++y)
          if (block[k][y] == block[k][r] && (contact[k][y] != 0 || Exit(k, y)))
            lo = std::min(lo, y), hi = std::max(hi, y);
        const bool up = r > lo && r <= hi;
        const bool down = r >= lo && r < hi;
        const bool in = n != 0, on = Exit(k, r);
        if (!up && !down && !in && !on) continue;
        std::string& wire = grid[r][2 * k + 1];
        wire = "-/";
        if (in) wire += "L";
        if (on) wire += "R";
        if (up) wire += "T";
        if (down) wire += "B";
      }
      if (coil[r]) grid[r][2 * Layers()] = "Q:%Q" + std::to_string(firstOutput + r);
    }
    return grid;
  }

  // The cells a box on row r of layer k takes for its pins (IN1 and IN2 on
  // the left, its output on the right of IN1), by (row, index in a row of
  // Grid()).
  static std::vector<std::pair<int, int>> PinCells(int k, int r) {
    std::vector<std::pair<int, int>> cells;
    for (int y = r + 1; y <= r + 2; ++y)
      for (int c = 2 * k - 1; c <= 2 * k + 1; ++c) cells.push_back({y, c});
    return cells;
  }

  std::string Text() const {
    std::vector<std::vector<std::string>> grid = Grid();
    // The boxes' pins: IN1 and IN2 on the left, the output on the right.
    for (int k = 0; k < Layers(); ++k) {
      for (int r = 0; r < rows; ++r) {
        if (!Box(k, r) || !contact[k][r]) continue;
        for (int pin = 0; pin < 2; ++pin) {
          const std::size_t y = static_cast<std::size_t>(r + 1 + pin);
          if (y >= grid.size())
            grid.resize(y + 1, std::vector<std::string>(static_cast<std::size_t>(2 * Layers() + 1), "."));
          grid[y][static_cast<std::size_t>(2 * k - 1)] = "I:%R" + std::to_string(10 * k + pin);
          grid[y][static_cast<std::size_t>(2 * k)] = pin == 0 ? "S/R" : "S";
          if (pin == 0)
            grid[y][static_cast<std::size_t>(2 * k + 1)] = "O:%R" + std::to_string(10 * k + 5);
        }
      }
    }
    std::string text;
    for (std::size_t r = 0; r < grid.size(); ++r) {
      text += r == 0 ? "*" : "|";
      // A row of the drawing ends after its coil or its last join column;
      // a row of pins alone is written whole.
      std::size_t end = grid[r].size();
      if (static_cast<int>(r) < rows && !coil[r]) --end;
      for (std::size_t c = 0; c < end; ++c) text += " " + grid[r][c];
      text += "\n";
    }
    return text;
  }

  // The coils' values (by output number) for input, read from the layers: a
  // block has power when a closed contact of its layer on one of its rows
  // is fed (from the rail in the first layer, else from its row's block of
  // the layer before).
  std::map<int, bool> Coils(const std::function<bool(int)>& input) const {
    std::vector<bool> before(static_cast<std::size_t>(rows), true);  // the rail
    for (int k = 0; k < Layers(); ++k) {
      std::map<int, bool> power;
      for (int r = 0; r < rows; ++r) {
        const int n = contact[k][r];
        const bool closed =
            n != 0 && (Box(k, r) || input(n) != (negated && n % 2 == 1));
        power[block[k][r]] = power[block[k][r]] || (closed && before[r]);
      }
      for (int r = 0; r < rows; ++r) before[r] = power[block[k][r]];
    }
    std::map<int, bool> out;
    for (int r = 0; r < rows; ++r)
      if (coil[r]) out[firstOutput + r] = before[r];
    return out;
  }

  // Whether the drawn graph is series-parallel between the rail and one
  // sink that every coil leads to: reduced by merging parallel edges and
  // series nodes until one edge is left (nodes that the rail does not
  // reach and that reach no coil take no part).
  bool SeriesParallel() const {
    // Nodes: 0 the rail, 1 the sink, then every block of every column.
    std::vector<std::vector<int>> id(Layers(), std::vector<int>(rows, -1));
    int nodes = 2;
    for (int k = 0; k < Layers(); ++k)
      for (int r = 0; r < rows; ++r)
        id[k][r] = r > 0 && block[k][r] == block[k][r - 1] ? id[k][r - 1] : nodes++;
    std::vector<std::pair<int, int>> edges;
    for (int k = 0; k < Layers(); ++k)
      for (int r = 0; r < rows; ++r)
        if (contact[k][r]) edges.push_back({k == 0 ? 0 : id[k - 1][r], id[k][r]});
    for (int r = 0; r < rows; ++r)
      if (coil[r]) edges.push_back({id[Layers() - 1][r], 1});
    for (bool changed = true; changed;) {
      changed = false;
      std::sort(edges.begin(), edges.end());
      const auto end = std::unique(edges.begin(), edges.end());
      if (end != edges.end()) {
        edges.erase(end, edges.end());
        changed = true;
      }
      for (int n = 2; n < nodes && !changed; ++n) {
        int in = 0, out = 0, from = -1, to = -1;
        for (const auto& e : edges) {
          if (e.second == n) ++in, from = e.first;
          if (e.first == n) ++out, to = e.second;
        }
        if (in == 1 && out == 1) {
          std::erase_if(edges, [&](const auto& e) { return e.first == n || e.second == n; });
          edges.push_back({from, to});
          changed = true;
        }
      }
    }
    return edges.size() == 1 && edges.front() == std::pair<int, int>{0, 1};
  }
};

// Rows 0 to n-1 each with a contact (input r+1) joined in one column;
// coils on the rows of exits.
inline Layered OneColumn(int n, unsigned exits) {
  Layered d;
  d.rows = n;
  d.contact = {std::vector<int>(n)};
  d.block = {std::vector<int>(n, 0)};
  d.coil.resize(n);
  for (int r = 0; r < n; ++r) {
    d.contact[0][r] = r + 1;
    d.coil[r] = (exits >> r) & 1;
  }
  d.negated = exits % 3 == 0;
  return d;
}

// A random layered drawing of 1 to 6 rows and 1 to 4 layers; every block
// has a way in and a way on. inputs: the number of contacts (inputs 1 to
// inputs).
// With boxes, some elements of layers after the first are boxes (on any
// row, their pins on the rows below).
inline Layered RandomLayered(std::mt19937& random, int& inputs, bool boxes = false) {
  Layered d;
  d.rows = 1 + static_cast<int>(random() % 6);
  const int layers = 1 + static_cast<int>(random() % 4);
  d.contact.assign(layers, std::vector<int>(d.rows));
  d.block.assign(layers, std::vector<int>(d.rows));
  d.coil.assign(d.rows, false);
  d.negated = random() % 2;
  int next = 1;
  for (int k = 0; k < layers; ++k) {
    // Blocks: a new one starts at a row with chance 1/3.
    int b = 0;
    for (int r = 0; r < d.rows; ++r) {
      if (r > 0 && random() % 3 == 0) ++b;
      d.block[k][r] = b;
    }
  }
  // Contacts and coils on chosen rows, then every block given a way in
  // and a way on where it has none.
  for (int k = 0; k < layers; ++k)
    for (int r = 0; r < d.rows; ++r)
      if (random() % 2) d.contact[k][r] = 1;
  for (int r = 0; r < d.rows; ++r) d.coil[r] = random() % 3 == 0;
  for (int k = 0; k < layers; ++k) {
    for (int r = 0; r < d.rows;) {
      int end = r;
      while (end < d.rows && d.block[k][end] == d.block[k][r]) ++end;
      const int pick = r + static_cast<int>(random() % (end - r));
      bool in = false, on = false;
      for (int y = r; y < end; ++y) in |= d.contact[k][y] != 0, on |= d.Exit(k, y);
      if (!in) d.contact[k][pick] = 1;
      if (!on) {
        if (k + 1 < layers)
          d.contact[k + 1][pick] = 1;
        else
          d.coil[pick] = true;
      }
      r = end;
    }
  }
  // A contact of a later layer must be fed: its row's block before it
  // has a way in (made above), so every contact is reached.
  // Boxes on chosen rows of any layer but the first, where their pins find
  // their cells empty.
  if (boxes) {
    d.box.assign(layers, std::vector<bool>(d.rows));
    const std::vector<std::vector<std::string>> grid = d.Grid();
    std::set<std::pair<int, int>> taken;
    for (int k = 1; k < layers; ++k) {
      for (int r = 0; r < d.rows; ++r) {
        if (!d.contact[k][r] || random() % 2) continue;
        const std::vector<std::pair<int, int>> pins = Layered::PinCells(k, r);
        const bool free = std::all_of(pins.begin(), pins.end(), [&](const auto& p) {
          return !taken.count(p) && (p.first >= d.rows || grid[p.first][p.second] == ".");
        });
        if (!free) continue;
        d.box[k][r] = true;
        taken.insert(pins.begin(), pins.end());
      }
    }
  }
  // Inputs numbered from 1 (a box takes none: it keeps its mark).
  for (int k = 0; k < layers; ++k)
    for (int r = 0; r < d.rows; ++r)
      if (d.contact[k][r] && !d.Box(k, r)) d.contact[k][r] = next++;
  inputs = next - 1;
  return d;
}

}  // namespace vesk_test
