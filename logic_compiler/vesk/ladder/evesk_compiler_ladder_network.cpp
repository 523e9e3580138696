// logic_compiler (library): EVesk_Compiler, a rung compiled from the graph
// its cells draw, or refused at the cell that has no place in it.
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
// held. When the order top row first would break that, the order of what
// waits for what is taken (a dry run tries each).
//
// Power that comes back round to a node it passed (an element bypassed by
// a wire) adds nothing to the node: it is not waited for, and is taken
// into the node's next copy or dropped (evesk_ladder_loops.h). What still
// waits on itself is a loop, refused at a cell of it.
//
// A box's data output leads its value through a net of wires (straight,
// bent or branching) to the box inputs that take it: the net is no part
// of the power's graph. A box is compiled when its EN, its flow inputs and
// the values of the boxes that give it some have all come (its EN and
// flow inputs held until then), whichever way the nets run; a data cell,
// a data output or a value's wire that meets the power's path is refused
// at its cell.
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
#include "vesk/boxes/evesk_rungwalk.h"
#include "vesk/evesk_compiler.h"
#include "vesk/ladder/evesk_ladder_loops.h"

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
    bool lastIsData = false;  // a box: its last wired input takes a value, not a flow
    // The power it brings to `to` comes back round: `to` had it already
    // (every path from the rail to `from` passes `to`).
    bool back = false;
    // A box whose ENO is drawn down into its own first lower row, which
    // leads on: the ENO is given (0x07) and dropped (0x24) after the frame.
    bool enoDown = false;
  };
  // A value's net: the wires that carry a box's data output to the inputs
  // that take it, no part of the power's graph.
  struct Net {
    int fromRow, fromColumn;  // the giving box's pin (its segment's cell)
    int takers = 0;           // the inputs that take the value, not yet compiled
    int wireFirst = 0, wires = 0;  // its wires in netWires (row, column pairs)
  };
  // What the classification found of each box, in the order of the
  // rung's heads: its flow inputs, flow outputs and value inputs.
  struct BoxPins {
    std::vector<int> ins, outs, data, dataNets;
    bool lastIsData = false;
  };
  // The cell sides joined to a box's flow pin: (row, column, side).
  struct PinSide {
    int row, column;
    int side;
  };
  // The tables' room, kept from one rung to the next on a thread (a block
  // holds thousands of rungs): the tables below are its own, emptied when
  // a rung's network is done.
  struct Room {
    std::vector<int> pool, outList, held, outNodes, dataRows, dataNets, netOf, netWires, slotsIn;
    std::vector<int> givers, given;
    std::vector<std::pair<int, int>> gives;
    std::vector<char> heldLast, ready;
    std::vector<logic_compiler::vesk::PowerArc> powerArcs;
    std::vector<logic_compiler::vesk::WaitArc> waitArcs;
    std::vector<int> waitEdge;
    std::vector<char> returning;
    std::vector<Edge> edges;
    std::vector<Net> nets;
    std::vector<PinSide> pinSides;
    std::vector<ELadderElementConnectable*> cells;
  };
  static Room& KeptRoom() {
    thread_local Room room;
    return room;
  }

  EVesk_Compiler& c;
  Room& room = KeptRoom();
  int first = 0, rows = 0, width = 0;
  int rail = 0;
  int nodes = 0;
  int reached = 0;  // the nodes the rail reaches, in todo
  // The tables by node, one allocation a rung: parent (the union of
  // joined ends), the inputs a node waits for and those arrived, whether
  // the rail reaches it, the cell it is reported at (its first wire, else
  // the element of the end), the cell ends it has, its wires and the joins
  // between them, a stack for the search, where its edges start, its
  // vertex in the graph of what waits for what, and the depth of the
  // flow stack's top copy of its value while its edges are taken (0: none).
  std::vector<int>& pool = room.pool;
  int *parent = nullptr, *inputs = nullptr, *arrived = nullptr, *powered = nullptr;
  int *placeRow = nullptr, *placeColumn = nullptr, *members = nullptr;
  int *wires = nullptr, *joins = nullptr, *todo = nullptr, *vertex = nullptr, *copyAt = nullptr;
  // A node's edges, top row first: outList from outStart[n] to
  // outStart[n + 1].
  int* outStart = nullptr;
  std::vector<Edge>& edges = room.edges;
  std::vector<int>& outList = room.outList;
  std::vector<int>& held = room.held;  // the node each held value belongs to, last held last
                          // (Nodes() + e for an input of the box of edge e)
  std::vector<int>& outNodes = room.outNodes;
  std::vector<int>& dataRows = room.dataRows;  // by box: the rows of its inputs wired from other boxes
  std::vector<int>& dataNets = room.dataNets;  // by box, beside dataRows: the net each takes its value from
  std::vector<Net>& nets = room.nets;
  std::vector<int>& netOf = room.netOf;     // by cell: the net of a wire, -1 for none
  std::vector<int>& netWires = room.netWires;
  bool netsMarked = false;  // netOf is filled (a rung without values' nets leaves it)
  int NetAt(int row, int column) const {
    if (!netsMarked || row < first || row >= first + rows || column < 1 || column >= width)
      return -1;
    return netOf[static_cast<std::size_t>((row - first) * width + column)];
  }
  bool DataWire(int row, int column) const { return netsMarked && NetAt(row, column) >= 0; }
  std::vector<BoxPins> boxPins;
  std::vector<int>& slotsIn = room.slotsIn;  // by box edge: the inputs arrived
  // By box, beside dataRows: the box edge that gives each value; by giving
  // box, the boxes it gives to ((giver, taker) pairs in order); by box
  // edge: the values given so far, whether the last flow input was held
  // (a value was still to come), and whether the box waits for its held
  // inputs to be the last held.
  std::vector<int>& givers = room.givers;
  std::vector<std::pair<int, int>>& gives = room.gives;
  std::vector<int>& given = room.given;
  std::vector<char>& heldLast = room.heldLast;
  std::vector<char>& ready = room.ready;
  // A loop of the rung: the cell it is refused at (row -1: none).
  int loopRow = -1, loopColumn = -1;
  // A dry run writes and reports nothing: it tells whether an order of
  // the graph takes every held value back in the order it was held.
  bool dry = false;
  std::vector<PinSide>& pinSides = room.pinSides;
  // The rung's cells by row and column (what CellAt gives), from its
  // first row and column 0.
  std::vector<ELadderElementConnectable*>& cells = room.cells;
  ELadderElementConnectable* At(int row, int column) const {
    if (row < first || row >= first + rows || column < 0 || column >= width) return nullptr;
    return cells[static_cast<std::size_t>((row - first) * width + column)];
  }

  explicit RungNetwork(EVesk_Compiler& compiler) : c(compiler) {}
  ~RungNetwork() {
    // (Tables the next rung fills whole are left as they are.)
    held.clear(), outNodes.clear(), dataRows.clear(), dataNets.clear(), netWires.clear();
    edges.clear(), nets.clear(), pinSides.clear(), givers.clear(), gives.clear();
  }
  RungNetwork(const RungNetwork&) = delete;
  RungNetwork& operator=(const RungNetwork&) = delete;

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
    ELadderElementConnectable* e = At(row, column);
    const int r = side == kSideBottom ? row + 1 : side == kSideTop ? row - 1 : row;
    const int col = side == kSideRight ? column + 1 : side == kSideLeft ? column - 1 : column;
    if (!e || r < first || r >= first + rows || col < 1 || col >= width) return nullptr;
    ELadderElementConnectable* n = At(r, col);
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

  void Setup(int width_) {
    first = c.m_ladder.rungRowsFirst;
    rows = c.m_ladder.rungRowsLast - first + 1;
    width = width_;
    cells.assign(static_cast<std::size_t>(rows * width), nullptr);
    for (const RungCell& cell : c.m_ladder.rungCells)
      if (cell.row >= first && cell.row < first + rows && cell.column >= 0 && cell.column < width)
        cells[static_cast<std::size_t>((cell.row - first) * width + cell.column)] =
            static_cast<ELadderElementConnectable*>(cell.element);
  }

  // A refusal of the drawing at a cell; false.
  bool Refused(long code, int row, int column) {
    Refuse(code, row, column);
    return false;
  }

  // A box's data output whose pin at (row, column) leads on to a wire: the
  // value's net, traced through its wires. It may lead to box inputs
  // alone; a wire leading nowhere, or into anything else, is refused.
  bool TraceNet(int row, int column) {
    auto* segment = static_cast<ELadderFunctionSegment*>(c.CellAt(row, column));
    const HOperandDetails* output = segment->GetOutputOperandDetails();
    ELadderFunctionHead* head = segment->GetParent();
    ELadderElementConnectable* next = c.ConnectableAt(row, column + 1);
    if (!output || !head || column + 1 >= width || !next || !IsWireKind(next->GetKind()) ||
        !segment->IsRightConnected() || !next->IsLeftConnected() || NetAt(row, column + 1) >= 0)
      return true;
    EDataType type;
    int length = 0;
    CPoint p{column + 1, row};
    const bool flow = c.isPowerFlow(output, type, length, head, p, c.Matrix(), false);
    c.setCalledBlock(-1);
    if (flow) return true;  // a power flow: an edge of the graph
    const int id = static_cast<int>(nets.size());
    Net net{row, column};
    net.wireFirst = static_cast<int>(netWires.size());
    if (!netsMarked) netOf.assign(static_cast<std::size_t>(rows * width), -1);
    netsMarked = true;
    auto mark = [&](int r, int col) {
      netOf[static_cast<std::size_t>((r - first) * width + col)] = id;
      netWires.push_back(r);
      netWires.push_back(col);
    };
    mark(row, column + 1);
    for (std::size_t k = static_cast<std::size_t>(net.wireFirst); k < netWires.size(); k += 2) {
      const int r = netWires[k], col = netWires[k + 1];
      ELadderElementConnectable* e = c.ConnectableAt(r, col);
      for (Side side : {kSideRight, kSideLeft, kSideBottom, kSideTop}) {
        const bool vertical = side == kSideBottom || side == kSideTop;
        const bool drawn = side == kSideRight   ? e->IsRightConnected()
                           : side == kSideLeft  ? e->IsLeftConnected()
                           : side == kSideBottom ? e->IsBottomConnected()
                                                 : e->IsTopConnected();
        if (!drawn) continue;
        const int nr = side == kSideBottom ? r + 1 : side == kSideTop ? r - 1 : r;
        const int nc = side == kSideRight ? col + 1 : side == kSideLeft ? col - 1 : col;
        if (side == kSideLeft && nr == row && nc == column) continue;  // the giver
        ELadderElementConnectable* n = nr >= first && nr < first + rows && nc >= 1 && nc < width
                                           ? c.ConnectableAt(nr, nc)
                                           : nullptr;
        const bool facing = n && (side == kSideRight   ? n->IsLeftConnected()
                                  : side == kSideLeft  ? n->IsRightConnected()
                                  : side == kSideBottom ? n->IsTopConnected()
                                                        : n->IsBottomConnected());
        // (A box's input takes the wire on its left whether its segment
        // draws the side or not.)
        if (side == kSideRight && n && n->GetKind() == LADDER_FUNCTION_SEGMENT &&
            static_cast<ELadderFunctionSegment*>(static_cast<ELadderElement*>(n))
                ->GetInputOperandDetails()) {
          ++net.takers;
          continue;
        }
        if (!facing)
          return Refused(vertical ? TOLV_DANGLING_VERTICAL : TOLV_DANGLING_HORIZONTAL, r, col);
        if (IsWireKind(n->GetKind())) {
          const int other = NetAt(nr, nc);
          if (other < 0) mark(nr, nc);
          // Two outputs' values on one wire.
          else if (other != id) return Refused(TOLV_MULTIPLE_OPERANDS, nr, nc);
          continue;
        }
        // The value led into a box's power-flow input, or onto a path of
        // the power: no power reaches what follows the data output.
        if (side == kSideRight && Boxlike(n->GetKind()))
          return Refused(TOLV_OPERAND_MUST_BE_FLOW, r, col);
        c.reportPowerTaken(row, column + 1);
        c.m_ladder.abortRung = true;
        return false;
      }
    }
    // A stub of the net (a wire with one side drawn) leads nowhere.
    for (std::size_t k = static_cast<std::size_t>(net.wireFirst); k < netWires.size(); k += 2) {
      const int r = netWires[k], col = netWires[k + 1];
      const ELadderElementConnectable* e = c.ConnectableAt(r, col);
      const int sides = (e->IsLeftConnected() ? 1 : 0) + (e->IsRightConnected() ? 1 : 0) +
                        (e->IsTopConnected() ? 1 : 0) + (e->IsBottomConnected() ? 1 : 0);
      if (sides < 2)
        return Refused(e->IsTopConnected() || e->IsBottomConnected() ? TOLV_DANGLING_VERTICAL
                                                                     : TOLV_DANGLING_HORIZONTAL,
                       r, col);
    }
    net.wires = (static_cast<int>(netWires.size()) - net.wireFirst) / 2;
    if (net.takers == 0) return Refused(TOLV_DANGLING_HORIZONTAL, row, column + 1);
    nets.push_back(net);
    return true;
  }

  // The pins of the box whose head stands at (row, column): each wired
  // input a flow input, a value's net or refused; each output leading on
  // a flow output, a value's net or refused.
  bool ClassifyBox(int row, int column, BoxPins& pins) {
    auto* head = static_cast<ELadderFunctionHead*>(c.CellAt(row, column));
    HInstructionDefinition* def = head->GetDefinition();
    if (!def) return true;  // refused at its head when it is compiled
    if (c.CalledBlockIndex() < 0 && c.coordinator() && c.coordinator()->pBlockIndexer &&
        !head->GetName().IsEmpty()) {
      int called = -1;
      if (c.coordinator()->pBlockIndexer->GetIndexOfSubroutineBlock(head->GetName(), called))
        c.setCalledBlock(called);
    }
    struct Reset {
      EVesk_Compiler& c;
      ~Reset() { c.setCalledBlock(-1); }
    } reset{c};
    // A row not drawn as the box's own (a box drawn short, refused at its
    // head when it is compiled) has no pins.
    auto drawn = [&](int r) {
      auto* segment = DYNAMIC_DOWNCAST(ELadderFunctionSegment, c.CellAt(r, column));
      return r > row && r <= row + head->GetHeight() && segment && segment->GetParent() == head;
    };
    int y = row + 1;
    for (int i = 0; i < def->GetInputOperandCount(); ++i, ++y) {
      const HOperandDetails* details = def->GetInputOperandDetails(i);
      if (details && details->IsVirtual()) {
        --y;
        continue;
      }
      if (details) {
        int t = static_cast<int>(details->GetDataType());
        if (t == DT_FROM_CALLED_BLOCK && c.MatrixWalker())
          t = c.calledParameterType(details->GetIdentifier());
        if (t == DT_NO_FLOW) continue;
      }
      ELadderElement* cell = c.CellAt(y, column - 1);
      // (The frame counts each such cell a flow or a value.)
      if (!drawn(y) || !cell || !isInputFlow(cell)) continue;
      const int kind = cell->GetKind();
      EDataType type;
      int length = 0;
      CPoint p{column - 1, y};
      const bool flow = details && c.isPowerFlow(details, type, length, head, p, c.Matrix(), true);
      auto* from = static_cast<ELadderElementConnectable*>(cell);
      // A cell that passes the pin by, joined to it by no side.
      if (IsFlowCell(kind) && !from->IsRightConnected())
        return Refused(flow ? TOLV_DANGLING_HORIZONTAL : TOLV_DATA_FLOW_WRONG_SIZE, y, column - 1);
      if (const int net = IsWireKind(kind) ? NetAt(y, column - 1) : -1; net >= 0) {
        // A value into a power-flow input.
        if (!details || flow) return Refused(TOLV_OPERAND_MUST_BE_FLOW, y, column - 1);
        pins.data.push_back(y);
        pins.dataNets.push_back(net);
        continue;
      }
      if (!IsFlowCell(kind)) return Refused(TOLV_DATA_FLOW_WRONG_SIZE, y, column - 1);
      if (IsCoilKind(kind)) {
        // A coil passes no power on to the pin.
        c.m_ladder.powerTakenRow = y;
        c.m_ladder.powerTakenColumn = column - 1;
        c.reportPowerTaken(y, column);
        c.m_ladder.abortRung = true;
        return false;
      }
      // A power flow into an input that takes a value.
      if (!flow) return Refused(TOLV_DATA_FLOW_WRONG_SIZE, y, column - 1);
      if (length != 1 && static_cast<int>(type) != DT_FLOW)
        return Refused(TOLV_MORE_THAN_1_BIT_FLOW, row, column);
      pins.ins.push_back(y);
    }
    pins.lastIsData = !pins.data.empty() && (pins.ins.empty() || pins.data.back() > pins.ins.back());
    const int firstOutput = row + 1 + (def->IsOutputOperandDownOne() ? 1 : 0);
    for (int k = 0; k < def->GetOutputOperandCount(); ++k) {
      const int r = firstOutput + k;
      ELadderElement* cell = c.CellAt(r, column + 1);
      if (!drawn(r) || !cell || !IsFlowCell(cell->GetKind())) continue;
      auto* to = static_cast<ELadderElementConnectable*>(cell);
      auto* pin = c.ConnectableAt(r, column);
      if (!pin->IsRightConnected() || !to->IsLeftConnected() || NetAt(r, column + 1) >= 0) continue;
      const HOperandDetails* output = def->GetOutputOperandDetails(k);
      if (!output) continue;
      EDataType type;
      int length = 0;
      CPoint p{column + 1, r};
      if (!c.isPowerFlow(output, type, length, head, p, c.Matrix(), false)) {
        // A data output straight into a box's power input or an element of
        // the power's path.
        if (Boxlike(cell->GetKind())) return Refused(TOLV_OPERAND_MUST_BE_FLOW, r, column);
        c.reportPowerTaken(r, column + 1);
        c.m_ladder.abortRung = true;
        return false;
      }
      if (length != 1 && static_cast<int>(type) != DT_FLOW)
        return Refused(TOLV_MORE_THAN_1_BIT_FLOW, row, column);
      pins.outs.push_back(r);
    }
    return true;
  }

  // Whether every cell of the rung has its place in the graph or beside
  // it; false when the drawing is refused (reported at its cell).
  bool Classify() {
    // The values' nets first: a box's inputs ask which wires carry one.
    for (const RungCell& cell : c.m_ladder.rungCells)
      if (cell.element->GetKind() == LADDER_FUNCTION_SEGMENT && cell.column >= 1 &&
          cell.column + 1 < width && !TraceNet(cell.row, cell.column))
        return false;
    for (const RungCell& cell : c.m_ladder.rungCells) {
      const int kind = cell.element->GetKind();
      if (cell.column < 1) return Refused(TOLV_DISCONNECTED_INSTRUCTION, cell.row, cell.column);
      // An element that stands alone in a rung, drawn below the rung's rail
      // cell: no power reaches it, and the rung's end reports it.
      if (logic_compiler::matrix_kinds::IsWholeRungElement(cell.element)) continue;
      if (kind == LADDER_FUNCTION_HEAD) {
        BoxPins pins;
        if (!ClassifyBox(cell.row, cell.column, pins)) return false;
        boxPins.push_back(std::move(pins));
      } else if (kind == LADDER_FUNCTION_SEGMENT) {
        // A pin row of a box taken above (its head is checked there).
        auto* segment = static_cast<ELadderFunctionSegment*>(cell.element);
        ELadderFunctionHead* head = segment->GetParent();
        if (!head || c.CellAt(cell.row - segment->GetPos(), cell.column) != head)
          return Refused(TOLV_DISCONNECTED_INSTRUCTION, cell.row, cell.column);
      } else if (IsDataKind(kind)) {
        // An operand of a box's pin stands beside a segment; one joined to
        // a cell of the power's path stands on it (one joined to nothing
        // is reported as no operand of anything at the rung's end).
        auto segmentAt = [&](int col) {
          const ELadderElement* e = c.CellAt(cell.row, col);
          return e && e->GetKind() == LADDER_FUNCTION_SEGMENT;
        };
        if (segmentAt(cell.column - 1) || segmentAt(cell.column + 1)) continue;
        auto* e = static_cast<ELadderElementConnectable*>(cell.element);
        auto flowAt = [&](int r, int col) {
          const ELadderElement* n = c.CellAt(r, col);
          return n && IsFlowCell(n->GetKind()) ? static_cast<const ELadderElementConnectable*>(n)
                                               : nullptr;
        };
        const ELadderElementConnectable* left = flowAt(cell.row, cell.column - 1);
        const ELadderElementConnectable* right = flowAt(cell.row, cell.column + 1);
        const ELadderElementConnectable* above = flowAt(cell.row - 1, cell.column);
        const ELadderElementConnectable* below = flowAt(cell.row + 1, cell.column);
        if ((left && left->IsRightConnected()) || (right && right->IsLeftConnected() && e->IsRightConnected()) ||
            (above && above->IsBottomConnected()) || (below && below->IsTopConnected()))
          return Refused(TOLV_VESK_OPERAND_ON_PATH, cell.row, cell.column);
      } else if (!IsFlowCell(kind)) {
        return Refused(TOLV_INST_NOT_SUPPORTED, cell.row, cell.column);
      }
    }
    return true;
  }

  void Build() {
    rail = rows * width * 2;
    nodes = rail + 1;
    const std::size_t size = static_cast<std::size_t>(nodes);
    pool.assign(13 * size + 1, 0);
    int* at = pool.data();
    // (outStart last: it holds one more.)
    for (int** table : {&parent, &inputs, &arrived, &powered, &placeRow, &placeColumn, &members,
                        &wires, &joins, &todo, &vertex, &copyAt, &outStart}) {
      *table = at;
      at += size;
    }
    std::iota(parent, parent + size, 0);
    std::fill(placeRow, placeRow + size, -1);
    std::fill(placeColumn, placeColumn + size, -1);
    edges.reserve(c.m_ladder.rungCells.size());
    // (The wires that carry a value from box to box are no part of the
    // power's graph.)
    std::size_t boxAt = 0;
    for (const RungCell& cell : c.m_ladder.rungCells) {
      const int r = cell.row, col = cell.column;
      if (col < 1) continue;  // (a rung's cells stand inside its rows and width)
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
        static const BoxPins kNone;
        const BoxPins& pins =
            kind == LADDER_FUNCTION_HEAD && boxAt < boxPins.size() ? boxPins[boxAt++] : kNone;
        const std::vector<int>&ins = pins.ins, &outs = pins.outs, &data = pins.data;
        const int box = static_cast<int>(edges.size());
        Edge head{Edge::kBox, e, r, col, End(r, col, 0), eno ? End(r, col, 1) : -1, !eno};
        head.pins = static_cast<int>(ins.size());
        head.outFirst = static_cast<int>(outNodes.size());
        head.outs = static_cast<int>(outs.size());
        head.dataFirst = static_cast<int>(dataRows.size());
        head.dataIns = static_cast<int>(data.size());
        head.lastIsData = pins.lastIsData;
        dataRows.insert(dataRows.end(), data.begin(), data.end());
        dataNets.insert(dataNets.end(), pins.dataNets.begin(), pins.dataNets.end());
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
    given.assign(edges.size(), 0);
    heldLast.assign(edges.size(), 0);
    ready.assign(edges.size(), 0);
    FindGivers();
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
      if (cell.column >= 1 && IsFlowCell(cell.element->GetKind()) &&
          !DataWire(cell.row, cell.column))
        for (int end : {0, 1}) ++members[Find(End(cell.row, cell.column, end))];
    for (Edge& e : edges)
      if (e.kind == Edge::kBox && e.to >= 0 && Out(e.to).empty() && members[e.to] == 1) e.to = -1;
    // A box whose head has no side connected but its EN's and its bottom,
    // drawn down into its first lower row, which leads on (two of that
    // row's sides but its left connected): its ENO joins that row, given
    // and dropped there.
    for (Edge& e : edges) {
      if (e.kind != Edge::kBox || e.to >= 0 || e.takes ||
          e.element->GetKind() != LADDER_FUNCTION_HEAD)
        continue;
      auto* head = static_cast<ELadderFunctionHead*>(e.element);
      auto* row = DYNAMIC_DOWNCAST(ELadderFunctionSegment, c.CellAt(e.row + 1, e.column));
      int sides = 0;
      e.enoDown = row && row->GetParent() == head &&
                  c.countConnections(head, logic_compiler::kDirRight, sides) == 1 &&
                  sides == logic_compiler::kDirDown &&
                  c.countConnections(row, logic_compiler::kDirRight, sides) == 2;
    }
    for (const RungCell& cell : c.m_ladder.rungCells) {
      if (cell.column < 1 || !IsFlowCell(cell.element->GetKind()) ||
          DataWire(cell.row, cell.column))
        continue;
      const bool wire = IsWireKind(cell.element->GetKind());
      const int n = Find(End(cell.row, cell.column, wire ? 0 : 1));
      if (placeRow[n] < 0 || (wire && !IsWireKind(At(placeRow[n], placeColumn[n])->GetKind()))) {
        placeRow[n] = cell.row;
        placeColumn[n] = cell.column;
      }
    }
    // The nodes the rail reaches, whatever the contacts' state (todo keeps
    // them, each once).
    reached = 0;
    todo[reached++] = rail;
    powered[rail] = 1;
    for (int next = 0; next < reached; ++next) {
      for (int i : Out(todo[next])) {
        const Edge& e = edges[static_cast<std::size_t>(i)];
        if (e.to >= 0 && !powered[e.to]) {
          powered[e.to] = 1;
          todo[reached++] = e.to;
        }
        for (int k = 0; k < e.outs; ++k)
          if (const int n = outNodes[static_cast<std::size_t>(e.outFirst + k)]; !powered[n]) {
            powered[n] = 1;
            todo[reached++] = n;
          }
      }
    }
    MarkLoops();
    // A node waits for the power of each element that leads to it, but
    // for power that comes back round to it.
    for (const Edge& e : edges) {
      if (!powered[e.from]) continue;
      if (e.to >= 0 && !e.back) ++inputs[e.to];
      for (int k = 0; k < e.outs; ++k) ++inputs[outNodes[static_cast<std::size_t>(e.outFirst + k)]];
    }
  }

  // The box edge of each value a box takes from another box (givers,
  // beside dataRows), and the boxes each giver gives to (gives).
  void FindGivers() {
    if (nets.empty()) return;
    std::vector<std::pair<const ELadderElement*, int>> heads;
    for (std::size_t i = 0; i < edges.size(); ++i)
      if (edges[i].kind == Edge::kBox) heads.push_back({edges[i].element, static_cast<int>(i)});
    std::sort(heads.begin(), heads.end());
    givers.assign(dataRows.size(), -1);
    for (std::size_t i = 0; i < edges.size(); ++i) {
      const Edge& e = edges[i];
      if (e.kind != Edge::kBox) continue;
      for (int k = 0; k < e.dataIns; ++k) {
        const std::size_t at = static_cast<std::size_t>(e.dataFirst + k);
        const Net& net = nets[static_cast<std::size_t>(dataNets[at])];
        auto* segment = static_cast<ELadderFunctionSegment*>(c.CellAt(net.fromRow, net.fromColumn));
        const ELadderElement* head = segment->GetParent();
        const auto found = std::lower_bound(heads.begin(), heads.end(),
                                            std::pair<const ELadderElement*, int>{head, -1});
        if (found == heads.end() || found->first != head) continue;
        givers[at] = found->second;
        gives.push_back({found->second, static_cast<int>(i)});
      }
    }
    std::sort(gives.begin(), gives.end());
  }

  // The graph of what waits for what (a node for the power of the
  // elements before it, a box for its EN, its flow inputs and the boxes
  // that give it values), with the power that comes back round marked on
  // its edges (back) and a loop of what is left noted at one of its cells.
  void MarkLoops() {
    std::vector<logic_compiler::vesk::PowerArc>& power = room.powerArcs;
    std::vector<logic_compiler::vesk::WaitArc>& waits = room.waitArcs;
    std::vector<int>& waitEdge = room.waitEdge;  // by wait arc: the edge whose cell it is
    power.clear(), waits.clear(), waitEdge.clear();
    for (int k = 0; k < reached; ++k) vertex[todo[k]] = k;
    auto box = [&](std::size_t i) { return reached + static_cast<int>(i); };
    auto wait = [&](int from, int to, std::size_t edge, int backFrom = -1, int backTo = -1) {
      waits.push_back(logic_compiler::vesk::WaitArc{from, to, backFrom, backTo});
      waitEdge.push_back(static_cast<int>(edge));
    };
    for (std::size_t i = 0; i < edges.size(); ++i) {
      const Edge& e = edges[i];
      if (!powered[e.from]) continue;
      const int from = vertex[e.from];
      switch (e.kind) {
        case Edge::kContact:
          power.push_back({from, vertex[e.to]});
          wait(from, vertex[e.to], i, from, vertex[e.to]);
          break;
        case Edge::kBox:
          // (Its ENO has power only when its EN has: it returns when the
          // ENO's node dominates the EN's.)
          wait(from, box(i), i);
          if (e.to >= 0) {
            power.push_back({from, vertex[e.to]});
            wait(box(i), vertex[e.to], i, from, vertex[e.to]);
          }
          for (int k = 0; k < e.outs; ++k) {
            // A flow output's power is the box's own: as if from the rail.
            const int out = vertex[outNodes[static_cast<std::size_t>(e.outFirst + k)]];
            power.push_back({vertex[rail], out});
            wait(box(i), out, i);
          }
          for (int k = 0; k < e.dataIns; ++k)
            if (const int g = givers[static_cast<std::size_t>(e.dataFirst + k)];
                g >= 0 && powered[edges[static_cast<std::size_t>(g)].from])
              wait(box(static_cast<std::size_t>(g)), box(i), i);
          break;
        case Edge::kPin:
          wait(from, box(static_cast<std::size_t>(e.box)), i);
          break;
        case Edge::kTaker:
          break;
      }
    }
    const logic_compiler::vesk::RungLoops loops = logic_compiler::vesk::FindRungLoops(
        reached + static_cast<int>(edges.size()), vertex[rail], power, waits);
    room.returning = loops.returning;
    bool selfLoops = false;
    for (std::size_t k = 0; k < waits.size(); ++k) {
      if (!loops.returning[k]) continue;
      Edge& e = edges[static_cast<std::size_t>(waitEdge[k])];
      e.back = true;
      selfLoops |= e.kind == Edge::kContact && e.from == e.to;
      selfLoops |= e.kind == Edge::kBox && e.from == e.to;
    }
    // Reported at the cell of the loop's first element (top row first).
    for (int k : loops.cycle) {
      const Edge& e = edges[static_cast<std::size_t>(waitEdge[static_cast<std::size_t>(k)])];
      if (loopRow < 0 || e.row < loopRow || (e.row == loopRow && e.column < loopColumn)) {
        loopRow = e.row;
        loopColumn = e.column;
      }
    }
    // A node's elements that lead back to it straight are taken first,
    // while a copy of its value waits below for the others.
    if (selfLoops)
      for (int k = 0; k < reached; ++k) {
        const int n = todo[k];
        std::stable_partition(outList.begin() + outStart[n], outList.begin() + outStart[n + 1],
                              [&](int i) {
                                const Edge& e = edges[static_cast<std::size_t>(i)];
                                return e.back && e.from == e.to;
                              });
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
      if (DataWire(r, col)) continue;
      auto* e = static_cast<ELadderElementConnectable*>(cell.element);
      const bool rail = col == 1 && RailFed(e);
      long code = 0;
      const bool pinRight = AtPin(r, col, kSideRight), pinLeft = AtPin(r, col, kSideLeft);
      const bool right = Joined(r, col, kSideRight), left = Joined(r, col, kSideLeft);
      const bool bottom = Joined(r, col, kSideBottom), top = Joined(r, col, kSideTop);
      if ((e->IsRightConnected() && !right && !pinRight) ||
          (e->IsLeftConnected() && !rail && !left && !pinLeft))
        code = TOLV_DANGLING_HORIZONTAL;
      else if ((e->IsBottomConnected() && !bottom) || (e->IsTopConnected() && !top))
        code = TOLV_DANGLING_VERTICAL;
      else if ((rail || pinLeft ? 1 : 0) + (right || pinRight ? 1 : 0) + (left ? 1 : 0) +
                   (bottom ? 1 : 0) + (top ? 1 : 0) <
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
      const ELadderElementConnectable* left = At(box.row, box.column - 1);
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
    // A value given by a box that no power reaches.
    for (const Edge& box : edges)
      for (int k = 0; box.kind == Edge::kBox && powered[box.from] && k < box.dataIns; ++k)
        if (const int g = givers[static_cast<std::size_t>(box.dataFirst + k)];
            g >= 0 && !powered[edges[static_cast<std::size_t>(g)].from]) {
          Refuse(TOLV_DISCONNECTED_INSTRUCTION, edges[static_cast<std::size_t>(g)].row,
                 edges[static_cast<std::size_t>(g)].column);
          fine = false;
        }
    if (!fine) return false;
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
    // A node the power reaches that leads it nowhere (round a loop of
    // wires, or into no element), reported in the order of the nodes (the
    // rung's cells top row first).
    // (Power led round contacts that bring it back, and on to nothing,
    // is reported once, at the first node of the ring.)
    const int round = CirclingNode();
    // (todo keeps the nodes the rail reaches, in the order found: the
    // vertices of what waits for what.)
    std::vector<int> nowhere;
    for (int k = 0; k < reached; ++k)
      if (const int n = todo[k]; (Out(n).empty() || n == round) && n != rail && placeRow[n] >= 0)
        nowhere.push_back(n);
    std::sort(nowhere.begin(), nowhere.end());
    for (const int n : nowhere) {
      const int r = placeRow[n], col = placeColumn[n];
      const bool wire = IsWireKind(At(r, col)->GetKind());
      Refuse(n == round               ? TOLV_INVALID_CIRCULAR_EXPRESSION
             : !wire                  ? TOLV_UNEXPECTED_END_OF_RUNG
             : joins[n] >= wires[n]   ? TOLV_INVALID_CIRCULAR_EXPRESSION
                                      : TOLV_DANGLING_HORIZONTAL,
             r, col);
      fine = false;
    }
    // What waits on itself: power led round a ring fed from more than one
    // side, or a value fed back to the box that gives it.
    if (fine && loopRow >= 0) {
      Refuse(TOLV_INVALID_CIRCULAR_EXPRESSION, loopRow, loopColumn);
      fine = false;
    }
    return fine;
  }

  // The first powered node (by its cell) whose power, led on through
  // contacts, reaches neither an element that takes it nor a node with
  // nothing after it: contacts that bring it back round; -1 when none.
  // Only a rung with power that comes back round has one.
  int CirclingNode() {
    if (std::none_of(edges.begin(), edges.end(), [](const Edge& e) { return e.back; })) return -1;
    // The contacts into each node (by vertex), and the nodes whose power
    // goes somewhere, spread back over them.
    std::vector<int> start(static_cast<std::size_t>(reached) + 1, 0), into;
    for (const Edge& e : edges)
      if (e.kind == Edge::kContact && powered[e.from]) ++start[static_cast<std::size_t>(vertex[e.to]) + 1];
    for (int v = 0; v < reached; ++v) start[static_cast<std::size_t>(v) + 1] += start[static_cast<std::size_t>(v)];
    into.resize(static_cast<std::size_t>(start.back()));
    std::vector<int> at(start.begin(), start.end() - 1);
    for (const Edge& e : edges)
      if (e.kind == Edge::kContact && powered[e.from])
        into[static_cast<std::size_t>(at[static_cast<std::size_t>(vertex[e.to])]++)] = vertex[e.from];
    std::vector<char> goes(static_cast<std::size_t>(reached), 0);
    std::vector<int> queue;
    for (int k = 0; k < reached; ++k) {
      bool takes = Out(todo[k]).empty();
      for (int i : Out(todo[k])) takes |= edges[static_cast<std::size_t>(i)].kind != Edge::kContact;
      if (takes) goes[static_cast<std::size_t>(k)] = 1, queue.push_back(k);
    }
    while (!queue.empty()) {
      const std::size_t v = static_cast<std::size_t>(queue.back());
      queue.pop_back();
      for (int j = start[v]; j < start[v + 1]; ++j)
        if (const int u = into[static_cast<std::size_t>(j)]; !goes[static_cast<std::size_t>(u)])
          goes[static_cast<std::size_t>(u)] = 1, queue.push_back(u);
    }
    int first = -1;
    auto before = [&](int a, int b) {
      return placeRow[a] != placeRow[b] ? placeRow[a] < placeRow[b] : placeColumn[a] < placeColumn[b];
    };
    for (int k = 0; k < reached; ++k)
      if (const int n = todo[k]; !goes[static_cast<std::size_t>(k)] && n != rail &&
                                 placeRow[n] >= 0 && (first < 0 || before(n, first)))
        first = n;
    return first;
  }

  // One edge taken with its power on top of the flow stack.
  bool Take(const Edge& e, bool& result, bool& write) {
    EVesk_Compiler& k = c;
    if (!dry) {
      e.element->Touch(1);
      k.m_ladder.markProcessed = true;
      k.checkRungTerminal(e.element, e.row, e.column);
    }
    if (e.kind == Edge::kPin) return Pin(e, result, write);
    if (e.kind == Edge::kBox && (e.pins > 0 || e.dataIns > 0))
      return Enter(e) && Try(e, result, write);
    if (dry) return (e.kind != Edge::kBox || Gave(e, result, write)) && Leave(e, result, write);
    bool fine = true;
    const int kind = e.element->GetKind();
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
    if (e.kind == Edge::kBox && !Gave(e, result, write)) return false;
    return Leave(e, result, write);
  }

  // The power leaving an element compiled with it on top of the flow
  // stack: its ENO (or right end) on top, a box's flow outputs below it
  // from the first down.
  bool Leave(const Edge& e, bool& result, bool& write) {
    EVesk_Compiler& k = c;
    if (dry) {
      if (e.to >= 0 && !e.back && !Arrive(e.to, e, result, write)) return false;
      for (int i = 0; i < e.outs; ++i)
        if (!Arrive(outNodes[static_cast<std::size_t>(e.outFirst + i)], e, result, write)) return false;
      return true;
    }
    if (e.to < 0 && e.outs == 0) {
      if (k.m_ladder.flowDepth == 0 || k.m_ladder.flowDepth >= 0x8000) {
        k.m_ladder.powerTakenRow = e.row;
        k.m_ladder.powerTakenColumn = e.column;
      }
      return !k.m_ladder.abortRung;
    }
    if (k.m_ladder.abortRung) return false;
    if (e.to >= 0 && !(e.back ? Return(e.to, e) : Arrive(e.to, e, result, write))) return false;
    for (int i = 0; i < e.outs; ++i)
      if (!Arrive(outNodes[static_cast<std::size_t>(e.outFirst + i)], e, result, write)) return false;
    return true;
  }

  // Power that comes back round to node n adds nothing to it: it is taken
  // into the copy of n's value just below it when there is one (0x2F
  // 0x31, n's value again), else dropped (0x24).
  bool Return(int n, const Edge& e) {
    if (copyAt[n] > 0 && c.m_ladder.flowDepth == copyAt[n] + 1) {
      Emit(0x2F, -1, +1);
      if (!Depth(e.row, e.column)) return false;
      Emit(0x31, 0, -1);
      return true;
    }
    Emit(0x24, -1, 0);
    return true;
  }

  // The EN of a box with flow inputs below its head or values from other
  // boxes: held (after the EN's own flow restore, when the box takes one)
  // until the last input arrives.
  bool Enter(const Edge& e) {
    const int mark = Nodes() + static_cast<int>(&e - edges.data());
    HFlowData flow;
    static_cast<ELadderFunctionHead*>(e.element)->GetDefinition()->GetENInfo(flow);
    if (flow.enIsFlowInput) {
      Emit(0x2F, -1, +1);
      Emit(0x3E, +1, 0);
      if (!Depth(e.row, e.column)) return false;
      held.push_back(mark);
    }
    Emit(0x2F, -1, +1);
    if (!Depth(e.row, e.column)) return false;
    held.push_back(mark);
    slotsIn[static_cast<std::size_t>(mark - Nodes())] = 1;
    return true;
  }

  // A flow input of a box arrives. The last one, on the box's last row,
  // stays on the flow stack when the box is compiled at once; every other
  // is held for the frame, whose held inputs must be the last held.
  bool Pin(const Edge& pin, bool& result, bool& write) {
    const std::size_t b = static_cast<std::size_t>(pin.box);
    const Edge& box = edges[b];
    const int mark = Nodes() + pin.box;
    int& in = slotsIn[b];
    if (in != pin.slot) {
      // The box's inputs arrive in another order than its frame takes them.
      Cross(box.row, box.column);
      return false;
    }
    ++in;
    const bool last = pin.slot == box.pins && !box.lastIsData;
    if (last && Ready(b)) return Fire(box, result, write);
    Emit(0x2F, -1, +1);
    if (!Depth(pin.row, pin.column)) return false;
    held.push_back(mark);
    if (last) heldLast[b] = 1;
    return Try(box, result, write);
  }

  // Whether every input of box b has come: its EN, its flow inputs and
  // the values of the boxes that give it some.
  bool Ready(std::size_t b) const {
    const Edge& box = edges[b];
    return slotsIn[b] == box.pins + 1 && given[b] == box.dataIns;
  }

  // Whether the values box b holds are the last held.
  bool HeldOnTop(std::size_t b) const {
    const int mark = Nodes() + static_cast<int>(b);
    const auto own = std::count(held.begin(), held.end(), mark);
    auto top = held.rbegin();
    while (top != held.rend() && *top == mark) ++top;
    return top - held.rbegin() == own;
  }

  // A box whose inputs have all come is compiled, when its held inputs
  // are the last held; else it waits until they are (Unblock).
  bool Try(const Edge& box, bool& result, bool& write) {
    const std::size_t b = static_cast<std::size_t>(&box - edges.data());
    if (!Ready(b)) return true;
    if (HeldOnTop(b)) return Fire(box, result, write);
    ready[b] = 1;
    return true;
  }

  // The boxes that wait for their held inputs, compiled while theirs are
  // the last held.
  bool Unblock(bool& result, bool& write) {
    while (!held.empty() && held.back() >= Nodes()) {
      const std::size_t b = static_cast<std::size_t>(held.back() - Nodes());
      if (!ready[b] || !HeldOnTop(b)) break;
      ready[b] = 0;
      if (!Fire(edges[b], result, write)) return false;
    }
    return true;
  }

  // Box g is compiled: each box it gives a value to has that value.
  bool Gave(const Edge& g, bool& result, bool& write) {
    const int i = static_cast<int>(&g - edges.data());
    auto at = std::lower_bound(gives.begin(), gives.end(), std::pair<int, int>{i, -1});
    for (; at != gives.end() && at->first == i; ++at) {
      const std::size_t taker = static_cast<std::size_t>(at->second);
      ++given[taker];
      if (!Try(edges[taker], result, write)) return false;
    }
    return true;
  }

  // Every input of the box has come: its held inputs taken back, the
  // values wired to it from other boxes taken, and the box compiled.
  bool Fire(const Edge& box, bool& result, bool& write) {
    const std::size_t b = static_cast<std::size_t>(&box - edges.data());
    const int mark = Nodes() + static_cast<int>(b);
    while (!held.empty() && held.back() == mark) held.pop_back();
    if (std::find(held.begin(), held.end(), mark) != held.end()) {
      Cross(box.row, box.column);
      return false;
    }
    // The last flow input, held while a value was still to come, goes
    // back below the others the frame takes.
    if (heldLast[b]) {
      Emit(0x30, +1, -1);
      if (!Depth(box.row, box.column)) return false;
    }
    if (dry) return Gave(box, result, write) && Unblock(result, write) && Leave(box, result, write);
    auto* head = static_cast<ELadderFunctionHead*>(box.element);
    for (int k = 0; k < box.dataIns; ++k) {
      const int y = dataRows[static_cast<std::size_t>(box.dataFirst + k)];
      Net& net = nets[static_cast<std::size_t>(dataNets[static_cast<std::size_t>(box.dataFirst + k)])];
      auto* segment = static_cast<ELadderFunctionSegment*>(c.CellAt(y, box.column));
      // The value stays given while another input is to take it.
      if (!c.takeDataFlowFrom(net.fromRow, net.fromColumn, segment, head, y, box.column,
                              --net.takers > 0)) {
        // (Every giver is compiled before the boxes it gives to.)
        Cross(box.row, box.column);
        return false;
      }
      for (int w = 0; w < net.wires; ++w)
        c.CellAt(netWires[static_cast<std::size_t>(net.wireFirst + 2 * w)],
                 netWires[static_cast<std::size_t>(net.wireFirst + 2 * w + 1)])
            ->Touch(1);
    }
    if (!Box(box, false) || (box.takes && box.outs == 0 && PowerTakenBefore(box)) ||
        c.m_ladder.abortRung) {
      write = false;
      result = false;
      return false;
    }
    if (c.m_ladder.markProcessed) box.element->Processed(1);
    return Gave(box, result, write) && Unblock(result, write) && Leave(box, result, write);
  }

  // A box or CALL with the network's value at its EN on top of the flow
  // stack: compiled whole, its ENO (when it leads on) left on top.
  bool Box(const Edge& e, bool entry = true) {
    EVesk_Compiler& k = c;
    int row = e.row, column = e.column, direction = logic_compiler::kDirRight;
    bool stop = false, fine = false;
    k.leadEnoByGraph(true, e.to >= 0, e.enoDown);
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
        fine = k.checkStacks(row, column);
      }
      fine = fine && k.boxDrawnWhole(head, row, column) &&
             k.processFunction(head, row, column, direction, stop);
    }
    k.leadEnoByGraph(false, false);
    return fine && !k.m_ladder.abortRung;
  }

  // An element's power arrives at node n.
  bool Arrive(int n, const Edge& e, bool& result, bool& write) {
    if (++arrived[n] < inputs[n]) {
      Emit(0x2F, -1, +1);
      if (!Depth(e.row, e.column)) return false;
      held.push_back(n);
      return true;
    }
    for (int i = 1; i < inputs[n]; ++i) {
      if (held.empty() || held.back() != n) {
        // Another join's values were held after this one's: the two cross.
        Cross(placeRow[n], placeColumn[n]);
        return false;
      }
      held.pop_back();
      Emit(0x31, 0, -1);
    }
    return (inputs[n] < 2 || Unblock(result, write)) && Feed(n, result, write);
  }

  // Node n's value on top of the flow stack goes to each element it feeds
  // (a copy, 0x2C, for each past the first); while an element takes its
  // copy, copyAt[n] tells where the next copy waits below it.
  bool Feed(int n, bool& result, bool& write) {
    const std::span<const int> next = Out(n);
    for (std::size_t i = 1; i < next.size(); ++i) {
      Emit(0x2C, +1, 0);
      if (!Depth(placeRow[n], placeColumn[n])) return false;
    }
    const int top = c.m_ladder.flowDepth;
    for (std::size_t i = 0; i < next.size(); ++i) {
      copyAt[n] = i + 1 < next.size() ? top - 1 - static_cast<int>(i) : 0;
      if (!Take(edges[static_cast<std::size_t>(next[i])], result, write)) return false;
    }
    copyAt[n] = 0;
    return true;
  }

  // The rung's code, in the order its cells stand (the rail's paths and
  // each node's elements top row first). Held values must be taken back in
  // the order they were held: when that order would have a join or a box
  // take a value that another one's values cover, the order of what waits
  // for what is tried (each path led first to what can be closed first);
  // each order is tried in a dry run, which writes and reports nothing.
  bool Run(bool& result, bool& write) {
    // (A rung that holds nothing, no join and no box waiting for more than
    // its EN, needs no trial.)
    bool holds = false;
    for (int k = 0; k < reached && !holds; ++k) holds = inputs[todo[k]] > 1;
    for (const Edge& e : edges) holds |= e.kind == Edge::kBox && (e.pins > 0 || e.dataIns > 0);
    if (holds && !RunOnce(true, result, write)) {
      OrderByWaits();
      RunOnce(true, result, write);
    }
    return RunOnce(false, result, write);
  }

  // Each node's elements (the rail's paths too) sorted by the first vertex
  // their power leads to that waits for more than one arrival (a join, a
  // box with flow inputs or values), by that vertex's place in an order of
  // what waits for what (top row first among those whose waits are met):
  // what can be closed first is led to first. Power that comes back round
  // goes first, paths that reach no such vertex last; the rest keeps its
  // order.
  void OrderByWaits() {
    // A vertex's place: a node's cell, a box's head.
    std::vector<std::pair<int, int>> places(static_cast<std::size_t>(reached) + edges.size());
    for (int v = 0; v < reached; ++v) places[static_cast<std::size_t>(v)] = {placeRow[todo[v]], placeColumn[todo[v]]};
    for (std::size_t i = 0; i < edges.size(); ++i)
      places[static_cast<std::size_t>(reached) + i] = {edges[i].row, edges[i].column};
    const std::vector<int> key = logic_compiler::vesk::WaitKeys(room.waitArcs, room.returning, places);
    auto keyOf = [&](int i) {
      const Edge& e = edges[static_cast<std::size_t>(i)];
      if (e.back && e.kind == Edge::kContact) return -1;
      switch (e.kind) {
        case Edge::kContact: return key[static_cast<std::size_t>(vertex[e.to])];
        case Edge::kBox: return key[static_cast<std::size_t>(reached + i)];
        case Edge::kPin: return key[static_cast<std::size_t>(reached + e.box)];
        case Edge::kTaker: break;
      }
      return logic_compiler::vesk::kNoWait;
    };
    for (int k = 0; k < reached; ++k) {
      const int n = todo[k];
      std::stable_sort(outList.begin() + outStart[n], outList.begin() + outStart[n + 1],
                       [&](int a, int b) { return keyOf(a) < keyOf(b); });
    }
  }

  // Stack bytes while the run is not dry; a depth test (error 8142).
  void Emit(BYTE code, int flowDelta, int heldDelta) {
    if (!dry) c.emitFlowByte(code, flowDelta, heldDelta);
  }
  bool Depth(int row, int column) { return dry || c.checkStacks(row, column); }
  // Values the stack would have to cross: refused at (row, column) (13078)
  // unless the run is dry.
  void Cross(int row, int column) {
    if (!dry) Refuse(TOLV_VESK_RUNG_TOO_COMPLEX, row, column);
  }

  // One run over the graph: dry, or writing the code.
  bool RunOnce(bool dryRun, bool& result, bool& write) {
    dry = dryRun;
    std::fill(arrived, arrived + nodes, 0);
    std::fill(copyAt, copyAt + nodes, 0);
    held.clear();
    std::fill(slotsIn.begin(), slotsIn.end(), 0);
    std::fill(given.begin(), given.end(), 0);
    std::fill(heldLast.begin(), heldLast.end(), 0);
    std::fill(ready.begin(), ready.end(), 0);
    if (!dry)
      for (const RungCell& cell : c.m_ladder.rungCells)
        if (IsWireKind(cell.element->GetKind()) &&
            powered[static_cast<std::size_t>(Find(End(cell.row, cell.column, 0)))])
          cell.element->Touch(1);
    for (int i : Out(rail)) {
      const Edge& e = edges[static_cast<std::size_t>(i)];
      Emit(0x01, +1, 0);
      if (!Depth(e.row, e.column)) return false;
      if (!Take(e, result, write)) return false;
    }
    if (!held.empty()) {
      // Held values that no arrival took back: two joins or boxes whose
      // values the stack would have to cross.
      if (held.back() >= Nodes()) {
        const Edge& box = edges[static_cast<std::size_t>(held.back() - Nodes())];
        Cross(box.row, box.column);
      } else {
        Cross(placeRow[held.back()], placeColumn[held.back()]);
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
  network.Setup(std::min({columns, matrix->GetCols(), last + 2}));
  if (!network.Classify()) {
    aborted = true;
    return;
  }
  network.Build();
  if (!network.Check() || !network.Run(result, write)) aborted = m_ladder.abortRung;
}
