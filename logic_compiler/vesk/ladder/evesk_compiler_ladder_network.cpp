// logic_compiler (library): EVesk_Compiler, a rung drawn of wires,
// contacts and coils alone compiled from the graph its cells draw.
//
// Every cell end is a node of the graph: a wire is one node with all its
// sides; a contact or coil has a left end (its left side) and a right end
// (its right, top and bottom sides). Facing connected sides join two
// nodes, and so does the rail with the left end of every rail-fed cell of
// column 1. A contact leads the power from its left end to its right end;
// a coil takes the power of its left end, and its right end gets none
// from it.
//
// The code evaluates each node once: a node's value is the OR of what its
// contacts bring in (0x2F holds each but the last, 0x31 takes each back
// in), and it is copied (0x2C) for each further element it feeds, the
// elements taken top row first. Each path from the rail starts with 0x01.
// The held values are a stack: a join is closed when the last of its
// inputs arrives, and the values it holds must then be the last ones
// held. Every series-parallel drawing meets that; a drawing where two
// joins cross (a bridge the stack cannot express) is refused at the join
// that cannot be closed.
#include <algorithm>
#include <numeric>
#include <vector>

#include "base/ebin_ids.h"
#include "data/gmatrix.h"
#include "data/ladder.h"
#include "matrix/ebin_compilematrixwalker.h"
#include "vesk/evesk_compiler.h"

using logic_compiler::ebin_ids::IsCoilKind;
using logic_compiler::ebin_ids::IsContactKind;
using logic_compiler::ebin_ids::IsWireKind;

bool EVesk_Compiler::plainRungNetwork() const {
  if (m_ladder.rungCells.empty()) return false;
  for (const RungCell& cell : m_ladder.rungCells) {
    const int kind = cell.element->GetKind();
    if (cell.column < 1 || !(IsWireKind(kind) || IsContactKind(kind) || IsCoilKind(kind)))
      return false;
  }
  return true;
}

struct EVesk_Compiler::RungNetwork {
  // A contact (from its left end's node to its right end's) or a coil
  // (taking its left end's node).
  struct Edge {
    ELadderElement* element;
    int row, column;
    int from, to;  // to: -1 for a coil
  };

  EVesk_Compiler& c;
  int first = 0, rows = 0, width = 0;
  int rail = 0;
  std::vector<int> parent;
  std::vector<Edge> edges;
  std::vector<std::vector<int>> out;  // a node's edges, top row first
  std::vector<int> inputs, arrived;
  std::vector<char> powered;
  std::vector<int> held;  // the node each held value belongs to, last held last
  // The cell a node is reported at: its first wire, else the element of
  // the end.
  std::vector<int> placeRow, placeColumn;

  explicit RungNetwork(EVesk_Compiler& compiler) : c(compiler) {}

  int End(int row, int column, int end) const {
    return (((row - first) * width) + column) * 2 + end;
  }
  int Find(int n) {
    while (parent[n] != n) n = parent[n] = parent[parent[n]];
    return n;
  }
  void Unite(int a, int b) { parent[Find(a)] = Find(b); }

  enum Side { kSideRight, kSideLeft, kSideBottom, kSideTop };

  static bool RailFed(const ELadderElementConnectable* e) {
    return (e->GetFlags() & kLadderFlagRailFed) || e->IsLeftEnabled();
  }

  // The cell of the rung joined to a side of (row, column): both facing
  // sides connected; else null.
  ELadderElementConnectable* Joined(int row, int column, Side side) const {
    ELadderElementConnectable* e = c.ConnectableAt(row, column);
    const int r = side == kSideBottom ? row + 1 : side == kSideTop ? row - 1 : row;
    const int col = side == kSideRight ? column + 1 : side == kSideLeft ? column - 1 : column;
    if (!e || r < first || r >= first + rows || col < 1 || col >= width) return nullptr;
    ELadderElementConnectable* n = c.ConnectableAt(r, col);
    if (!n) return nullptr;
    switch (side) {
      case kSideRight: return e->IsRightConnected() && n->IsLeftConnected() ? n : nullptr;
      case kSideLeft: return e->IsLeftConnected() && n->IsRightConnected() ? n : nullptr;
      case kSideBottom: return e->IsBottomConnected() && n->IsTopConnected() ? n : nullptr;
      case kSideTop: return e->IsTopConnected() && n->IsBottomConnected() ? n : nullptr;
    }
    return nullptr;
  }

