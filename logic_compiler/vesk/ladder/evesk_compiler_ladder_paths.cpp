// logic_compiler (library): EVesk_Compiler, power-flow paths of ladder
// rungs: junctions handed over by the rung walk, the pending-path, branch
// and short-circuit stacks, forks (0x2C), arrivals at joins (0x2F), closed
// joins (0x31), and the elements no path reached.
#include <memory>

#include "base/ebin_ids.h"
#include "data/gmatrix.h"
#include "data/ladder.h"
#include "matrix/ebin_compilematrixwalker.h"
#include "vesk/evesk_compiler.h"

// Trace directions and side masks of the matrix walker.
using logic_compiler::kDirNone;
using logic_compiler::kDirRight;
using logic_compiler::kDirUp;
using logic_compiler::kDirDown;
using logic_compiler::kDirLeft;

using logic_compiler::ebin_ids::IsCoilKind;
using logic_compiler::ebin_ids::IsContactKind;
using logic_compiler::ebin_ids::IsDataKind;
using logic_compiler::ebin_ids::IsWireKind;
using logic_compiler::kBranchBranch;
using logic_compiler::kBranchNone;
using logic_compiler::kBranchShort;

namespace {

bool At(const BranchPoint& b, int row, int column) { return b.row == row && b.column == column; }

}  // namespace

bool EVesk_Compiler::processShunt(ELadderElement* element, int& row, int& column, int& direction) {
  bool handled = false;
  if (!m_ladder.branchStack.empty() && At(m_ladder.branchStack.back(), row, column)) {
    if (processBranchEnd(element, row, column, direction, handled) && !handled)
      moveOneCell(row, column, direction);
    return true;
  }
  int closeRow = -1, closeColumn = -1, sides = kDirNone;
  std::vector<WalkerPoint> found;
  const int incoming = direction;
  const int type = m_ladder.matrixWalker->GetBranchType(row, column, direction, closeRow,
                                                        closeColumn, sides, found);
  std::vector<VeskCell> pending;
  for (const WalkerPoint& p : found) pending.push_back(VeskCell{p.x, p.y});
  bool result = false;
  switch (type) {
    case kBranchNone:
      if (sides == kDirDown && direction == kDirUp && !pending.empty() &&
          pending.front() == VeskCell{column, row})
        sides = kDirRight;
      result = processBranchStart(element, row, column, direction, incoming, closeRow, closeColumn,
                                  sides, false);
      break;
    case kBranchBranch:
      if (direction == kDirUp && pending.size() > 1 && !m_ladder.shortCircuitStack.empty() &&
          pending.front() == VeskCell{column, row} &&
          At(m_ladder.shortCircuitStack.back(), row, column)) {
        closeRow = pending.back().y;
        closeColumn = pending.back().x;
        pending.pop_back();
        result = processShortCircuit(element, row, column, direction, handled, closeRow,
                                     closeColumn, incoming, pending, false);
      } else {
        result = processBranch(element, row, column, direction, handled, incoming, false);
      }
      break;
    case kBranchShort:
      result = processShortCircuit(element, row, column, direction, handled, closeRow, closeColumn,
                                   incoming, pending, false);
      break;
    default:
      ProcessError(
          true, nullptr,
          (direction & (kDirRight | kDirLeft)) ? TOLV_DANGLING_HORIZONTAL : TOLV_DANGLING_VERTICAL,
          row, column, -1, VESK_BLOCK_LADDER, nullptr);
      result = true;
      break;
  }
  if (result && !handled) moveOneCell(row, column, direction);
  return true;
}

