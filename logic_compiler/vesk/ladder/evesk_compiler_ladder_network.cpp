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
#include <span>
#include <vector>

#include "base/ebin_ids.h"
#include "data/gmatrix.h"
#include "data/ladder.h"
#include "matrix/ebin_compilematrixwalker.h"
#include "matrix/ebin_compilematrixwalker_kinds.h"
#include "sorn/instructionset.h"
#include "vesk/evesk_compiler.h"

using logic_compiler::ebin_ids::IsCoilKind;
using logic_compiler::ebin_ids::IsDataKind;
using logic_compiler::ebin_ids::IsContactKind;
using logic_compiler::ebin_ids::IsWireKind;

namespace {

bool IsControlKind(int kind) {
  return kind == LADDER_MCR || kind == LADDER_JUMP || kind == LADDER_EXITFOR;
}

// A cell that power flows through or into: a node or an edge of the graph.
bool IsFlowCell(int kind) {
  return IsWireKind(kind) || IsContactKind(kind) || IsCoilKind(kind) ||
         kind == LADDER_FUNCTION_HEAD || kind == LADDER_CALL || IsControlKind(kind);
}

bool Boxlike(int kind) { return kind == LADDER_FUNCTION_HEAD || kind == LADDER_CALL; }

}  // namespace

// The box pin a run of plain wires leads to from (row, column) on, going
// left (step -1) or right (+1): the segment at its end; null when the run
// meets anything else or branches.
ELadderFunctionSegment* EVesk_Compiler::dataWireEnd(int row, int column, int step, int* at) {
  for (int col = column; col >= 1; col += step) {
    ELadderElementConnectable* cell = ConnectableAt(row, col);
    if (!cell) return nullptr;
    if (at) *at = col;
    if (cell->GetKind() == LADDER_FUNCTION_SEGMENT)
      return col != column ? static_cast<ELadderFunctionSegment*>(static_cast<ELadderElement*>(cell))
                           : nullptr;
    if (!IsWireKind(cell->GetKind()) || cell->IsTopConnected() || cell->IsBottomConnected() ||
        !cell->IsLeftConnected() || !cell->IsRightConnected())
      return nullptr;
  }
  return nullptr;
}

