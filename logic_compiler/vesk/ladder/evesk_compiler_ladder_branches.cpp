// logic_compiler (library): EVesk_Compiler, forks whose branches have to
// be scheduled, joins reached by their last path (closing one or more at
// once) and bridges between parallel paths: how many 0x31 and 0x2C each
// writes and where the walk goes on.
#include "base/ebin_ids.h"
#include "data/gmatrix.h"
#include "data/ladder.h"
#include "matrix/ebin_compilematrixwalker.h"
#include "vesk/evesk_compiler.h"

using logic_compiler::ebin_ids::IsContactKind;
using logic_compiler::ebin_ids::IsWireKind;
using logic_compiler::kBranchNone;
using logic_compiler::kBranchShort;

namespace {

bool At(const BranchPoint& b, int row, int column) { return b.row == row && b.column == column; }
bool IsWire(const ELadderElement* e) { return e && IsWireKind(e->GetKind()); }

}  // namespace

bool EVesk_Compiler::processBranchStart(ELadderElement* element, int& row, int& column,
                                        int& direction, int incoming, int closeRow,
                                        int closeColumn, int sides, bool resume) {
  auto* self = static_cast<ELadderElementConnectable*>(element);
  auto common = [&]() {
    emitBranchStart(row, column, sides);
    return depthTest(row, column);
  };
  const bool bridge = (!m_shortCircuitStack.empty() && At(m_shortCircuitStack.back(), row, column)) ||
                      (resume && !m_shortCircuitStack.empty());
  if (!bridge) {
    if (sides == 1) {
      if (self->IsBottomConnected() && incoming != 2) {
        for (int r = row + 1;; ++r) {
          ELadderElementConnectable* cell = ConnectableAt(r, column);
          if (!cell) break;
          const int kind = cell->GetKind();
          if (kind != LADDER_DATA_OUTPUT && kind != LADDER_FUNCTION_SEGMENT &&
              (cell->IsLeftConnected() || IsContactKind(kind)))
            break;
          if (cell->IsRightConnected()) {
            emitBranchStart(row, column, 4);
            if (!depthTest(row, column)) return false;
            break;
          }
          if (!cell->IsBottomConnected()) break;
        }
        return common();
      }
      if (direction == 2) {
        int r = row - 1;
        const bool shortHere = !m_shortCircuitStack.empty() && m_shortCircuitStack.back().column == column;
        bool atShort = false;
        for (;; --r) {
          if (r < 0) break;
          ELadderElementConnectable* cell = ConnectableAt(r, column);
          if (!cell) break;
          if (cell->IsRightConnected()) return common();
          if (!cell->IsTopConnected()) break;
          if (shortHere && r == m_shortCircuitStack.back().row) {
            atShort = true;
            break;
          }
          cell->Touch(1);
          if (r == 0) break;
        }
        if (m_branchStack.empty()) return common();
        if (atShort)
          return processBranchStart(element, row, column, direction, incoming, closeRow,
                                    closeColumn, 1, true);
        direction = self->IsRightConnected() ? 1 : 4;
        int rr = row, cc = column, dd = direction;
        std::vector<VeskCell> none;
        emitBranchEnd(rr, cc, dd, none);
        return true;
      }
      return common();
    }
    if ((sides == 4 || sides == 0) && !m_branchStack.empty()) {
      if (direction == 1 && self->IsTopEnabled()) {
        if (!self->IsRightEnabled() || sides == 0) direction = 2;
        if (sides == 0) sides = 1;
      }
      const BranchPoint& b = m_branchStack.back();
      bool reachable = false;
      if (direction == 2 && b.column == column && b.row < row) {
        reachable = true;
        for (int r = row - 1; r >= b.row; --r) {
          ELadderElement* cell = CellAt(r, column);
          if (!cell || (r > b.row && cell->IsProcessed())) {
            reachable = false;
            break;
          }
        }
        if (reachable && b.direction == 1) {
          ELadderElementConnectable* bc = ConnectableAt(b.row, b.column);
          if (bc && bc->IsRightEnabled()) reachable = false;
        }
      }
      if (reachable) {
        int cr = row, cc = column, cd = direction;
        std::vector<VeskCell> collected;
        emitBranchEnd(cr, cc, cd, collected);
        int lastRow = cr;
        int r = cr - 1;
        while (cd == 2) {
          if (r < 0) break;
          ELadderElementConnectable* cell = ConnectableAt(r, cc);
          if (!cell) break;
          int s = 0;
          countConnections(cell, 2, s);
          if (s == 2) {
            --r;
            continue;
          }
          if (s == 1) {
            emitBranchStart(row, column, sides);
            row = cr;
            column = cc;
            direction = cd;
            return true;
          }
          if (!m_branchStack.empty() && At(m_branchStack.back(), r, cc)) {
            int jr = r, jc = cc, jd = cd;
            emitBranchEnd(jr, jc, jd, collected);
            lastRow = r;
            cd = jd;
            --r;
            continue;
          }
          if (!m_branchStack.empty() && m_branchStack.back().column == cc && (s & 2)) {
            lastRow = r;
            --r;
            continue;
          }
          lastRow = r;
          break;
        }
        direction = sides;
        if (!collected.empty()) {
          if (collected.front().y != row && self->IsRightEnabled()) emitBranchStart(row, column, sides);
          for (const VeskCell& p : collected) emitBranchStart(p.y, p.x, 1);
        }
        row = lastRow;
        return true;
      }
      return common();
    }
    return common();
  }

  // Continuation at an open bridge.
  const BranchPoint t = m_shortCircuitStack.back();
  const VeskCell fork{column, row};
  const int forkRow = row, forkColumn = column;
  std::vector<VeskCell> collected;
  bool forkListed = false;
  if (!(!t.points.empty() && t.points.back() == fork)) {
    collected.push_back(fork);
    forkListed = true;
    ELadderElementConnectable* right = ConnectableAt(row, column + 1);
    if (sides == 4 && right && right->IsLeftConnected()) collected.push_back(fork);
  }
  emitBranchEnd(row, column, direction, collected);
  while (direction == 2 && !m_branchStack.empty() && m_branchStack.back().column == column)
    emitBranchEnd(row, column, direction, collected);
  if (sides == 1 && self->IsBottomConnected() && incoming != 2) {
    emitBranchStart(forkRow, forkColumn, 4);
    if (!depthTest(forkRow, forkColumn)) return false;
  }
  const std::size_t n = collected.size();
  bool makePaths = true;
  if (n == 1 && (direction == 1 || incoming == 1)) {
    ELadderElementConnectable* right = ConnectableAt(row, column + 1);
    if (!(right && right->IsLeftConnected())) {
      const int firstRow = m_matrixWalker->GetBeginningRowForRung(m_currentRung);
      int r = row - 1;
      ELadderElementConnectable* stop = nullptr;
      for (; r >= firstRow && r >= 0; --r) {
        ELadderElementConnectable* cell = ConnectableAt(r, column);
        if (!cell) break;
        if (!cell->IsLeftEnabled() && !cell->IsRightConnected() && cell->IsBottomConnected()) continue;
        stop = cell;
        break;
      }
      if (stop && stop->IsRightConnected()) {
        direction = 2;
      } else if (forkListed) {
        makePaths = false;
        if (!m_branchStack.empty() && m_branchStack.back().column == column &&
            (m_branchStack.back().row == row || m_branchStack.back().row == row - 1))
          emitBranchEnd(row, column, direction, collected);
        row = forkRow;
        column = forkColumn;
        direction = self->IsRightConnected() ? 1 : self->IsBottomConnected() ? 4 : 1;
      } else if (direction == 1 && incoming == 2) {
        direction = 2;
      }
    }
  } else if (n == 2 && forkListed && sides == 4 && direction == 1) {
    ELadderElementConnectable* cursor = ConnectableAt(row, column);
    bool toPaths = cursor && cursor->IsRightEnabled();
    if (!toPaths && cursor && cursor->IsTopEnabled()) {
      int r = row - 1;
      int s = 0;
      for (; r > 0; --r) {
        ELadderElementConnectable* cell = ConnectableAt(r, column);
        if (!cell) break;
        countConnections(cell, 2, s);
        s &= ~8;
        if (s != 2) break;
      }
      if (s & 1) toPaths = true;
    }
    if (!toPaths) {
      makePaths = false;
      row = forkRow;
      column = forkColumn;
      direction = self->IsRightConnected() ? 1 : self->IsBottomConnected() ? 4 : 1;
      if (direction == 1) {
        emitBranchStart(collected.front().y, collected.front().x, 4);
        if (!depthTest(collected.front().y, collected.front().x)) return false;
      }
    }
  } else if (n >= 2 && direction == 1) {
    ELadderElementConnectable* cursor = ConnectableAt(row, column);
    if (!(cursor && cursor->IsRightConnected())) {
      row = collected.back().y;
      column = collected.back().x;
      collected.pop_back();
    }
  }
  if (makePaths) {
    bool first = true;
    for (const VeskCell& p : collected) {
      if (direction == 1 && p == VeskCell{column, row}) continue;
      emitBranchStart(p.y, p.x, first ? sides : 1);
      first = false;
      if (!depthTest(p.y, p.x)) return false;
    }
  }
  return true;
}