void EVesk_Compiler::getNextPath(int& row, int& column, int& direction) {
  if (m_ladder.pathStack.empty()) return;
  BranchPoint top = m_ladder.pathStack.back();
  m_ladder.pathStack.pop_back();
  row = top.row;
  column = top.column;
  direction = top.direction;
  resumeDataFlowAt(row, column);
  ELadderElementConnectable* cell = ConnectableAt(row, column);
  if (direction == kDirNone && cell)
    direction = cell->IsRightConnected() ? kDirRight : cell->IsTopConnected() ? kDirUp : direction;
  if (cell && cell->GetKind() == LADDER_FUNCTION_SEGMENT) {
    auto* segment = static_cast<ELadderFunctionSegment*>(static_cast<ELadderElement*>(cell));
    int sides = kDirNone;
    int n = countConnections(cell, kDirRight, sides);
    if (n > 1) {
      ELadderElement* right = CellAt(row, column + 1);
      bool rightCounts = (sides & kDirRight) != 0;
      if (direction == kDirUp && rightCounts && (!right || IsDataKind(right->GetKind())))
        rightCounts = false;
      const bool hasOperand = segment->GetInputOperandDetails() || segment->GetOutputOperandDetails();
      if (((direction == kDirRight && (sides & kDirDown)) ||
           (direction == kDirUp && (rightCounts || (sides & kDirDown)))) &&
          hasOperand) {
        processShunt(cell, row, column, direction);
        return;
      }
    } else if (n == 1 && direction == kDirDown && !m_ladder.pathStack.empty()) {
      for (int r = row + 1; direction == kDirDown && r < m_ladder.matrixWalker->RowCount(); ++r) {
        auto* below = DYNAMIC_DOWNCAST(ELadderFunctionSegment, CellAt(r, column));
        if (!below || below->IsLeftConnected()) break;
        const HOperandDetails* details = below->GetInputOperandDetails();
        if (details && details->GetIdentifier()[0] && !m_ladder.pathStack.empty() &&
            At(m_ladder.pathStack.back(), r, column)) {
          emitFlowByte(0x24, -1, 0);
          BranchPoint next = m_ladder.pathStack.back();
          m_ladder.pathStack.pop_back();
          row = next.row;
          column = next.column;
          direction = next.direction;
          if (direction == kDirUp)
            direction = below->IsRightConnected()    ? kDirRight
                        : below->IsBottomConnected() ? kDirDown
                                                     : kDirUp;
        }
        if (!below->IsBottomConnected()) break;
      }
    }
  }
  moveOneCell(row, column, direction);
}

void EVesk_Compiler::emitBranchStart(int row, int column, int direction) {
  m_ladder.pathStack.push_back(BranchPoint{row, column, direction, {}});
  if (forkDataFlow(row, column)) return;
  emitFlowByte(0x2C, +1, 0);
}

bool EVesk_Compiler::processBranch(ELadderElement* element, int& row, int& column, int& direction,
                                   bool& handled, int incoming, bool fromShortCircuit) {
  if (!fromShortCircuit && !m_ladder.pathStack.empty() &&
      At(m_ladder.pathStack.back(), row, column) && m_ladder.shortCircuitStack.empty()) {
    ProcessError(true, nullptr, TOLV_INVALID_CIRCULAR_EXPRESSION, row, column, -1,
                 VESK_BLOCK_LADDER, nullptr);
    m_ladder.abortRung = true;
    return false;
  }
  if (incoming == kDirLeft || DataFlowOnPath()) {
    ProcessError(true, nullptr, TOLV_DANGLING_VERTICAL, row, column, -1, VESK_BLOCK_LADDER,
                 nullptr);
    m_ladder.abortRung = true;
    return false;
  }
  ELadderElementConnectable* self = ConnectableAt(row, column);
  (void)element;
  if (direction == kDirRight && !m_ladder.branchStack.empty() && self && !self->IsRightEnabled() &&
      self->IsTopEnabled())
    direction = kDirUp;
  if (!m_ladder.inShortCircuit && !m_ladder.branchStack.empty() && needBEbeforeB(row, column)) {
    int r = row, c = column, d = direction;
    std::vector<VeskCell> none;
    emitBranchEnd(r, c, d, none);
  }
  if (direction == kDirUp) {
    bool wait;
    auto bottomTest = [&]() {
      if (self && self->IsBottomEnabled() && leadsOnBelow(row, column)) {
        direction = kDirDown;
        return false;
      }
      return true;
    };
    if (!m_ladder.pathStack.empty()) {
      wait = m_ladder.pathStack.back().row == row || joinAboveAndBridgeBelow(row, column)
                 ? true
                 : bottomTest();
    } else if (column == 1) {
      wait = true;
    } else {
      int c = column - 1;
      ELadderElementConnectable* stop = nullptr;
      bool passedAll = true;
      for (; c >= 1; --c) {
        ELadderElementConnectable* cell = ConnectableAt(row, c);
        const int kind = cell ? cell->GetKind() : 0;
        if (cell && (cell->IsLeftEnabled() || IsContactKind(kind) || kind == LADDER_CALL)) continue;
        stop = cell;
        passedAll = false;
        break;
      }
      if (passedAll || (stop && stop->IsBottomEnabled()))
        wait = true;
      else
        wait = bottomTest();
    }
    if (!wait) return true;
  }
  emitFlowByte(0x2F, -1, +1);
  if (!depthTest(row, column)) return false;
  BranchPoint record{row, column, direction, {}};
  if (!m_ladder.pathStack.empty()) {
    m_ladder.branchStack.push_back(record);
    getNextPath(row, column, direction);
    handled = true;
    return true;
  }
  int r = row, c = column;
  if (m_ladder.matrixWalker->FindLeftRailConnection(r, c)) {
    row = r;
    column = c;
    emitFlowByte(0x01, +1, 0);
    if (!depthTest(row, column)) return false;
    direction = kDirRight;
    handled = true;
    m_ladder.branchStack.push_back(record);
    return true;
  }
  ProcessError(true, nullptr, TOLV_DANGLING_VERTICAL, record.row, record.column, -1,
               VESK_BLOCK_LADDER, nullptr);
  return true;
}