  // The end a side of a cell belongs to.
  static int SideEnd(const ELadderElement* e, bool left) {
    return IsWireKind(e->GetKind()) || left ? 0 : 1;
  }

  void Build(int width_) {
    first = c.m_ladder.rungRowsFirst;
    rows = c.m_ladder.rungRowsLast - first + 1;
    width = width_;
    rail = rows * width * 2;
    parent.resize(static_cast<std::size_t>(rail) + 1);
    std::iota(parent.begin(), parent.end(), 0);
    auto inside = [&](int r, int col) {
      return r >= first && r < first + rows && col >= 1 && col < width;
    };
    for (const RungCell& cell : c.m_ladder.rungCells) {
      const int r = cell.row, col = cell.column;
      if (!inside(r, col)) continue;
      auto* e = static_cast<ELadderElementConnectable*>(cell.element);
      const int kind = e->GetKind();
      if (IsWireKind(kind)) Unite(End(r, col, 0), End(r, col, 1));
      if (Joined(r, col, kSideRight)) Unite(End(r, col, SideEnd(e, false)), End(r, col + 1, 0));
      if (ELadderElementConnectable* below = Joined(r, col, kSideBottom))
        Unite(End(r, col, SideEnd(e, false)), End(r + 1, col, SideEnd(below, false)));
      if (col == 1 && RailFed(e)) Unite(End(r, col, 0), rail);
      if (IsContactKind(kind)) edges.push_back(Edge{e, r, col, End(r, col, 0), End(r, col, 1)});
      if (IsCoilKind(kind)) edges.push_back(Edge{e, r, col, End(r, col, 0), -1});
    }
    const std::size_t nodes = parent.size();
    out.assign(nodes, {});
    inputs.assign(nodes, 0);
    arrived.assign(nodes, 0);
    powered.assign(nodes, 0);
    placeRow.assign(nodes, -1);
    placeColumn.assign(nodes, -1);
    rail = Find(rail);
    for (Edge& e : edges) {
      e.from = Find(e.from);
      if (e.to >= 0) e.to = Find(e.to);
    }
    // Rung cells stand row by row: the edges too, top row first.
    for (std::size_t i = 0; i < edges.size(); ++i) out[edges[i].from].push_back(static_cast<int>(i));
    for (const RungCell& cell : c.m_ladder.rungCells) {
      if (!inside(cell.row, cell.column)) continue;
      const bool wire = IsWireKind(cell.element->GetKind());
      const int n = Find(End(cell.row, cell.column, wire ? 0 : 1));
      if (placeRow[n] < 0 || (wire && !IsWireKind(c.CellAt(placeRow[n], placeColumn[n])->GetKind()))) {
        placeRow[n] = cell.row;
        placeColumn[n] = cell.column;
      }
    }
    // The nodes the rail reaches, whatever the contacts' state.
    std::vector<int> todo{rail};
    powered[rail] = 1;
    while (!todo.empty()) {
      const int n = todo.back();
      todo.pop_back();
      for (int i : out[n]) {
        const Edge& e = edges[i];
        if (e.to >= 0 && !powered[e.to]) {
          powered[e.to] = 1;
          todo.push_back(e.to);
        }
      }
    }
    for (const Edge& e : edges)
      if (e.to >= 0 && powered[e.from]) ++inputs[e.to];
  }