bool EVesk_Compiler::graphBox(int row, int column, std::vector<int>* inRows,
                              std::vector<int>* outRows, std::vector<int>* dataRows) {
  auto* head = DYNAMIC_DOWNCAST(ELadderFunctionHead, CellAt(row, column));
  HInstructionDefinition* def = head ? head->GetDefinition() : nullptr;
  if (!def) return false;
  if (CalledBlockIndex() < 0 && coordinator() && coordinator()->pBlockIndexer &&
      !head->GetName().IsEmpty()) {
    int called = -1;
    if (coordinator()->pBlockIndexer->GetIndexOfSubroutineBlock(head->GetName(), called))
      setCalledBlock(called);
  }
  // A pin row below the head holds data, or a power flow of one bit on
  // its own row: an input fed from a wire or contact on its left, an
  // output leading on to a wire, contact or coil on its right. Any other
  // flow beside a pin (a value passed from box to box) is no edge of the
  // graph.
  std::vector<int> ins, outs, data;
  bool fine = true;
  // A row not drawn as the box's own (a box drawn short, refused at its
  // head when it is compiled) has no pins.
  auto drawn = [&](int r) {
    auto* segment = DYNAMIC_DOWNCAST(ELadderFunctionSegment, CellAt(r, column));
    return r > row && r <= row + head->GetHeight() && segment && segment->GetParent() == head;
  };
  auto oneBitFlow = [&](const HOperandDetails* details, int r, int col, bool left) {
    EDataType type;
    int length = 0;
    CPoint p{col, r};
    return details && isPowerFlow(details, type, length, head, p, Matrix(), left) &&
           (length == 1 || static_cast<int>(type) == DT_FLOW);
  };
  int y = row + 1;
  for (int i = 0; i < def->GetInputOperandCount() && fine; ++i, ++y) {
    const HOperandDetails* details = def->GetInputOperandDetails(i);
    if (details && details->IsVirtual()) {
      --y;
      continue;
    }
    if (details) {
      int t = static_cast<int>(details->GetDataType());
      if (t == DT_FROM_CALLED_BLOCK && MatrixWalker()) t = calledParameterType(details->GetIdentifier());
      if (t == DT_NO_FLOW) continue;
    }
    ELadderElement* cell = CellAt(y, column - 1);
    if (!drawn(y) || !cell || !isInputFlow(cell)) continue;
    auto* from = DYNAMIC_DOWNCAST(ELadderElementConnectable, cell);
    auto* pin = DYNAMIC_DOWNCAST(ELadderElementConnectable, CellAt(y, column));
    // A value wired straight from a box's data output on this row.
    if (ELadderFunctionSegment* source =
            IsWireKind(cell->GetKind()) ? dataWireEnd(y, column - 1, -1) : nullptr) {
      const HOperandDetails* output = source->GetOutputOperandDetails();
      EDataType type;
      int length = 0;
      CPoint p{column - 1, y};
      fine = details && source->GetParent() && output &&
             !isPowerFlow(details, type, length, head, p, Matrix(), true);
      if (fine) data.push_back(y);
      continue;
    }
    fine = column > 1 && from && pin && IsFlowCell(cell->GetKind()) && !IsCoilKind(cell->GetKind()) &&
           from->IsRightConnected() && oneBitFlow(details, y, column - 1, true);
    if (fine) ins.push_back(y);
  }
  const int firstOutput = row + 1 + (def->IsOutputOperandDownOne() ? 1 : 0);
  for (int k = 0; k < def->GetOutputOperandCount() && fine; ++k) {
    const int r = firstOutput + k;
    ELadderElement* cell = CellAt(r, column + 1);
    if (!drawn(r) || !cell || !IsFlowCell(cell->GetKind())) continue;
    // A value wired straight to another box's input on this row.
    if (ELadderFunctionSegment* target =
            IsWireKind(cell->GetKind()) ? dataWireEnd(r, column + 1, +1) : nullptr) {
      const HOperandDetails* output = def->GetOutputOperandDetails(k);
      EDataType type;
      int length = 0;
      CPoint p{column + 1, r};
      fine = output && target->GetParent() &&
             target->GetInputOperandDetails() &&
             !isPowerFlow(output, type, length, head, p, Matrix(), false);
      continue;
    }
    auto* to = DYNAMIC_DOWNCAST(ELadderElementConnectable, cell);
    auto* pin = DYNAMIC_DOWNCAST(ELadderElementConnectable, CellAt(r, column));
    fine = to && pin && pin->GetKind() == LADDER_FUNCTION_SEGMENT && pin->IsRightConnected() &&
           to->IsLeftConnected() && !Boxlike(cell->GetKind()) &&
           oneBitFlow(def->GetOutputOperandDetails(k), r, column + 1, false);
    if (fine) outs.push_back(r);
  }
  // Every flow cell beside a pin row is one of those.
  for (int r = 1; r <= head->GetHeight() && fine; ++r) {
    if (!drawn(row + r)) continue;
    const ELadderElement* left = CellAt(row + r, column - 1);
    const ELadderElement* right = CellAt(row + r, column + 1);
    if (left && IsFlowCell(left->GetKind()) && std::find(ins.begin(), ins.end(), row + r) == ins.end() &&
        std::find(data.begin(), data.end(), row + r) == data.end())
      fine = false;
    if (right && IsFlowCell(right->GetKind()) &&
        std::find(outs.begin(), outs.end(), row + r) == outs.end() &&
        !(IsWireKind(right->GetKind()) && dataWireEnd(row + r, column + 1, +1)))
      fine = false;
  }
  setCalledBlock(-1);
  // Values and power flows on the inputs of one box: the walk's.
  if (!fine || (!ins.empty() && !data.empty())) return false;
  if (dataRows) *dataRows = std::move(data);
  if (inRows) *inRows = std::move(ins);
  if (outRows) *outRows = std::move(outs);
  return true;
}

ELadderElement* EVesk_Compiler::leadingWholeRungElement(int& row, int& column) {
  // The rung's first cell of column 1 that the rail feeds or that stands
  // alone in its rung (the cells stand row by row).
  for (const RungCell& cell : m_ladder.rungCells) {
    if (cell.column != 1) continue;
    if (logic_compiler::matrix_kinds::IsWholeRungElement(cell.element)) {
      row = cell.row;
      column = cell.column;
      return cell.element;
    }
    if (cell.element->GetFlags() & kLadderFlagRailFed) return nullptr;
  }
  return nullptr;
}