bool EVesk_Compiler::joinAboveAndBridgeBelow(int row, int column) {
  // A path that reaches a column which joins the rows above it and is
  // bridged to the rows below must wait here: taken down first, its flow
  // would be combined with the lower rows and forked on before the join
  // waiting above it in this column is closed, and that join's row would
  // be lost. Waiting, the lower rows' arrival closes both joins at once.
  if (!m_ladder.inShortCircuit || m_ladder.shortCircuitStack.empty() ||
      m_ladder.branchStack.empty())
    return false;
  const BranchPoint& bridge = m_ladder.shortCircuitStack.back();
  const BranchPoint& join = m_ladder.branchStack.back();
  if (bridge.column != column || bridge.row <= row || join.column != column || join.row >= row)
    return false;
  for (int r = row; r > join.row; --r) {
    ELadderElementConnectable* cell = ConnectableAt(r, column);
    if (!cell || !cell->IsTopConnected()) return false;
  }
  return true;
}

bool EVesk_Compiler::leadsOnBelow(int row, int column) {
  // Down the wires of the column: a cell that goes on to the right takes
  // the power on; cells that only join from their left bring power in.
  for (int r = row + 1;; ++r) {
    ELadderElementConnectable* cell = ConnectableAt(r, column);
    if (!cell || !cell->IsTopConnected()) return false;
    if (cell->IsRightConnected()) return true;
    if (!cell->IsBottomConnected()) return false;
  }
}

bool EVesk_Compiler::needBEbeforeB(int row, int column) {
  ELadderElementConnectable* first = ConnectableAt(row, column);
  if (!first || !first->IsTopEnabled()) return false;
  auto sidesFromBelow = [this](ELadderElementConnectable* cell, int& sides) {
    int n = countConnections(cell, kDirUp, sides);
    const int kind = cell->GetKind();
    if ((IsContactKind(kind) || kind == LADDER_CALL || kind == LADDER_FUNCTION_HEAD) &&
        cell->IsLeftConnected() && !(sides & kDirLeft)) {
      sides |= kDirLeft;
      ++n;
    }
    return n;
  };
  int r = row - 1;
  int sides = kDirNone;
  for (;; --r) {
    if (r < 0) return false;
    ELadderElementConnectable* cell = ConnectableAt(r, column);
    if (!cell) return false;
    sidesFromBelow(cell, sides);
    if (sides != kDirUp) break;
  }
  const BranchPoint& top = m_ladder.branchStack.back();
  if (!At(top, r, column)) return false;
  auto walkUp = [&]() {
    // Over cells whose only connection (from below) is their top side.
    int rr = r;
    while (sides == kDirUp && rr > 0) {
      --rr;
      ELadderElementConnectable* cell = ConnectableAt(rr, column);
      if (!cell) break;
      int s = 0;
      countConnections(cell, kDirUp, s);
      sides = s;
    }
  };
  if (m_ladder.branchStack.size() == 1) {
    if (top.direction == kDirRight) return !(sides & kDirRight);
    if (top.direction == kDirUp) {
      if (sides & kDirUp) walkUp();
      return !(sides & kDirRight);
    }
    return false;
  }
  if (top.direction == kDirRight) return false;
  const BranchPoint& below = m_ladder.branchStack[m_ladder.branchStack.size() - 2];
  bool answer = below.column != column;
  if (answer && top.direction == kDirUp) {
    if (sides & kDirUp) walkUp();
    if (sides & kDirRight) answer = false;
  }
  return answer;
}