  void Refuse(long code, int row, int column) {
    c.ProcessError(true, nullptr, code, row, column, -1, VESK_BLOCK_LADDER, nullptr);
    c.m_ladder.abortRung = true;
  }

  // What the drawing asks that no code can give, reported before any
  // code is written; false when the rung is refused.
  bool Check() {
    bool fine = true;
    // A wire drawn on where nothing meets it, or a stub with one side
    // only: it leads nowhere.
    for (const RungCell& cell : c.m_ladder.rungCells) {
      if (!IsWireKind(cell.element->GetKind())) continue;
      const int r = cell.row, col = cell.column;
      auto* e = static_cast<ELadderElementConnectable*>(cell.element);
      const bool rail = col == 1 && RailFed(e);
      long code = 0;
      if ((e->IsRightConnected() && !Joined(r, col, kSideRight)) ||
          (e->IsLeftConnected() && !rail && !Joined(r, col, kSideLeft)))
        code = TOLV_DANGLING_HORIZONTAL;
      else if ((e->IsBottomConnected() && !Joined(r, col, kSideBottom)) ||
               (e->IsTopConnected() && !Joined(r, col, kSideTop)))
        code = TOLV_DANGLING_VERTICAL;
      else if ((rail ? 1 : 0) + (Joined(r, col, kSideRight) ? 1 : 0) +
                   (Joined(r, col, kSideLeft) ? 1 : 0) + (Joined(r, col, kSideBottom) ? 1 : 0) +
                   (Joined(r, col, kSideTop) ? 1 : 0) <
               2)
        code = e->IsTopConnected() || e->IsBottomConnected() ? TOLV_DANGLING_VERTICAL
                                                             : TOLV_DANGLING_HORIZONTAL;
      if (!code) continue;
      Refuse(code, r, col);
      fine = false;
    }
    // A coil passes no power on: a cell joined to its right end (its
    // right, bottom or top side) has none from it.
    for (const Edge& coil : edges) {
      if (coil.to >= 0) continue;
      const int r = coil.row, col = coil.column;
      int atRow = r, atColumn = col;
      if (Joined(r, col, kSideRight))
        ++atColumn;
      else if (Joined(r, col, kSideBottom))
        ++atRow;
      else if (Joined(r, col, kSideTop))
        --atRow;
      else
        continue;
      c.m_ladder.powerTakenRow = r;
      c.m_ladder.powerTakenColumn = col;
      c.reportPowerTaken(atRow, atColumn);
      c.m_ladder.abortRung = true;
      fine = false;
    }
    if (!fine) return false;
    for (const Edge& e : edges) {
      if (!powered[e.from]) continue;
      // A contact whose right end is the rail again.
      if (e.to == rail) {
        Refuse(TOLV_INVALID_CIRCULAR_EXPRESSION, e.row, e.column);
        fine = false;
      }
    }
    // Wires and the joins between them, by node: as many joins as wires
    // close a loop.
    std::vector<int> wires(out.size()), joins(out.size());
    for (const RungCell& cell : c.m_ladder.rungCells) {
      if (!IsWireKind(cell.element->GetKind())) continue;
      const int n = Find(End(cell.row, cell.column, 0));
      ++wires[n];
      for (Side side : {kSideRight, kSideBottom})
        if (ELadderElementConnectable* m = Joined(cell.row, cell.column, side);
            m && IsWireKind(m->GetKind()))
          ++joins[n];
    }
    for (std::size_t n = 0; n < out.size(); ++n) {
      if (!powered[n] || !out[n].empty() || static_cast<int>(n) == rail) continue;
      // A node the power reaches that leads it nowhere (round a loop of
      // wires, or into no element).
      const int r = placeRow[n], col = placeColumn[n];
      if (r < 0) continue;
      const bool wire = IsWireKind(c.CellAt(r, col)->GetKind());
      Refuse(!wire                    ? TOLV_UNEXPECTED_END_OF_RUNG
             : joins[n] >= wires[n]   ? TOLV_INVALID_CIRCULAR_EXPRESSION
                                      : TOLV_DANGLING_HORIZONTAL,
             r, col);
      fine = false;
    }
    return fine;
  }