bool EVesk_Compiler::plainRungNetwork() {
  if (m_ladder.rungCells.empty()) return false;
  for (const RungCell& cell : m_ladder.rungCells) {
    const int kind = cell.element->GetKind();
    if (cell.column < 1) return false;
    // An element that stands alone in a rung, drawn below the rung's rail
    // cell: no power reaches it, and the rung's end reports it.
    if (logic_compiler::matrix_kinds::IsWholeRungElement(cell.element)) continue;
    if (kind == LADDER_FUNCTION_HEAD) {
      if (!graphBox(cell.row, cell.column)) return false;
    } else if (kind == LADDER_FUNCTION_SEGMENT) {
      // A pin row of a box taken above (its head is checked there).
      auto* segment = static_cast<ELadderFunctionSegment*>(cell.element);
      ELadderFunctionHead* head = segment->GetParent();
      if (!head || CellAt(cell.row - segment->GetPos(), cell.column) != head) return false;
    } else if (IsDataKind(kind)) {
      // An operand of a box's pin: beside a segment.
      auto segmentAt = [&](int col) {
        const ELadderElement* e = CellAt(cell.row, col);
        return e && e->GetKind() == LADDER_FUNCTION_SEGMENT;
      };
      if (!segmentAt(cell.column - 1) && !segmentAt(cell.column + 1)) return false;
    } else if (!IsFlowCell(kind)) {
      return false;
    }
  }
  return true;
}

struct EVesk_Compiler::RungNetwork {
  // A contact (from its left end's node to its right end's), a box or
  // CALL (its EN at its left end, its ENO at its right end), or a coil or
  // control element (taking its left end's node).
  // A box's flow input on a row below its head is an edge of its own
  // (kPin, from the node on the pin's left; slot 1 the first such input,
  // the EN being slot 0); its flow outputs lead to the nodes outNodes
  // holds from outFirst on.
  struct Edge {
    enum Kind { kContact, kBox, kTaker, kPin } kind;
    ELadderElement* element;
    int row, column;
    int from, to;  // to: -1 for an element that takes the power
    bool takes;    // passes no power on: a cell joined to its right end gets none
    int box = -1, slot = 0;              // a pin: its box's edge and its slot
    int pins = 0, outFirst = 0, outs = 0;  // a box: its flow inputs and outputs below
    int dataFirst = 0, dataIns = 0;        // a box: its inputs wired from other boxes
  };

  EVesk_Compiler& c;
  int first = 0, rows = 0, width = 0;
  int rail = 0;
  int nodes = 0;
  // The tables by node, one allocation a rung: parent (the union of
  // joined ends), the inputs a node waits for and those arrived, whether
  // the rail reaches it, the cell it is reported at (its first wire, else
  // the element of the end), the cell ends it has, its wires and the joins
  // between them, a stack for the search, and where its edges start.
  std::vector<int> pool;
  int *parent = nullptr, *inputs = nullptr, *arrived = nullptr, *powered = nullptr;
  int *placeRow = nullptr, *placeColumn = nullptr, *members = nullptr;
  int *wires = nullptr, *joins = nullptr, *todo = nullptr;
  // A node's edges, top row first: outList from outStart[n] to
  // outStart[n + 1].
  int* outStart = nullptr;
  std::vector<Edge> edges;
  std::vector<int> outList;
  std::vector<int> held;  // the node each held value belongs to, last held last
                          // (Nodes() + e for an input of the box of edge e)
  std::vector<int> outNodes;
  std::vector<int> dataRows;  // by box: the rows of its inputs wired from other boxes
  std::vector<char> dataWire;  // by cell: a wire from a box's output to another's input
  bool DataWire(int row, int column) const {
    return dataWire[static_cast<std::size_t>((row - first) * width + column)] != 0;
  }
  std::vector<int> slotsIn;  // by box edge: the inputs arrived
  // The cell sides joined to a box's flow pin: (row, column, side).
  struct PinSide {
    int row, column;
    int side;
  };
  std::vector<PinSide> pinSides;

  explicit RungNetwork(EVesk_Compiler& compiler) : c(compiler) {}