bool EVesk_Compiler::processBranchEnd(ELadderElement* element, int& row, int& column,
                                      int& direction, bool& handled) {
  auto* self = static_cast<ELadderElementConnectable*>(element);
  const int entryRow = row;
  std::vector<VeskCell> collected;
  int closeRow = -1, closeColumn = -1, sides = 0;
  std::vector<WalkerPoint> pendingFound;
  bool alsoForks = false, furtherJoin = false, bridge = false;
  bool found = false, alsoBranch = false, isShort = false;
  auto entryRowRule = [&](int c) {
    ELadderElementConnectable* cell = ConnectableAt(entryRow, c);
    if (!collected.empty() && collected.front().x == c && collected.front().y != entryRow && cell &&
        cell->IsRightEnabled())
      collected.insert(collected.begin(), VeskCell{c, entryRow});
  };

  if (!m_shortCircuitStack.empty() && At(m_shortCircuitStack.back(), row, column)) {
    int d = direction;
    const int type =
        m_matrixWalker->GetBranchType(row, column, d, closeRow, closeColumn, sides, pendingFound);
    if (type == kBranchNone)
      alsoForks = true;
    else if (type == kBranchShort)
      bridge = furtherJoin = true;
    else
      furtherJoin = true;
  } else if (direction == 1) {
    closeRow = row;
    closeColumn = column;
    found = m_matrixWalker->IsBranchEndAlsoBranchOrShort(closeRow, column, &alsoBranch, &isShort);
  }
  int savedRow = row, savedColumn = column, savedDirection = direction;
  emitBranchEnd(row, column, direction, collected);

  bool toStep7 = false;
  if (bridge && m_branchStack.empty()) {
    if (savedDirection == 1)
      found = m_matrixWalker->IsBranchEndAlsoBranchOrShort(row, column, &alsoBranch, nullptr);
    bridge = false;
    ELadderElementConnectable* cursor = ConnectableAt(row, column);
    if (savedDirection == 2 && direction == 1 && row != savedRow &&
        !(cursor && cursor->IsRightEnabled()) && self->IsRightEnabled()) {
      row = savedRow;
      if (collected.size() == 1 && collected.front() == VeskCell{column, savedRow}) collected.clear();
    }
  } else if (bridge && furtherJoin && !m_branchStack.empty()) {
    ELadderElementConnectable* cursor = ConnectableAt(row, column);
    ELadderElement* rightOfCursor = CellAt(row, column + 1);
    auto* rightConn = ConnectableAt(row, column + 1);
    ELadderElementConnectable* rightOfSaved = ConnectableAt(savedRow, savedColumn + 1);
    if (direction == 1 && savedDirection == 2 && !(row == savedRow && column == savedColumn) &&
        (!(cursor && cursor->IsRightEnabled()) ||
         (rightOfCursor && !(rightConn && rightConn->IsLeftEnabled()))) &&
        self->IsRightEnabled() && rightOfSaved && rightOfSaved->IsLeftEnabled()) {
      savedDirection = 1;
      if (!m_branchStack.empty() && m_branchStack.back().column == column &&
          m_branchStack.back().row < row)
        emitBranchEnd(row, column, direction, collected);
      else
        furtherJoin = false;
    } else {
      savedRow = row;
      savedColumn = column;
      savedDirection = direction;
      emitBranchEnd(row, column, direction, collected);
    }
    if (furtherJoin && !m_shortCircuitStack.empty() && At(m_shortCircuitStack.back(), row, column))
      m_shortCircuitStack.pop_back();
    row = savedRow;
    column = savedColumn;
    direction = savedDirection;
    if (direction == 2 && self->IsRightEnabled() && self->IsTopEnabled()) {
      int r = row - 1;
      ELadderElement* stop = nullptr;
      bool missing = false;
      for (; r >= 0; --r) {
        ELadderElement* cell = CellAt(r, column);
        if (!cell) {
          missing = true;
          break;
        }
        auto* c = ConnectableAt(r, column);
        stop = cell;
        if (r == 0 || !IsWire(cell) || !(c && c->IsTopEnabled()) || (c && c->IsRightEnabled())) break;
      }
      if (!missing && stop && (stop->IsProcessed() || IsWire(stop))) {
        direction = 1;
        row = entryRow;
      }
    }
  } else if (furtherJoin && !m_branchStack.empty()) {
    if (direction != 1 ||
        (m_branchStack.back().column == column && m_branchStack.back().row < row))
      emitBranchEnd(row, column, direction, collected);
    auto walk = [&](int bound, bool useT, const BranchPoint& tEntry) {
      furtherJoin = false;
      int r = row, c = column;
      while (r > bound) {
        if (m_branchStack.empty() || direction != 2) break;
        if (At(m_branchStack.back(), r, c)) {
          emitBranchEnd(r, c, direction, collected);
          furtherJoin = true;
        } else {
          ELadderElementConnectable* cell = ConnectableAt(r, c);
          if (!cell || cell->IsRightEnabled() || !cell->IsTopEnabled()) break;
        }
        --r;
      }
      if (!furtherJoin) return;
      row = r;
      column = c;
      handled = true;
      if (useT) {
        if (!collected.empty()) {
          entryRowRule(c);
          if (!m_branchStack.empty() && At(m_branchStack.back(), tEntry.row, tEntry.column) &&
              !m_shortCircuitStack.empty()) {
            BranchPoint rebuilt{tEntry.row, tEntry.column, tEntry.direction, {}};
            for (auto it = tEntry.points.rbegin(); it != tEntry.points.rend(); ++it)
              rebuilt.points.push_back(*it);
            for (auto it = collected.rbegin(); it != collected.rend(); ++it)
              rebuilt.points.push_back(*it);
            m_shortCircuitStack.back() = rebuilt;
          }
        }
      } else if (!m_branchStack.empty() && m_branchStack.back().column == c) {
        BranchPoint& b = m_branchStack.back();
        BranchPoint rebuilt{b.row, b.column, b.direction, {}};
        for (auto it = b.points.rbegin(); it != b.points.rend(); ++it) rebuilt.points.push_back(*it);
        for (auto it = collected.rbegin(); it != collected.rend(); ++it)
          rebuilt.points.push_back(*it);
        b = rebuilt;
      }
      collected.clear();
    };
    if (direction == 2 && !m_shortCircuitStack.empty()) {
      const BranchPoint t = m_shortCircuitStack.back();
      if (t.column != column || t.row > row) {
        toStep7 = false;
      } else if (t.row == row) {
        savedRow = row;
        savedColumn = column;
        emitBranchEnd(row, column, direction, collected);
        if (direction == 1) {
          ELadderElementConnectable* cursor = ConnectableAt(row, column);
          ELadderElementConnectable* saved = ConnectableAt(savedRow, savedColumn);
          if (cursor && cursor->IsRightEnabled()) {
            entryRowRule(savedColumn);
          } else if (saved && saved->IsRightEnabled()) {
            row = savedRow;
            column = savedColumn;
            if (collected.size() == 1 && collected.front() == VeskCell{savedColumn, savedRow})
              collected.clear();
          }
        }
      } else {
        walk(t.row, true, t);
      }
    } else if (!collected.empty() && m_shortCircuitStack.empty()) {
      if (direction == 1) {
        entryRowRule(savedColumn);
      } else if (direction == 2 && !m_branchStack.empty() &&
                 m_branchStack.back().column == column && m_branchStack.back().row < row) {
        walk(0, false, BranchPoint{});
      }
    }
  }
  (void)toStep7;

  // Step 6: a join that also forks.
  if ((!furtherJoin || m_branchStack.empty()) && alsoForks) {
    int s = sides;
    if (self->IsBottomConnected() && direction != 2)
      s = 4;
    else if (self->IsTopConnected() && direction != 4)
      s = 2;
    emitBranchStart(row, column, s);
    if (!depthTest(row, column)) return false;
    if (direction == 1 && collected.size() == 1 && collected.front() == VeskCell{column, row})
      collected.clear();
  }

  // Step 7: pending paths for the collected cells.
  const std::size_t n = collected.size();
  for (std::size_t i = 0; i < n; ++i) {
    const VeskCell p = collected[i];
    const bool isCursor = p == VeskCell{column, row};
    if (isCursor && bridge && direction == 1) continue;
    if (n == 1 && !m_branchStack.empty() && m_branchStack.back().row == p.y - 1 &&
        m_branchStack.back().column == p.x && direction == 1) {
      ELadderElementConnectable* above = ConnectableAt(p.y - 1, p.x);
      if (!(above && above->IsRightConnected())) {
        emitBranchEnd(row, column, direction, collected);
        row = p.y;
        column = p.x;
        break;
      }
    }
    if (i + 1 == n && n > 1 && isCursor && direction == 1) continue;
    if (direction == 1 && p.x == column && p.y != row) {
      ELadderElementConnectable* cursor = ConnectableAt(row, column);
      if (!cursor || !cursor->IsRightConnected()) {
        row = p.y;
        continue;
      }
    }
    emitBranchStart(p.y, p.x, 1);
    if (!depthTest(p.y, p.x)) return false;
  }

  // Step 8: going on.
  if (direction == 4) isShort = false;
  if (!found && !isShort) return true;
  row = savedRow;
  column = savedColumn;
  direction = savedDirection;
  if (alsoBranch) {
    std::vector<VeskCell> none;
    return processShortCircuit(element, row, column, direction, handled, closeRow, closeColumn,
                               savedDirection, none, true);
  }
  if (found) return processBranch(element, row, column, direction, handled, savedDirection, false);
  handled = true;
  return processShunt(element, row, column, direction);
}