  // One edge taken with its power on top of the flow stack.
  bool Take(const Edge& e, bool& result, bool& write) {
    EVesk_Compiler& k = c;
    e.element->Touch(1);
    k.m_ladder.markProcessed = true;
    k.checkRungTerminal(e.element, e.row, e.column);
    bool fine = true;
    if (e.to < 0) {
      fine = k.processCoil(e.element, e.row, e.column);
    } else {
      bool stopped = false;
      fine = k.writeContact(e.element, e.row, e.column, fine, stopped) && !stopped;
      if (stopped) return false;
    }
    if (!fine) {
      write = false;
      result = false;
      return false;
    }
    e.element->Processed(1);
    if (e.to < 0) {
      if (k.m_ladder.flowDepth == 0 || k.m_ladder.flowDepth >= 0x8000) {
        k.m_ladder.powerTakenRow = e.row;
        k.m_ladder.powerTakenColumn = e.column;
      }
      return !k.m_ladder.abortRung;
    }
    if (k.m_ladder.abortRung) return false;
    return Arrive(e.to, e, result, write);
  }

  // A contact's power arrives at node n.
  bool Arrive(int n, const Edge& e, bool& result, bool& write) {
    if (++arrived[n] < inputs[n]) {
      c.emitFlowByte(0x2F, -1, +1);
      if (!c.depthTest(e.row, e.column)) return false;
      held.push_back(n);
      return true;
    }
    for (int i = 1; i < inputs[n]; ++i) {
      if (held.empty() || held.back() != n) {
        // Another join's values were held after this one's: the two cross.
        Refuse(TOLV_VESK_RUNG_TOO_COMPLEX, placeRow[n], placeColumn[n]);
        return false;
      }
      held.pop_back();
      c.emitFlowByte(0x31, 0, -1);
    }
    return Feed(n, result, write);
  }

  // Node n's value on top of the flow stack goes to each element it feeds.
  bool Feed(int n, bool& result, bool& write) {
    const std::vector<int>& next = out[n];
    for (std::size_t i = 1; i < next.size(); ++i) {
      c.emitFlowByte(0x2C, +1, 0);
      if (!c.depthTest(placeRow[n], placeColumn[n])) return false;
    }
    for (int i : next)
      if (!Take(edges[static_cast<std::size_t>(i)], result, write)) return false;
    return true;
  }

  bool Run(bool& result, bool& write) {
    for (const RungCell& cell : c.m_ladder.rungCells)
      if (IsWireKind(cell.element->GetKind()) &&
          powered[static_cast<std::size_t>(Find(End(cell.row, cell.column, 0)))])
        cell.element->Touch(1);
    for (int i : out[rail]) {
      const Edge& e = edges[static_cast<std::size_t>(i)];
      c.emitFlowByte(0x01, +1, 0);
      if (!c.depthTest(e.row, e.column)) return false;
      if (!Take(e, result, write)) return false;
    }
    if (!held.empty()) {
      // A join whose last input never came: it feeds itself.
      Refuse(TOLV_INVALID_CIRCULAR_EXPRESSION, placeRow[held.back()], placeColumn[held.back()]);
      return false;
    }
    return true;
  }
};

void EVesk_Compiler::compileRungNetwork(int columns, bool& result, bool& aborted, bool& write) {
  const GMatrix* matrix = m_ladder.matrixWalker ? m_ladder.matrixWalker->GetMatrix() : nullptr;
  if (!matrix) return;
  RungNetwork network(*this);
  network.Build(std::min(columns, matrix->GetCols()));
  if (!network.Check() || !network.Run(result, write)) aborted = m_ladder.abortRung;
}