void EVesk_Compiler::emitBranchEnd(int& row, int& column, int& direction,
                                   std::vector<VeskCell>& points) {
  if (m_ladder.branchStack.empty()) return;
  const int arrivingRow = row, arrivingColumn = column;
  BranchPoint top = m_ladder.branchStack.back();
  m_ladder.branchStack.pop_back();
  row = top.row;
  column = top.column;
  direction = top.direction;
  emitFlowByte(0x31, 0, -1);
  if (m_ladder.shortCircuitStack.empty() ||
      !At(m_ladder.shortCircuitStack.back(), arrivingRow, arrivingColumn))
    return;
  const VeskCell arriving{arrivingColumn, arrivingRow};
  bool arrivingAppended = false;
  bool arrivingTop = false;
  {
    BranchPoint entry = m_ladder.shortCircuitStack.back();
    for (auto it = entry.points.rbegin(); it != entry.points.rend(); ++it) points.push_back(*it);
    if (entry.points.empty() && (points.empty() || !(points.back() == arriving))) {
      ELadderElementConnectable* cell = ConnectableAt(arrivingRow, arrivingColumn);
      if (cell && cell->IsRightEnabled()) {
        points.push_back(arriving);
        arrivingAppended = true;
        arrivingTop = cell->IsTopConnected();
      }
    }
    m_ladder.shortCircuitStack.pop_back();
  }
  if (m_ladder.shortCircuitStack.empty() || m_ladder.shortCircuitStack.back().column != column)
    return;
  const BranchPoint e = m_ladder.shortCircuitStack.back();
  const VeskCell join{column, row};
  if (At(e, row, column)) {
    const bool already = (!e.points.empty() && e.points.back() == join) ||
                         (!points.empty() && points.back() == join);
    ELadderElementConnectable* cell = ConnectableAt(row, column);
    if (!already && cell && cell->IsRightEnabled()) points.push_back(join);
    emitBranchEnd(row, column, direction, points);
    if (!m_ladder.shortCircuitStack.empty() &&
        At(m_ladder.shortCircuitStack.back(), arrivingRow, arrivingColumn) &&
        !(!m_ladder.branchStack.empty() &&
          At(m_ladder.branchStack.back(), arrivingRow, arrivingColumn))) {
      const BranchPoint again = m_ladder.shortCircuitStack.back();
      for (auto it = again.points.rbegin(); it != again.points.rend(); ++it) points.push_back(*it);
      m_ladder.shortCircuitStack.pop_back();
    }
  } else if (e.row < row && e.direction == kDirUp && arrivingAppended && arrivingTop) {
    int r = row - 1;
    for (; r > e.row; --r) {
      ELadderElementConnectable* cell = ConnectableAt(r, column);
      if (!cell || !cell->IsTopConnected()) break;
    }
    if (r == e.row) {
      const VeskCell there{column, r};
      ELadderElementConnectable* cell = ConnectableAt(r, column);
      if (!(!points.empty() && points.back() == there) && cell && cell->IsRightEnabled())
        points.push_back(there);
      emitBranchEnd(row, column, direction, points);
    }
  }
}

bool EVesk_Compiler::reportDisconnectedElements(int) {
  // Every element of the rung is looked at, as the scan before the walk
  // found them (row by row).
  // Most rungs have every cell reached and no top side half drawn: a look
  // at each cell's mark tells.
  if (!m_ladder.rungTopsDiffer) {
    bool untouched = false;
    for (const RungCell& cell : m_ladder.rungCells) untouched |= !cell.element->IsTouched();
    if (!untouched) return false;
  }
  bool any = false;
  for (const RungCell& cell : m_ladder.rungCells) {
    ELadderElement* e = cell.element;
    if (e->GetKind() == 0) continue;
    // Every ladder element is connectable (data/ladder.h): a reached
    // element whose top side is connected as far as it is enabled is fine
    // (the two bits next to each other, compared at once).
    static_assert(ELadderElementConnectable::kTopEnabled == ELadderElementConnectable::kTopConnected << 1);
    const unsigned top = static_cast<ELadderElementConnectable*>(e)->SideBits() /
                         ELadderElementConnectable::kTopConnected;
    if (e->IsTouched() && ((top ^ (top >> 1)) & 1) == 0) continue;
    ProcessError(true, nullptr,
                 IsDataKind(e->GetKind()) ? TOLV_DISCONNECTED_OPERAND
                                          : TOLV_DISCONNECTED_INSTRUCTION,
                 cell.row, cell.column, -1, VESK_BLOCK_LADDER, nullptr);
    any = true;
  }
  return any;
}

