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
  // box[k]: layer k's element on the bottom row is a box (never in layer
  // 0, whose pins would stand on the rail, nor in two layers side by side,
  // whose pins would share a column).
  std::vector<bool> box;
  int firstOutput = 1;  // the coil of row r drives output firstOutput + r

  bool Box(int k, int r) const {
    return r == rows - 1 && k < static_cast<int>(box.size()) && box[k];
  }

  int Layers() const { return static_cast<int>(contact.size()); }

  // Whether row r of join column k leads on to the right.
  bool Exit(int k, int r) const {
    return k + 1 < Layers() ? contact[k + 1][r] != 0 : coil[r];
  }

  std::string Text() const {
    std::string text;
    for (int r = 0; r < rows; ++r) {
      text += r == 0 ? "*" : "|";
      for (int k = 0; k < Layers(); ++k) {
        const int n = contact[k][r];
        if (n == 0) {
          text += " .";
        } else if (Box(k, r)) {
          text += " B:ADD";
        } else {
          text += (negated && n % 2 ? " CN:%I" : " C:%I") + std::to_string(n);
          if (k == 0) text += "/lR";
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
        if (!up && !down && !in && !on) {
          text += " .";
          continue;
        }
        text += " -/";
        if (in) text += "L";
        if (on) text += "R";
        if (up) text += "T";
        if (down) text += "B";
      }
      if (coil[r]) text += " Q:%Q" + std::to_string(firstOutput + r);
      text += "\n";
    }
    // The boxes' pins: IN1 and IN2 on the left, the output on the right.
    if (std::find(box.begin(), box.end(), true) != box.end()) {
      for (int pin = 0; pin < 2; ++pin) {
        std::vector<std::string> cells(static_cast<std::size_t>(2 * Layers() + 1), ".");
        for (int k = 0; k < Layers(); ++k) {
          if (!Box(k, rows - 1) || !contact[k][rows - 1]) continue;
          cells[static_cast<std::size_t>(2 * k - 1)] = "I:%R" + std::to_string(10 * k + pin);
          cells[static_cast<std::size_t>(2 * k)] = pin == 0 ? "S/R" : "S";
          if (pin == 0) cells[static_cast<std::size_t>(2 * k + 1)] = "O:%R" + std::to_string(10 * k + 5);
        }
        text += "|";
        for (const std::string& c : cells) text += " " + c;
        text += "\n";
      }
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
// With boxes, some layers' bottom-row elements are boxes.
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
  if (boxes) {
    d.box.assign(layers, false);
    for (int k = 1; k < layers; ++k)
      d.box[k] = !d.box[k - 1] && d.contact[k][d.rows - 1] && random() % 2;
  }
  // Inputs numbered from 1 (a box takes none: it keeps its mark).
  for (int k = 0; k < layers; ++k)
    for (int r = 0; r < d.rows; ++r)
      if (d.contact[k][r] && !d.Box(k, r)) d.contact[k][r] = next++;
  inputs = next - 1;
  return d;
}

}  // namespace vesk_test