  int End(int row, int column, int end) const {
    return (((row - first) * width) + column) * 2 + end;
  }
  std::span<const int> Out(int n) const {
    return {outList.data() + outStart[n], outList.data() + outStart[n + 1]};
  }
  int Nodes() const { return nodes; }
  int Find(int n) {
    while (parent[n] != n) n = parent[n] = parent[parent[n]];
    return n;
  }
  void Unite(int a, int b) { parent[Find(a)] = Find(b); }

  enum Side { kSideRight, kSideLeft, kSideBottom, kSideTop };

  static bool RailFed(const ELadderElementConnectable* e) {
    return (e->GetFlags() & kLadderFlagRailFed) || e->IsLeftEnabled();
  }

  bool AtPin(int row, int column, int side) const {
    for (const PinSide& p : pinSides)
      if (p.row == row && p.column == column && p.side == side) return true;
    return false;
  }

  // The cell of the rung joined to a side of (row, column): both facing
  // sides connected; else null.
  ELadderElementConnectable* Joined(int row, int column, Side side) const {
    ELadderElementConnectable* e = c.ConnectableAt(row, column);
    const int r = side == kSideBottom ? row + 1 : side == kSideTop ? row - 1 : row;
    const int col = side == kSideRight ? column + 1 : side == kSideLeft ? column - 1 : column;
    if (!e || r < first || r >= first + rows || col < 1 || col >= width) return nullptr;
    ELadderElementConnectable* n = c.ConnectableAt(r, col);
    if (!n || !IsFlowCell(n->GetKind()) || !IsFlowCell(e->GetKind())) return nullptr;
    // A box or CALL takes its EN on the left and gives its ENO on the
    // right only; below a box stand its pins.
    const bool vertical = side == kSideBottom || side == kSideTop;
    if (vertical && (Boxlike(e->GetKind()) || Boxlike(n->GetKind()))) return nullptr;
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
    nodes = rail + 1;
    const std::size_t size = static_cast<std::size_t>(nodes);
    pool.assign(11 * size + 1, 0);
    int* at = pool.data();
    for (int** table : {&parent, &inputs, &arrived, &powered, &placeRow, &placeColumn, &members,
                        &wires, &joins, &todo, &outStart}) {
      *table = at;
      at += size;
    }
    std::iota(parent, parent + size, 0);
    std::fill(placeRow, placeRow + size, -1);
    std::fill(placeColumn, placeColumn + size, -1);
    edges.reserve(c.m_ladder.rungCells.size());
    auto inside = [&](int r, int col) {
      return r >= first && r < first + rows && col >= 1 && col < width;
    };
    // The wires that carry a value from box to box are no part of the
    // power's graph.
    dataWire.assign(static_cast<std::size_t>(rows * width), 0);
    for (const RungCell& cell : c.m_ladder.rungCells) {
      if (cell.element->GetKind() != LADDER_FUNCTION_SEGMENT || !inside(cell.row, cell.column + 1))
        continue;
      int end = 0;
      if (c.dataWireEnd(cell.row, cell.column + 1, +1, &end))
        for (int k = cell.column + 1; k < end && k < width; ++k)
          dataWire[static_cast<std::size_t>((cell.row - first) * width + k)] = 1;
    }
    for (const RungCell& cell : c.m_ladder.rungCells) {
      const int r = cell.row, col = cell.column;
      if (!inside(r, col)) continue;
      auto* e = static_cast<ELadderElementConnectable*>(cell.element);
      const int kind = e->GetKind();
      if (!IsFlowCell(kind) || (IsWireKind(kind) && DataWire(r, col))) continue;
      if (IsWireKind(kind)) Unite(End(r, col, 0), End(r, col, 1));
      if (Joined(r, col, kSideRight)) Unite(End(r, col, SideEnd(e, false)), End(r, col + 1, 0));
      if (ELadderElementConnectable* below = Joined(r, col, kSideBottom))
        Unite(End(r, col, SideEnd(e, false)), End(r + 1, col, SideEnd(below, false)));
      if (col == 1 && RailFed(e)) Unite(End(r, col, 0), rail);
      if (IsContactKind(kind)) {
        edges.push_back(Edge{Edge::kContact, e, r, col, End(r, col, 0), End(r, col, 1), false});
      } else if (Boxlike(kind)) {
        // A box without an ENO takes the power.
        const HInstructionDefinition* def =
            kind == LADDER_FUNCTION_HEAD ? static_cast<ELadderFunctionHead*>(e)->GetDefinition()
                                         : nullptr;
        const bool eno = !def || def->InstructionHasEnoFlowOutput();
        std::vector<int> ins, outs, data;
        if (kind == LADDER_FUNCTION_HEAD) c.graphBox(r, col, &ins, &outs, &data);
        const int box = static_cast<int>(edges.size());
        Edge head{Edge::kBox, e, r, col, End(r, col, 0), eno ? End(r, col, 1) : -1, !eno};
        head.pins = static_cast<int>(ins.size());
        head.outFirst = static_cast<int>(outNodes.size());
        head.outs = static_cast<int>(outs.size());
        head.dataFirst = static_cast<int>(dataRows.size());
        head.dataIns = static_cast<int>(data.size());
        dataRows.insert(dataRows.end(), data.begin(), data.end());
        edges.push_back(head);
        for (std::size_t j = 0; j < ins.size(); ++j) {
          Edge pin{Edge::kPin, e, ins[j], col - 1, End(ins[j], col - 1, 1), -1, false};
          pin.box = box;
          pin.slot = static_cast<int>(j) + 1;
          edges.push_back(pin);
          pinSides.push_back(PinSide{ins[j], col - 1, kSideRight});
        }
        for (int y : outs) {
          outNodes.push_back(End(y, col + 1, 0));
          pinSides.push_back(PinSide{y, col + 1, kSideLeft});
        }
      } else if (!IsWireKind(kind)) {
        edges.push_back(Edge{Edge::kTaker, e, r, col, End(r, col, 0), -1, true});
      }
    }
    rail = Find(rail);
    for (Edge& e : edges) {
      e.from = Find(e.from);
      if (e.to >= 0) e.to = Find(e.to);
    }
    for (int& n : outNodes) n = Find(n);
    slotsIn.assign(edges.size(), 0);
    // Rung cells stand row by row: the edges too, top row first.
    for (const Edge& e : edges) ++outStart[e.from + 1];
    for (int k = 0; k < nodes; ++k) outStart[k + 1] += outStart[k];
    outList.resize(edges.size());
    // (arrived, zero until the code is written, counts each node's place.)
    for (std::size_t i = 0; i < edges.size(); ++i)
      outList[static_cast<std::size_t>(outStart[edges[i].from] + arrived[edges[i].from]++)] =
          static_cast<int>(i);
    std::fill(arrived, arrived + size, 0);
    // A box's flow inputs were added with its head: each node's edges in
    // the order of their cells, row by row, so that a box's inputs come
    // top row first.
    // (A rung without such inputs has its edges in that order already; a
    // node holds a few edges, sorted in place.)
    if (std::any_of(edges.begin(), edges.end(), [](const Edge& e) { return e.kind == Edge::kPin; }))
      for (int n = 0; n < nodes; ++n) {
        auto before = [&](int a, int b) {
          const Edge& x = edges[static_cast<std::size_t>(a)];
          const Edge& y = edges[static_cast<std::size_t>(b)];
          return x.row != y.row ? x.row < y.row : x.column < y.column;
        };
        for (int k = outStart[n] + 1; k < outStart[n + 1]; ++k) {
          const int moved = outList[static_cast<std::size_t>(k)];
          int j = k;
          for (; j > outStart[n] && before(moved, outList[static_cast<std::size_t>(j - 1)]); --j)
            outList[static_cast<std::size_t>(j)] = outList[static_cast<std::size_t>(j - 1)];
          outList[static_cast<std::size_t>(j)] = moved;
        }
      }
    // A box whose ENO is joined to no cell takes the power.
    for (const RungCell& cell : c.m_ladder.rungCells)
      if (inside(cell.row, cell.column) && IsFlowCell(cell.element->GetKind()) &&
          !DataWire(cell.row, cell.column))
        for (int end : {0, 1}) ++members[Find(End(cell.row, cell.column, end))];
    for (Edge& e : edges)
      if (e.kind == Edge::kBox && e.to >= 0 && Out(e.to).empty() && members[e.to] == 1) e.to = -1;
    for (const RungCell& cell : c.m_ladder.rungCells) {
      if (!inside(cell.row, cell.column) || !IsFlowCell(cell.element->GetKind()) ||
          DataWire(cell.row, cell.column))
        continue;
      const bool wire = IsWireKind(cell.element->GetKind());
      const int n = Find(End(cell.row, cell.column, wire ? 0 : 1));
      if (placeRow[n] < 0 || (wire && !IsWireKind(c.CellAt(placeRow[n], placeColumn[n])->GetKind()))) {
        placeRow[n] = cell.row;
        placeColumn[n] = cell.column;
      }
    }
    // The nodes the rail reaches, whatever the contacts' state.
    int stacked = 0;
    todo[stacked++] = rail;
    powered[rail] = 1;
    while (stacked > 0) {
      for (int i : Out(todo[--stacked])) {
        const Edge& e = edges[static_cast<std::size_t>(i)];
        if (e.to >= 0 && !powered[e.to]) {
          powered[e.to] = 1;
          todo[stacked++] = e.to;
        }
        for (int k = 0; k < e.outs; ++k)
          if (const int n = outNodes[static_cast<std::size_t>(e.outFirst + k)]; !powered[n]) {
            powered[n] = 1;
            todo[stacked++] = n;
          }
      }
    }
    for (const Edge& e : edges) {
      if (!powered[e.from]) continue;
      if (e.to >= 0) ++inputs[e.to];
      for (int k = 0; k < e.outs; ++k) ++inputs[outNodes[static_cast<std::size_t>(e.outFirst + k)]];
    }
  }