bool EVesk_Compiler::reportWiresOutOfRung(int columns) {
  using Sides = ELadderElementConnectable;
  m_ladder.rungCells.clear();
  m_ladder.rungTopsDiffer = false;
  const int first = m_ladder.rungRowsFirst, last = m_ladder.rungRowsLast;
  if (first < 0 || last < first) return false;
  const GMatrix* matrix = m_ladder.matrixWalker->GetMatrix();
  if (!matrix) return false;
  const int width = columns < matrix->GetCols() ? columns : matrix->GetCols();
  // The rung's cells row by row, kept for the end of its walk, in one pass
  // that also tells whether any cell may be refused below (most rungs have
  // none): a side leading out of the rung (the first row's cells may not
  // lead up, the last row's not down), or a cell whose bottom side and the
  // top side of the cell below it differ.
  static_assert(Sides::kBottomConnected == Sides::kTopConnected << 2);
  static_assert(Sides::kTopEnabled == Sides::kTopConnected << 1);
  bool suspect = false;
  unsigned tops = 0;  // a top side enabled and not connected, or the other way round
  for (int r = first; r <= last; ++r) {
    const std::unique_ptr<ELadderElement>* cells = matrix->Row(r);
    if (!cells) break;  // the rows after it are outside the matrix too
    const std::unique_ptr<ELadderElement>* belowRow = r < last ? matrix->Row(r + 1) : nullptr;
    unsigned outward = 0;
    if (r == first) outward |= Sides::kTopConnected | Sides::kTopEnabled;
    if (r == last) outward |= Sides::kBottomConnected | Sides::kBottomEnabled;
    for (int c = 0; c < width; ++c) {
      ELadderElement* e = cells[c].get();
      if (!e) continue;
      m_ladder.rungCells.push_back(RungCell{e, r, c});
      // Every ladder element is connectable (data/ladder.h).
      const unsigned bits = static_cast<const Sides*>(e)->SideBits();
      tops |= bits ^ (bits >> 1);
      const ELadderElement* below = belowRow ? belowRow[c].get() : nullptr;
      if ((bits & outward) ||
          (below && ((bits ^ (static_cast<const Sides*>(below)->SideBits() << 2)) &
                     Sides::kBottomConnected)))
        suspect = true;
    }
  }
  m_ladder.rungTopsDiffer = (tops & Sides::kTopConnected) != 0;
  return suspect && reportRungCellsOut(matrix);
}

bool EVesk_Compiler::reportRungCellsOut(const GMatrix* matrix) {
  using Sides = ELadderElementConnectable;
  const int first = m_ladder.rungRowsFirst, last = m_ladder.rungRowsLast;
  bool any = false;
  for (const RungCell& cell : m_ladder.rungCells) {
    unsigned outward = 0;
    if (cell.row == first) outward |= Sides::kTopConnected | Sides::kTopEnabled;
    if (cell.row == last) outward |= Sides::kBottomConnected | Sides::kBottomEnabled;
    if (!(static_cast<const Sides*>(cell.element)->SideBits() & outward)) continue;
    ProcessError(true, nullptr, TOLV_DANGLING_VERTICAL, cell.row, cell.column, -1, VESK_BLOCK_LADDER,
                 nullptr);
    any = true;
  }
  // Inside the rung: a wire's vertical side that meets a contact, coil or
  // wire without the facing side leads nowhere either (the walk would go
  // on into a cell of another path).
  // Wires, contacts and coils are connectable elements by their kind: the
  // kind is read first, without asking the class.
  auto plain = [](const ELadderElement* e) {
    const int kind = e->GetKind();
    return IsWireKind(kind) || IsContactKind(kind) || IsCoilKind(kind);
  };
  for (const RungCell& cell : m_ladder.rungCells) {
    const int r = cell.row, c = cell.column;
    if (r >= last) break;  // the cells after it stand in the last row
    const std::unique_ptr<ELadderElement>* belowRow = matrix->Row(r + 1);
    const ELadderElement* below = belowRow ? belowRow[c].get() : nullptr;
    if (!below) continue;
    auto* up = static_cast<const Sides*>(cell.element);
    auto* down = static_cast<const Sides*>(below);
    const bool upSide = (up->SideBits() & Sides::kBottomConnected) != 0;
    const bool downSide = (down->SideBits() & Sides::kTopConnected) != 0;
    if (upSide == downSide || !plain(cell.element) || !plain(below)) continue;
    const int row = upSide ? r : r + 1;
    if (!IsWireKind((upSide ? up : down)->GetKind())) continue;
    ProcessError(true, nullptr, TOLV_DANGLING_VERTICAL, row, c, -1, VESK_BLOCK_LADDER, nullptr);
    any = true;
  }
  return any;
}