bool EVesk_Compiler::processShortCircuit(ELadderElement* element, int& row, int& column,
                                         int& direction, bool& handled, int closeRow,
                                         int closeColumn, int incoming,
                                         std::vector<VeskCell>& pending, bool reuse) {
  bool push = true;
  int entryDirection = direction;
  auto* self = static_cast<ELadderElementConnectable*>(element);
  if (direction == 1 && !m_shortCircuitStack.empty()) {
    const BranchPoint& t = m_shortCircuitStack.back();
    if (At(t, row, column) && t.direction == 1) {
      if (self->IsTopConnected()) direction = 2;
    } else if (reuse && At(t, closeRow, closeColumn) && t.direction == 1) {
      push = false;
    }
  }
  bool skipPush = false;
  if (incoming == 1 && direction == 2 && column == closeColumn) {
    ELadderElementConnectable* closing = ConnectableAt(closeRow, closeColumn);
    if (row == closeRow - 1 && CellAt(row, column + 1)) {
      ELadderElementConnectable* right = ConnectableAt(row, column + 1);
      if (right && !right->IsLeftConnected() && closing && closing->IsRightConnected()) {
        direction = entryDirection = 1;
        if (!m_shortCircuitStack.empty() && At(m_shortCircuitStack.back(), closeRow, closeColumn))
          return processBranch(element, row, column, direction, handled, 1, true);
      }
    } else if (row == closeRow - 1) {
      if (closing && closing->IsRightConnected() && pending.empty()) {
        if (!m_shortCircuitStack.empty()) {
          if (m_shortCircuitStack.back().row != closeRow) {
            direction = entryDirection = 1;
            push = false;
          }
        } else {
          int r = row - 1;
          bool turn = r < 0;
          for (; !turn; --r) {
            if (r < 0) {
              turn = true;
              break;
            }
            ELadderElementConnectable* cell = ConnectableAt(r, column);
            if (!cell) {
              turn = true;
              break;
            }
            if (cell->IsTopConnected() && !cell->IsRightConnected() && !cell->IsLeftConnected())
              continue;
            turn = cell->IsLeftConnected();
            break;
          }
          if (turn) {
            direction = entryDirection = 1;
            push = false;
          }
        }
      }
      if (!m_branchStack.empty() && m_branchStack.back().column == column &&
          m_branchStack.back().row < row) {
        const BranchPoint b = m_branchStack.back();
        if (b.direction == 1) {
          bool allUp = true;
          for (int r = row - 1; r > b.row; --r) {
            ELadderElementConnectable* cell = ConnectableAt(r, column);
            if (!cell || !cell->IsTopConnected() || cell->IsRightConnected()) allUp = false;
          }
          if (allUp) {
            int br = b.row, bc = column, bd = direction;
            emitBranchEnd(br, bc, bd, pending);
            if (!m_shortCircuitStack.empty() && At(m_shortCircuitStack.back(), closeRow, closeColumn) &&
                m_shortCircuitStack.back().direction == 2)
              skipPush = true;
          }
        } else if (!push) {
          if (b.direction == 2 && m_shortCircuitStack.empty()) {
            int br = b.row, bc = column, bd = direction;
            emitBranchEnd(br, bc, bd, pending);
          }
          skipPush = true;
        }
      }
    } else if (row == closeRow) {
      ELadderElement* above = CellAt(row - 1, column);
      ELadderElementConnectable* aboveRight = ConnectableAt(row - 1, column + 1);
      if (above && above->IsTouched() && aboveRight && !aboveRight->IsLeftConnected())
        direction = entryDirection = 1;
    }
  }
  if (push && !skipPush)
    m_shortCircuitStack.push_back(BranchPoint{closeRow, closeColumn, entryDirection, pending});
  m_inShortCircuit = true;
  const bool result = processBranch(element, row, column, direction, handled, incoming, true);
  m_inShortCircuit = false;
  return result;
}