  void Refuse(long code, int row, int column) {
    c.ProcessError(true, nullptr, code, row, column, -1, VESK_BLOCK_LADDER, nullptr);
    c.m_ladder.abortRung = true;
  }

  // A cell joined to the right end of an element that passes no power on
  // is reported; false when there is none.
  bool PowerTakenBefore(const Edge& e) {
    const int r = e.row, col = e.column;
    int atRow = r, atColumn = col;
    if (Joined(r, col, kSideRight))
      ++atColumn;
    else if (Joined(r, col, kSideBottom))
      ++atRow;
    else if (Joined(r, col, kSideTop))
      --atRow;
    else
      return false;
    c.m_ladder.powerTakenRow = r;
    c.m_ladder.powerTakenColumn = col;
    c.reportPowerTaken(atRow, atColumn);
    c.m_ladder.abortRung = true;
    return true;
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
      if (r >= first && r < first + rows && col >= 1 && col < width && DataWire(r, col)) continue;
      auto* e = static_cast<ELadderElementConnectable*>(cell.element);
      const bool rail = col == 1 && RailFed(e);
      long code = 0;
      const bool pinRight = AtPin(r, col, kSideRight), pinLeft = AtPin(r, col, kSideLeft);
      if ((e->IsRightConnected() && !Joined(r, col, kSideRight) && !pinRight) ||
          (e->IsLeftConnected() && !rail && !Joined(r, col, kSideLeft) && !pinLeft))
        code = TOLV_DANGLING_HORIZONTAL;
      else if ((e->IsBottomConnected() && !Joined(r, col, kSideBottom)) ||
               (e->IsTopConnected() && !Joined(r, col, kSideTop)))
        code = TOLV_DANGLING_VERTICAL;
      else if ((rail || pinLeft ? 1 : 0) + (Joined(r, col, kSideRight) || pinRight ? 1 : 0) +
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
    // (A box is compiled first: its own errors come before this one.)
    for (const Edge& coil : edges)
      if (coil.takes && coil.kind != Edge::kBox && powered[coil.from] && PowerTakenBefore(coil))
        fine = false;
    // A box's EN beside a cell that passes it no power.
    for (const Edge& box : edges) {
      if (box.kind != Edge::kBox || box.column <= 1) continue;
      const ELadderElementConnectable* left = c.ConnectableAt(box.row, box.column - 1);
      if (left && left->IsRightConnected()) continue;
      Refuse(TOLV_OPERAND_MUST_BE_FLOW, box.row, box.column - 1);
      fine = false;
    }
    // A flow input of a box the power reaches that no power reaches.
    for (const Edge& pin : edges)
      if (pin.kind == Edge::kPin && powered[edges[static_cast<std::size_t>(pin.box)].from] &&
          !powered[pin.from]) {
        Refuse(TOLV_DANGLING_HORIZONTAL, pin.row, pin.column);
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
    for (const RungCell& cell : c.m_ladder.rungCells) {
      if (!IsWireKind(cell.element->GetKind()) || DataWire(cell.row, cell.column)) continue;
      const int n = Find(End(cell.row, cell.column, 0));
      ++wires[n];
      for (Side side : {kSideRight, kSideBottom})
        if (ELadderElementConnectable* m = Joined(cell.row, cell.column, side);
            m && IsWireKind(m->GetKind()))
          ++joins[n];
    }
    for (int n = 0; n < Nodes(); ++n) {
      if (!powered[n] || !Out(n).empty() || n == rail) continue;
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
    const int kind = e.element->GetKind();
    if (e.kind == Edge::kPin) return Pin(e, result, write);
    if (e.kind == Edge::kBox && e.pins > 0) return Enter(e);
    if (e.kind == Edge::kBox && e.dataIns > 0) return Enter(e) && Fire(e, result, write);
    if (e.kind == Edge::kBox) {
      fine = Box(e) && !(e.takes && PowerTakenBefore(e));
    } else if (IsCoilKind(kind)) {
      fine = k.processCoil(e.element, e.row, e.column);
    } else if (kind == LADDER_MCR) {
      fine = k.processMCR(e.element, e.row, e.column);
    } else if (kind == LADDER_JUMP) {
      fine = k.processJump(e.element, e.row, e.column);
    } else if (kind == LADDER_EXITFOR) {
      fine = k.processEXITFOR(e.element, e.row, e.column);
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
    if (k.m_ladder.markProcessed) e.element->Processed(1);
    return Leave(e, result, write);
  }

  // The power leaving an element compiled with it on top of the flow
  // stack: its ENO (or right end) on top, a box's flow outputs below it
  // from the first down.
  bool Leave(const Edge& e, bool& result, bool& write) {
    EVesk_Compiler& k = c;
    if (e.to < 0 && e.outs == 0) {
      if (k.m_ladder.flowDepth == 0 || k.m_ladder.flowDepth >= 0x8000) {
        k.m_ladder.powerTakenRow = e.row;
        k.m_ladder.powerTakenColumn = e.column;
      }
      return !k.m_ladder.abortRung;
    }
    if (k.m_ladder.abortRung) return false;
    if (e.to >= 0 && !Arrive(e.to, e, result, write)) return false;
    for (int i = 0; i < e.outs; ++i)
      if (!Arrive(outNodes[static_cast<std::size_t>(e.outFirst + i)], e, result, write)) return false;
    return true;
  }

  // The EN of a box with flow inputs below its head: held (after the
  // EN's own flow restore, when the box takes one) until the last input
  // arrives.
  bool Enter(const Edge& e) {
    const int mark = Nodes() + static_cast<int>(&e - edges.data());
    HFlowData flow;
    static_cast<ELadderFunctionHead*>(e.element)->GetDefinition()->GetENInfo(flow);
    if (flow.enIsFlowInput) {
      c.emitFlowByte(0x2F, -1, +1);
      c.emitFlowByte(0x3E, +1, 0);
      if (!c.depthTest(e.row, e.column)) return false;
      held.push_back(mark);
    }
    c.emitFlowByte(0x2F, -1, +1);
    if (!c.depthTest(e.row, e.column)) return false;
    held.push_back(mark);
    slotsIn[static_cast<std::size_t>(mark - Nodes())] = 1;
    return true;
  }

  // A flow input of a box arrives: held when one follows; the last
  // compiles the box, whose held inputs must be the last held, in order.
  bool Pin(const Edge& pin, bool& result, bool& write) {
    const Edge& box = edges[static_cast<std::size_t>(pin.box)];
    const int mark = Nodes() + pin.box;
    int& in = slotsIn[static_cast<std::size_t>(pin.box)];
    if (in != pin.slot) {
      // The box's inputs arrive in another order than its frame takes them.
      Refuse(TOLV_VESK_RUNG_TOO_COMPLEX, box.row, box.column);
      return false;
    }
    ++in;
    if (pin.slot < box.pins) {
      c.emitFlowByte(0x2F, -1, +1);
      if (!c.depthTest(pin.row, pin.column)) return false;
      held.push_back(mark);
      return true;
    }
    return Fire(box, result, write);
  }

  // The box's last input arrived: its held inputs taken back, the values
  // wired to it from other boxes taken, and the box compiled.
  bool Fire(const Edge& box, bool& result, bool& write) {
    const int mark = Nodes() + static_cast<int>(&box - edges.data());
    while (!held.empty() && held.back() == mark) held.pop_back();
    if (std::find(held.begin(), held.end(), mark) != held.end()) {
      Refuse(TOLV_VESK_RUNG_TOO_COMPLEX, box.row, box.column);
      return false;
    }
    auto* head = static_cast<ELadderFunctionHead*>(box.element);
    for (int k = 0; k < box.dataIns; ++k) {
      const int y = dataRows[static_cast<std::size_t>(box.dataFirst + k)];
      int from = 0;
      c.dataWireEnd(y, box.column - 1, -1, &from);
      auto* segment = static_cast<ELadderFunctionSegment*>(c.CellAt(y, box.column));
      if (!c.takeDataFlowFrom(y, from, segment, head, y, box.column)) {
        // The box that gives the value is compiled after this one.
        Refuse(TOLV_VESK_RUNG_TOO_COMPLEX, box.row, box.column);
        return false;
      }
      for (int col = from + 1; col < box.column; ++col) c.CellAt(y, col)->Touch(1);
    }
    if (!Box(box, false) || (box.takes && box.outs == 0 && PowerTakenBefore(box)) ||
        c.m_ladder.abortRung) {
      write = false;
      result = false;
      return false;
    }
    if (c.m_ladder.markProcessed) box.element->Processed(1);
    return Leave(box, result, write);
  }

  // A box or CALL with the network's value at its EN on top of the flow
  // stack: compiled whole, its ENO (when it leads on) left on top.
  bool Box(const Edge& e, bool entry = true) {
    EVesk_Compiler& k = c;
    int row = e.row, column = e.column, direction = logic_compiler::kDirRight;
    bool stop = false, fine = false;
    k.leadEnoByGraph(true, e.to >= 0);
    if (e.element->GetKind() == LADDER_CALL) {
      fine = k.processCALL(e.element, row, column, direction, stop);
      k.setCalledBlock(-1);
    } else {
      auto* head = static_cast<ELadderFunctionHead*>(e.element);
      HFlowData flow;
      head->GetDefinition()->GetENInfo(flow);
      fine = true;
      if (flow.enIsFlowInput && entry) {
        k.emitFlowByte(0x2F, -1, +1);
        k.emitFlowByte(0x3E, +1, 0);
        fine = k.depthTest(row, column);
      }
      if (fine && k.DataFlowOnPath()) {
        k.ProcessError(true, nullptr, TOLV_OPERAND_MUST_BE_FLOW, row, column - 1, -1,
                       VESK_BLOCK_LADDER, nullptr);
        fine = false;
      }
      fine = fine && k.boxDrawnWhole(head, row, column) &&
             k.processFunction(head, row, column, direction, stop);
    }
    k.leadEnoByGraph(false, false);
    return fine && !k.m_ladder.abortRung;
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
    const std::span<const int> next = Out(n);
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
    for (int i : Out(rail)) {
      const Edge& e = edges[static_cast<std::size_t>(i)];
      c.emitFlowByte(0x01, +1, 0);
      if (!c.depthTest(e.row, e.column)) return false;
      if (!Take(e, result, write)) return false;
    }
    if (!held.empty()) {
      // A join whose last input never came: it feeds itself.
      if (held.back() >= Nodes()) {
        const Edge& box = edges[static_cast<std::size_t>(held.back() - Nodes())];
        Refuse(TOLV_INVALID_CIRCULAR_EXPRESSION, box.row, box.column);
      } else {
        Refuse(TOLV_INVALID_CIRCULAR_EXPRESSION, placeRow[held.back()], placeColumn[held.back()]);
      }
      return false;
    }
    return true;
  }
};

void EVesk_Compiler::compileRungNetwork(int columns, bool& result, bool& aborted, bool& write) {
  const GMatrix* matrix = m_ladder.matrixWalker ? m_ladder.matrixWalker->GetMatrix() : nullptr;
  if (!matrix) return;
  RungNetwork network(*this);
  // The nodes of the rung's columns alone, and of the column after its
  // last cell (where a side leading right would meet nothing).
  int last = 0;
  for (const RungCell& cell : m_ladder.rungCells) last = std::max(last, cell.column);
  network.Build(std::min({columns, matrix->GetCols(), last + 2}));
  if (!network.Check() || !network.Run(result, write)) aborted = m_ladder.abortRung;
}
