// logic_compiler (library): EVesk_Compiler, forks whose branches have to
// be scheduled, joins reached by their last path (closing one or more at
// once) and bridges between parallel paths: how many 0x31 and 0x2C each
// writes and where the walk goes on.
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

using logic_compiler::ebin_ids::IsContactKind;
using logic_compiler::ebin_ids::IsWireKind;
using logic_compiler::kBranchNone;
using logic_compiler::kBranchShort;

namespace {

bool At(const BranchPoint& b, int row, int column) { return b.row == row && b.column == column; }
bool IsWire(const ELadderElement* e) { return e && IsWireKind(e->GetKind()); }

}  // namespace

// Picks one of four handlers, and the order matters: an open bridge at this cell wins over
// everything else, then a plain right fork, then a down or empty side mask while a branch point is
// open. What remains is written as an ordinary fork. The return value carries the depth test, so
// false must end the walk.
bool EVesk_Compiler::processBranchStart(ELadderElement* element, int& row, int& column,
                                        int& direction, int incoming, int closeRow,
                                        int closeColumn, int sides, bool resume) {
  // With resume set, the top bridge is used even if it lies in another cell. branchStartRight
  // relies on this when its upward scan has met the bridge some rows above the cursor.
  const bool bridge =
      (!m_ladder.shortCircuitStack.empty() && At(m_ladder.shortCircuitStack.back(), row, column)) ||
      (resume && !m_ladder.shortCircuitStack.empty());
  if (bridge) return branchStartAtBridge(element, row, column, direction, incoming, sides);
  if (sides == kDirRight)
    return branchStartRight(element, row, column, direction, incoming, closeRow, closeColumn);
  // branchStartDownOrUp reads branchStack.back() without a check of its own, so the stack must be
  // tested here. With an empty stack the same side masks end in branchStartFork.
  if ((sides == kDirDown || sides == kDirNone) && !m_ladder.branchStack.empty())
    return branchStartDownOrUp(element, row, column, direction, sides);
  return branchStartFork(row, column, sides);
}

// Takes the position by value, so the cursor stays on the fork and the walk goes on from there
// after the start is written.
bool EVesk_Compiler::branchStartFork(int row, int column, int sides) {
  emitBranchStart(row, column, sides);
  return depthTest(row, column);
}

// Handles a fork whose side mask is exactly right. A bottom connection not entered from an upward
// move is scanned downwards first; an upward move looks for a path or bridge above; everything
// else becomes an ordinary fork.
bool EVesk_Compiler::branchStartRight(ELadderElement* element, int& row, int& column,
                                      int& direction, int incoming, int closeRow,
                                      int closeColumn) {
  auto* self = static_cast<ELadderElementConnectable*>(element);
  const int sides = kDirRight;
  if (self->IsBottomConnected() && incoming != kDirUp) {
    // Follows the column down until it learns whether a lower row also leads right. The loop has
    // no row limit of its own and relies on ConnectableAt giving null or on a cell without a
    // bottom connection.
    for (int r = row + 1;; ++r) {
      ELadderElementConnectable* cell = ConnectableAt(r, column);
      if (!cell) break;
      const int kind = cell->GetKind();
      // A left-connected cell or a contact ends the scan, because the column is then fed from the
      // left or holds an element of its own. Outputs and function segments are exempt and go on to
      // the right-connection test.
      if (kind != LADDER_DATA_OUTPUT && kind != LADDER_FUNCTION_SEGMENT &&
          (cell->IsLeftConnected() || IsContactKind(kind)))
        break;
      if (cell->IsRightConnected()) {
        // A lower row leads right, so this cell gets an extra start before its ordinary one. For a
        // fork in row 2 with a plain vertical wire in row 3 and a right turn in row 4, two starts
        // are written at row 2.
        emitBranchStart(row, column, 4);
        if (!depthTest(row, column)) return false;
        break;
      }
      if (!cell->IsBottomConnected()) break;
    }
    return branchStartFork(row, column, sides);
  }
  if (direction == kDirUp) {
    int r = row - 1;
    // Evaluated once before the loop, and it also guards the back() call inside it, which would be
    // undefined on an empty stack.
    const bool shortHere =
        !m_ladder.shortCircuitStack.empty() && m_ladder.shortCircuitStack.back().column == column;
    bool atShort = false;
    for (;; --r) {
      if (r < 0) break;
      ELadderElementConnectable* cell = ConnectableAt(r, column);
      if (!cell) break;
      // A cell further up still leads right, so the paths have not met yet and the fork is written
      // as usual.
      if (cell->IsRightConnected()) return branchStartFork(row, column, sides);
      if (!cell->IsTopConnected()) break;
      // This test stands before Touch, so the bridge cell ends the scan without being marked by
      // it.
      if (shortHere && r == m_ladder.shortCircuitStack.back().row) {
        atShort = true;
        break;
      }
      // The mark outlives this scan: processShortCircuit reads IsTouched on the cell above a
      // closing cell to decide whether to turn right.
      cell->Touch(1);
      if (r == 0) break;
    }
    if (m_ladder.branchStack.empty()) return branchStartFork(row, column, sides);
    // Re-enters the dispatcher with resume set, which leads straight to branchStartAtBridge. It
    // cannot loop back here, since the bridge stack is known to be non-empty.
    if (atShort)
      return processBranchStart(element, row, column, direction, incoming, closeRow, closeColumn,
                                1, true);
    // Nothing above leads right and no bridge was met, so this cell closes a branch instead of
    // opening one. The close works on copies, which leaves the walk on this cell, heading right if
    // it can and down otherwise.
    direction = self->IsRightConnected() ? kDirRight : kDirDown;
    int rr = row, cc = column, dd = direction;
    std::vector<VeskCell> none;
    emitBranchEnd(rr, cc, dd, none);
    return true;
  }
  return branchStartFork(row, column, sides);
}

// Handles a fork with a side mask of down or none while a branch point is open. If the column
// leads straight up to that point, the fork is really a join: it is closed, further joins above
// are closed in turn, and the paths gathered on the way get their starts at the end.
bool EVesk_Compiler::branchStartDownOrUp(ELadderElement* element, int& row, int& column,
                                         int& direction, int sides) {
  auto* self = static_cast<ELadderElementConnectable*>(element);
  if (direction == kDirRight && self->IsTopEnabled()) {
    // The two tests on kDirNone must keep this order: the first uses the empty mask to turn the
    // walk up, the second then replaces the mask by right for the starts written later.
    if (!self->IsRightEnabled() || sides == kDirNone) direction = kDirUp;
    if (sides == kDirNone) sides = kDirRight;
  }
  // This refers into branchStack itself, so read it only before emitBranchEnd is called below.
  const BranchPoint& b = m_ladder.branchStack.back();
  bool reachable = false;
  if (direction == kDirUp && b.column == column && b.row < row) {
    reachable = true;
    // Each row between the fork and the branch point needs a cell that is not yet processed. The
    // branch point's own cell may be processed: for a fork in row 5 and a point in row 2, rows 4
    // and 3 must be unprocessed, while row 2 merely has to exist.
    for (int r = row - 1; r >= b.row; --r) {
      ELadderElement* cell = CellAt(r, column);
      if (!cell || (r > b.row && cell->IsProcessed())) {
        reachable = false;
        break;
      }
    }
    // A point opened to the right whose cell still has its right side enabled is not treated as
    // the end of this path.
    if (reachable && b.direction == kDirRight) {
      ELadderElementConnectable* bc = ConnectableAt(b.row, b.column);
      if (bc && bc->IsRightEnabled()) reachable = false;
    }
  }
  if (!reachable) return branchStartFork(row, column, sides);
  // The close runs on copies, because row and column are still needed as the fork's position for
  // the starts written further down.
  int cr = row, cc = column, cd = direction;
  std::vector<VeskCell> collected;
  emitBranchEnd(cr, cc, cd, collected);
  int lastRow = cr;
  int r = cr - 1;
  // Climbs from the position the first close reached. Cells whose connection mask is exactly 2 are
  // passed over, a further branch point in the column is closed as well, and anything else settles
  // the row where the walk goes on.
  while (cd == 2) {
    if (r < 0) break;
    ELadderElementConnectable* cell = ConnectableAt(r, cc);
    if (!cell) break;
    int s = 0;
    countConnections(cell, kDirUp, s);
    if (s == 2) {
      --r;
      continue;
    }
    if (s == 1) {
      // The start belongs to the fork, so it must be written before row and column are overwritten
      // with the position reached above.
      emitBranchStart(row, column, sides);
      row = cr;
      column = cc;
      direction = cd;
      return true;
    }
    // The stack is looked up afresh here because the closes before it may have changed its top.
    // Cells gathered by this close are added to the same list, so their starts come out together
    // after the loop.
    if (!m_ladder.branchStack.empty() && At(m_ladder.branchStack.back(), r, cc)) {
      int jr = r, jc = cc, jd = cd;
      emitBranchEnd(jr, jc, jd, collected);
      lastRow = r;
      cd = jd;
      --r;
      continue;
    }
    if (!m_ladder.branchStack.empty() && m_ladder.branchStack.back().column == cc && (s & 2)) {
      lastRow = r;
      --r;
      continue;
    }
    lastRow = r;
    break;
  }
  direction = sides;
  if (!collected.empty()) {
    // The fork gets its own start only if the first gathered cell lies in another row and the fork
    // can go right. After that each gathered cell gets one, in the order collected.
    if (collected.front().y != row && self->IsRightEnabled()) emitBranchStart(row, column, sides);
    for (const VeskCell& p : collected) emitBranchStart(p.y, p.x, 1);
  }
  row = lastRow;
  return true;
}

// Continuation at an open bridge.
bool EVesk_Compiler::branchStartAtBridge(ELadderElement* element, int& row, int& column,
                                         int& direction, int incoming, int sides) {
  auto* self = static_cast<ELadderElementConnectable*>(element);
  // A copy, since the closes that follow can change the stack.
  const BranchPoint t = m_ladder.shortCircuitStack.back();
  // VeskCell takes the column first and the row second, the reverse of the row, column order used
  // by the method parameters. Row 3, column 2 becomes {2, 3}.
  const VeskCell fork{column, row};
  // emitBranchEnd moves row and column, so the fork's position is kept for the starts and for
  // putting the cursor back.
  const int forkRow = row, forkColumn = column;
  std::vector<VeskCell> collected;
  bool forkListed = false;
  // The fork is listed unless it is already the last point stored with the bridge. With a down
  // mask and a right neighbour connected on its left it is listed twice, which is how the two-cell
  // case below can arise.
  if (!(!t.points.empty() && t.points.back() == fork)) {
    collected.push_back(fork);
    forkListed = true;
    ELadderElementConnectable* right = ConnectableAt(row, column + 1);
    if (sides == kDirDown && right && right->IsLeftConnected()) collected.push_back(fork);
  }
  emitBranchEnd(row, column, direction, collected);
  // Closes the remaining branch points of this column while the walk still heads up. Direction and
  // column are tested again after each close because emitBranchEnd may change both.
  while (direction == kDirUp && !m_ladder.branchStack.empty() &&
         m_ladder.branchStack.back().column == column)
    emitBranchEnd(row, column, direction, collected);
  if (sides == kDirRight && self->IsBottomConnected() && incoming != kDirUp) {
    emitBranchStart(forkRow, forkColumn, 4);
    if (!depthTest(forkRow, forkColumn)) return false;
  }
  // Counted after the closes, so it covers the cells they gathered as well as the fork. The case
  // chosen below depends on this total.
  const std::size_t n = collected.size();
  bool makePaths = true;
  if (n == 1 && (direction == kDirRight || incoming == kDirRight)) {
    makePaths = branchStartBridgeOneCell(self, row, column, direction, incoming, forkRow,
                                         forkColumn, forkListed, collected);
  } else if (n == 2 && forkListed && sides == kDirDown && direction == kDirRight) {
    if (!branchStartBridgeTwoCells(self, row, column, direction, forkRow, forkColumn, collected,
                                   makePaths))
      return false;
  } else if (n >= 2 && direction == kDirRight) {
    ELadderElementConnectable* cursor = ConnectableAt(row, column);
    // The cursor cell cannot lead right, so the walk moves to the last gathered cell. That cell is
    // removed from the list because the walk itself now follows its path and no start is due for
    // it.
    if (!(cursor && cursor->IsRightConnected())) {
      row = collected.back().y;
      column = collected.back().x;
      collected.pop_back();
    }
  }
  // False here means a helper has already put the cursor back on the fork, so the gathered cells
  // get no further starts.
  if (!makePaths) return true;
  return branchStartBridgePaths(row, column, direction, sides, collected);
}

// Decides where to go on when one cell was gathered. True asks the caller to write the path
// starts; false means the cursor is back on the fork and no starts are wanted. Unlike in the
// neighbouring methods, false is no depth failure.
bool EVesk_Compiler::branchStartBridgeOneCell(ELadderElementConnectable* self, int& row,
                                              int& column, int& direction, int incoming,
                                              int forkRow, int forkColumn, bool forkListed,
                                              std::vector<VeskCell>& collected) {
  ELadderElementConnectable* right = ConnectableAt(row, column + 1);
  if (right && right->IsLeftConnected()) return true;
  // Keeps the upward scan inside the current rung, so that wires of the rung above are not taken
  // for part of this column.
  const int firstRow = m_ladder.matrixWalker->GetBeginningRowForRung(CurrentRung());
  int r = row - 1;
  ELadderElementConnectable* stop = nullptr;
  for (; r >= firstRow && r >= 0; --r) {
    ELadderElementConnectable* cell = ConnectableAt(r, column);
    if (!cell) break;
    // Plain vertical cells are skipped; the first cell that differs decides. If it is
    // right-connected, a path still lies above and the walk turns up.
    if (!cell->IsLeftEnabled() && !cell->IsRightConnected() && cell->IsBottomConnected()) continue;
    stop = cell;
    break;
  }
  if (stop && stop->IsRightConnected()) {
    direction = kDirUp;
  } else if (forkListed) {
    // A branch point in the cursor's row or the row directly above is closed first. The cursor is
    // then set to the fork regardless of where that close left it.
    if (!m_ladder.branchStack.empty() && m_ladder.branchStack.back().column == column &&
        (m_ladder.branchStack.back().row == row || m_ladder.branchStack.back().row == row - 1))
      emitBranchEnd(row, column, direction, collected);
    row = forkRow;
    column = forkColumn;
    direction = self->IsRightConnected()    ? kDirRight
                : self->IsBottomConnected() ? kDirDown
                                            : kDirRight;
    return false;
  } else if (direction == kDirRight && incoming == kDirUp) {
    direction = kDirUp;
  }
  return true;
}

// The result and makePaths mean different things: the return value is false only when the depth
// test fails, while makePaths tells the caller whether the gathered cells still need their starts.
bool EVesk_Compiler::branchStartBridgeTwoCells(ELadderElementConnectable* self, int& row,
                                               int& column, int& direction, int forkRow,
                                               int forkColumn, std::vector<VeskCell>& collected,
                                               bool& makePaths) {
  ELadderElementConnectable* cursor = ConnectableAt(row, column);
  bool toPaths = cursor && cursor->IsRightEnabled();
  if (!toPaths && cursor && cursor->IsTopEnabled()) {
    int r = row - 1;
    int s = 0;
    for (; r > 0; --r) {
      ELadderElementConnectable* cell = ConnectableAt(r, column);
      if (!cell) break;
      countConnections(cell, kDirUp, s);
      // Bit 8 is masked out before the comparison, so a cell differing from 2 in that bit alone
      // does not stop the climb.
      s &= ~8;
      if (s != 2) break;
    }
    // Bit 1 in the mask of the cell that stopped the climb means the normal path starts are
    // written after all.
    if (s & 1) toPaths = true;
  }
  if (toPaths) return true;
  makePaths = false;
  row = forkRow;
  column = forkColumn;
  direction = self->IsRightConnected()    ? kDirRight
              : self->IsBottomConnected() ? kDirDown
                                          : kDirRight;
  // With the walk back on the fork and heading right, the first gathered cell needs one start
  // here, since the caller skips the common path loop.
  if (direction == kDirRight) {
    emitBranchStart(collected.front().y, collected.front().x, 4);
    if (!depthTest(collected.front().y, collected.front().x)) return false;
  }
  return true;
}

// Writes one start for each gathered cell except the one the walk itself continues through to the
// right. The depth is tested after each start, so a failure stops before the next is written.
bool EVesk_Compiler::branchStartBridgePaths(int row, int column, int direction, int sides,
                                            const std::vector<VeskCell>& collected) {
  bool first = true;
  for (const VeskCell& p : collected) {
    if (direction == kDirRight && p == VeskCell{column, row}) continue;
    emitBranchStart(p.y, p.x, first ? sides : kDirRight);
    // Cleared only after a start was written, so a skipped cursor cell does not use up the side
    // mask meant for the first path. With the cursor cell listed first, the second cell still gets
    // sides and the third gets kDirRight.
    first = false;
    if (!depthTest(p.y, p.x)) return false;
  }
  return true;
}

// The local state of one join closed by processBranchEnd, shared by its
// steps.
struct EVesk_Compiler::BranchEndState {
  ELadderElement* element = nullptr;
  ELadderElementConnectable* self = nullptr;
  // Row in which the join was entered. It must not follow the cursor, because later steps return
  // to it or add its cell to the gathered paths.
  int entryRow = 0;
  std::vector<VeskCell> collected;
  int closeRow = -1, closeColumn = -1, sides = kDirNone;
  std::vector<WalkerPoint> pendingFound;
  // Set by branchEndClassify and narrowed later: furtherJoin and bridge are cleared once a step
  // has dealt with them, and the following steps test the reduced values.
  bool alsoForks = false, furtherJoin = false, bridge = false;
  bool found = false, alsoBranch = false, isShort = false;
  // Position to which a step can return after a close has moved the cursor. Some steps overwrite
  // it on purpose before closing again.
  int savedRow = 0, savedColumn = 0, savedDirection = kDirNone;
};

// Closes the join at the cursor in fixed stages: classify it, close it, follow further joins,
// write a fork at the same place, start the gathered paths and finally go on. Classification has
// to come first because emitBranchEnd moves the cursor and may change the stacks it looks at.
bool EVesk_Compiler::processBranchEnd(ELadderElement* element, int& row, int& column,
                                      int& direction, bool& handled) {
  BranchEndState s;
  s.element = element;
  s.self = static_cast<ELadderElementConnectable*>(element);
  s.entryRow = row;
  branchEndClassify(s, row, column, direction);
  // Save the cursor and close the join: the cursor then holds the join's
  // continuation.
  s.savedRow = row;
  s.savedColumn = column;
  s.savedDirection = direction;
  emitBranchEnd(row, column, direction, s.collected);
  // The stack is examined after the close, so the choice depends on whether branch points are
  // still open. A bridge with none left is finished; otherwise the further joins are followed.
  if (s.bridge && m_ladder.branchStack.empty())
    branchEndBridgeClosed(s, row, column, direction);
  else if (s.bridge && s.furtherJoin && !m_ladder.branchStack.empty())
    branchEndBridgeFurtherJoins(s, row, column, direction);
  else if (s.furtherJoin && !m_ladder.branchStack.empty())
    branchEndFurtherJoins(s, row, column, direction, handled);
  if (!branchEndAlsoForks(s, row, column, direction)) return false;
  if (!branchEndPendingPaths(s, row, column, direction)) return false;
  return branchEndGoOn(s, row, column, direction, handled);
}

// Puts the entry row's cell in front of the gathered ones when it can lead right and the list
// starts in the same column but another row. With entry row 4, column 2 and a list starting with
// {2, 3}, the list then starts {2, 4}, {2, 3}.
void EVesk_Compiler::branchEndEntryRowRule(BranchEndState& s, int c) {
  ELadderElementConnectable* cell = ConnectableAt(s.entryRow, c);
  if (!s.collected.empty() && s.collected.front().x == c && s.collected.front().y != s.entryRow &&
      cell && cell->IsRightEnabled())
    s.collected.insert(s.collected.begin(), VeskCell{c, s.entryRow});
}

// Fills the flags without moving the cursor. At an open bridge the walker's branch type decides:
// none makes it a fork too, short a bridge with a further join, anything else a further join. Away
// from a bridge, only a walk to the right asks whether the end is also a branch or short.
void EVesk_Compiler::branchEndClassify(BranchEndState& s, int row, int column, int direction) {
  if (!m_ladder.shortCircuitStack.empty() && At(m_ladder.shortCircuitStack.back(), row, column)) {
    int d = direction;
    const int type = m_ladder.matrixWalker->GetBranchType(row, column, d, s.closeRow, s.closeColumn,
                                                          s.sides, s.pendingFound);
    if (type == kBranchNone)
      s.alsoForks = true;
    else if (type == kBranchShort)
      s.bridge = s.furtherJoin = true;
    else
      s.furtherJoin = true;
  } else if (direction == kDirRight) {
    s.closeRow = row;
    s.closeColumn = column;
    s.found = m_ladder.matrixWalker->IsBranchEndAlsoBranchOrShort(s.closeRow, column, &s.alsoBranch,
                                                                  &s.isShort);
  }
}

void EVesk_Compiler::branchEndBridgeClosed(BranchEndState& s, int& row, int& column,
                                           int& direction) {
  if (s.savedDirection == kDirRight)
    s.found =
        m_ladder.matrixWalker->IsBranchEndAlsoBranchOrShort(row, column, &s.alsoBranch, nullptr);
  // Cleared so that branchEndPendingPaths no longer skips a gathered cell merely because it is the
  // cursor.
  s.bridge = false;
  ELadderElementConnectable* cursor = ConnectableAt(row, column);
  // The close led to another row whose cell cannot go right, while the join's own cell can. The
  // walk returns to the join's row, and a list holding just that cell is emptied, as the walk
  // itself takes this path.
  if (s.savedDirection == kDirUp && direction == kDirRight && row != s.savedRow &&
      !(cursor && cursor->IsRightEnabled()) && s.self->IsRightEnabled()) {
    row = s.savedRow;
    if (s.collected.size() == 1 && s.collected.front() == VeskCell{column, s.savedRow})
      s.collected.clear();
  }
}

// Closes one more join behind a bridge. The close may move the cursor, but that position serves
// only to check whether the bridge is reached; afterwards the walk resumes from the saved
// position.
void EVesk_Compiler::branchEndBridgeFurtherJoins(BranchEndState& s, int& row, int& column,
                                                 int& direction) {
  ELadderElementConnectable* cursor = ConnectableAt(row, column);
  ELadderElement* rightOfCursor = CellAt(row, column + 1);
  auto* rightConn = ConnectableAt(row, column + 1);
  ELadderElementConnectable* rightOfSaved = ConnectableAt(s.savedRow, s.savedColumn + 1);
  if (direction == kDirRight && s.savedDirection == kDirUp &&
      !(row == s.savedRow && column == s.savedColumn) &&
      (!(cursor && cursor->IsRightEnabled()) ||
       (rightOfCursor && !(rightConn && rightConn->IsLeftEnabled()))) &&
      s.self->IsRightEnabled() && rightOfSaved && rightOfSaved->IsLeftEnabled()) {
    s.savedDirection = kDirRight;
    if (!m_ladder.branchStack.empty() && m_ladder.branchStack.back().column == column &&
        m_ladder.branchStack.back().row < row)
      emitBranchEnd(row, column, direction, s.collected);
    else
      s.furtherJoin = false;
  } else {
    // Saved before the second close, so the walk goes on from the position the first close
    // produced.
    s.savedRow = row;
    s.savedColumn = column;
    s.savedDirection = direction;
    emitBranchEnd(row, column, direction, s.collected);
  }
  // The bridge is dropped only if the second close ended exactly on it. This must be tested before
  // the cursor is restored below.
  if (s.furtherJoin && !m_ladder.shortCircuitStack.empty() &&
      At(m_ladder.shortCircuitStack.back(), row, column))
    m_ladder.shortCircuitStack.pop_back();
  row = s.savedRow;
  column = s.savedColumn;
  direction = s.savedDirection;
  if (direction == kDirUp && s.self->IsRightEnabled() && s.self->IsTopEnabled()) {
    int r = row - 1;
    ELadderElement* stop = nullptr;
    bool missing = false;
    // Looks for the end of a vertical wire run that has no exit to the right. If the cell found
    // there is processed or is still a wire, going up leads nowhere new and the walk turns right
    // in the entry row. A gap in the matrix keeps it going up.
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
      direction = kDirRight;
      row = s.entryRow;
    }
  }
}

// Climbs one column while rows lie below the bound, closing each branch point it stands on and
// passing cells that lead only up. furtherJoin is reused as a flag for having closed at least one;
// if none was closed, the cursor and the gathered cells stay as they were.
void EVesk_Compiler::branchEndWalkUp(BranchEndState& s, int& row, int& column, int& direction,
                                     bool& handled, int bound, bool useT,
                                     const BranchPoint& tEntry) {
  s.furtherJoin = false;
  int r = row, c = column;
  while (r > bound) {
    if (m_ladder.branchStack.empty() || direction != kDirUp) break;
    if (At(m_ladder.branchStack.back(), r, c)) {
      emitBranchEnd(r, c, direction, s.collected);
      s.furtherJoin = true;
    } else {
      ELadderElementConnectable* cell = ConnectableAt(r, c);
      if (!cell || cell->IsRightEnabled() || !cell->IsTopEnabled()) break;
    }
    --r;
  }
  if (!s.furtherJoin) return;
  row = r;
  column = c;
  handled = true;
  if (useT) {
    if (!s.collected.empty()) {
      branchEndEntryRowRule(s, c);
      if (!m_ladder.branchStack.empty() &&
          At(m_ladder.branchStack.back(), tEntry.row, tEntry.column) &&
          !m_ladder.shortCircuitStack.empty()) {
        // The open bridge takes over the gathered cells. Both lists are appended back to front:
        // stored points A, B and gathered cells C, D give B, A, D, C.
        BranchPoint rebuilt{tEntry.row, tEntry.column, tEntry.direction, {}};
        for (auto it = tEntry.points.rbegin(); it != tEntry.points.rend(); ++it)
          rebuilt.points.push_back(*it);
        for (auto it = s.collected.rbegin(); it != s.collected.rend(); ++it)
          rebuilt.points.push_back(*it);
        m_ladder.shortCircuitStack.back() = rebuilt;
      }
    }
  } else if (!m_ladder.branchStack.empty() && m_ladder.branchStack.back().column == c) {
    // Without a bridge, the branch point left on top of the stack in this column takes the
    // gathered cells, in the same reversed order.
    BranchPoint& b = m_ladder.branchStack.back();
    BranchPoint rebuilt{b.row, b.column, b.direction, {}};
    for (auto it = b.points.rbegin(); it != b.points.rend(); ++it) rebuilt.points.push_back(*it);
    for (auto it = s.collected.rbegin(); it != s.collected.rend(); ++it)
      rebuilt.points.push_back(*it);
    b = rebuilt;
  }
  // Emptied so that branchEndPendingPaths writes no starts for cells handled here.
  s.collected.clear();
}

// Follows joins when no bridge type was found. The caller guarantees a non-empty branchStack,
// which the first condition reads. A walk to the right closes another join only if its branch
// point lies higher in the same column.
void EVesk_Compiler::branchEndFurtherJoins(BranchEndState& s, int& row, int& column,
                                           int& direction, bool& handled) {
  if (direction != kDirRight ||
      (m_ladder.branchStack.back().column == column && m_ladder.branchStack.back().row < row))
    emitBranchEnd(row, column, direction, s.collected);
  if (direction == kDirUp && !m_ladder.shortCircuitStack.empty()) {
    // A copy, because branchEndWalkUp closes joins and replaces the top bridge while still reading
    // the old point.
    const BranchPoint t = m_ladder.shortCircuitStack.back();
    if (t.column != column || t.row > row) return;
    // The climb has reached the bridge's own row, so one more close is made here. If the walk then
    // turns right, it goes on from the new cell if that has a right exit, otherwise from the saved
    // one.
    if (t.row == row) {
      s.savedRow = row;
      s.savedColumn = column;
      emitBranchEnd(row, column, direction, s.collected);
      if (direction == kDirRight) {
        ELadderElementConnectable* cursor = ConnectableAt(row, column);
        ELadderElementConnectable* saved = ConnectableAt(s.savedRow, s.savedColumn);
        if (cursor && cursor->IsRightEnabled()) {
          branchEndEntryRowRule(s, s.savedColumn);
        } else if (saved && saved->IsRightEnabled()) {
          row = s.savedRow;
          column = s.savedColumn;
          if (s.collected.size() == 1 && s.collected.front() == VeskCell{s.savedColumn, s.savedRow})
            s.collected.clear();
        }
      }
      return;
    }
    branchEndWalkUp(s, row, column, direction, handled, t.row, true, t);
  } else if (!s.collected.empty() && m_ladder.shortCircuitStack.empty()) {
    if (direction == kDirRight) {
      branchEndEntryRowRule(s, s.savedColumn);
    } else if (direction == kDirUp && !m_ladder.branchStack.empty() &&
               m_ladder.branchStack.back().column == column &&
               m_ladder.branchStack.back().row < row) {
      // With useT false the last argument is not read. The bound of 0 ends the climb on reaching
      // the top row.
      branchEndWalkUp(s, row, column, direction, handled, 0, false, BranchPoint{});
    }
  }
}

// Writes a start when the closed join is a fork at the same time. It is skipped while a further
// join is pending and branch points are still open, and true then simply means there was nothing
// to do.
bool EVesk_Compiler::branchEndAlsoForks(BranchEndState& s, int row, int column, int direction) {
  if (!((!s.furtherJoin || m_ladder.branchStack.empty()) && s.alsoForks)) return true;
  int sides = s.sides;
  if (s.self->IsBottomConnected() && direction != kDirUp)
    sides = kDirDown;
  else if (s.self->IsTopConnected() && direction != kDirDown)
    sides = kDirUp;
  emitBranchStart(row, column, sides);
  if (!depthTest(row, column)) return false;
  // The start just written already covers the cursor cell, so a list holding only that cell is
  // emptied to avoid a second start for it.
  if (direction == kDirRight && s.collected.size() == 1 &&
      s.collected.front() == VeskCell{column, row})
    s.collected.clear();
  return true;
}

bool EVesk_Compiler::branchEndPendingPaths(BranchEndState& s, int& row, int& column,
                                           int& direction) {
  std::vector<VeskCell>& collected = s.collected;
  // The count is fixed and each cell is copied, because emitBranchEnd below receives the same
  // vector and may append to it while the loop runs.
  const std::size_t n = collected.size();
  for (std::size_t i = 0; i < n; ++i) {
    const VeskCell p = collected[i];
    const bool isCursor = p == VeskCell{column, row};
    if (isCursor && s.bridge && direction == kDirRight) continue;
    // A single gathered cell directly below the open branch point closes that point if the cell
    // above has no right connection. For {2, 5} this means a point in row 4, column 2; the walk
    // then goes on in row 5.
    if (n == 1 && !m_ladder.branchStack.empty() && m_ladder.branchStack.back().row == p.y - 1 &&
        m_ladder.branchStack.back().column == p.x && direction == kDirRight) {
      ELadderElementConnectable* above = ConnectableAt(p.y - 1, p.x);
      if (!(above && above->IsRightConnected())) {
        emitBranchEnd(row, column, direction, collected);
        row = p.y;
        column = p.x;
        break;
      }
    }
    // The last of several cells is where the walk already stands, so it is followed directly and
    // needs no start.
    if (i + 1 == n && n > 1 && isCursor && direction == kDirRight) continue;
    // The cursor cell has no way right, so the walk moves to this cell's row and takes over its
    // path instead of writing a start. Later cells are compared with the new row.
    if (direction == kDirRight && p.x == column && p.y != row) {
      ELadderElementConnectable* cursor = ConnectableAt(row, column);
      if (!cursor || !cursor->IsRightConnected()) {
        row = p.y;
        continue;
      }
    }
    emitBranchStart(p.y, p.x, 1);
    if (!depthTest(p.y, p.x)) return false;
  }
  return true;
}

// Ends the join. If its cell was also recognised as a branch or short, the cursor returns to the
// saved position and the cell is processed again in that role; otherwise the walk goes on from
// where the earlier stages left it.
bool EVesk_Compiler::branchEndGoOn(BranchEndState& s, int& row, int& column, int& direction,
                                   bool& handled) {
  if (direction == kDirDown) s.isShort = false;
  if (!s.found && !s.isShort) return true;
  row = s.savedRow;
  column = s.savedColumn;
  direction = s.savedDirection;
  // Tested before found, so a cell that is also a branch is taken as a short circuit. The reuse
  // flag lets an already open bridge at the closing cell stand instead of being opened twice.
  if (s.alsoBranch) {
    std::vector<VeskCell> none;
    return processShortCircuit(s.element, row, column, direction, handled, s.closeRow,
                               s.closeColumn, s.savedDirection, none, true);
  }
  if (s.found)
    return processBranch(s.element, row, column, direction, handled, s.savedDirection, false);
  handled = true;
  return processShunt(s.element, row, column, direction);
}

// Opens a bridge closing at closeRow, closeColumn and runs processBranch inside it. Before that it
// settles two things: whether the walk should turn right instead of up, and whether a new stack
// entry is needed. Cells gathered by joins closed here go into pending and are stored with the
// entry.
bool EVesk_Compiler::processShortCircuit(ELadderElement* element, int& row, int& column,
                                         int& direction, bool& handled, int closeRow,
                                         int closeColumn, int incoming,
                                         std::vector<VeskCell>& pending, bool reuse) {
  bool push = true;
  int entryDirection = direction;
  auto* self = static_cast<ELadderElementConnectable*>(element);
  if (direction == kDirRight && !m_ladder.shortCircuitStack.empty()) {
    const BranchPoint& t = m_ladder.shortCircuitStack.back();
    if (At(t, row, column) && t.direction == kDirRight) {
      // Only direction turns up; entryDirection stays right, and that is the value stored if the
      // bridge is pushed.
      if (self->IsTopConnected()) direction = kDirUp;
    } else if (reuse && At(t, closeRow, closeColumn) && t.direction == kDirRight) {
      push = false;
    }
  }
  bool skipPush = false;
  if (incoming == kDirRight && direction == kDirUp && column == closeColumn) {
    ELadderElementConnectable* closing = ConnectableAt(closeRow, closeColumn);
    // One row above the closing cell with a cell to the right that is not joined to it: if the
    // closing cell leads right, the walk does too. If that bridge is already open, the branch is
    // processed at once without a second entry.
    if (row == closeRow - 1 && CellAt(row, column + 1)) {
      ELadderElementConnectable* right = ConnectableAt(row, column + 1);
      if (right && !right->IsLeftConnected() && closing && closing->IsRightConnected()) {
        direction = entryDirection = kDirRight;
        if (!m_ladder.shortCircuitStack.empty() &&
            At(m_ladder.shortCircuitStack.back(), closeRow, closeColumn))
          return processBranch(element, row, column, direction, handled, kDirRight, true);
      }
    } else if (row == closeRow - 1) {
      if (closing && closing->IsRightConnected() && pending.empty()) {
        if (!m_ladder.shortCircuitStack.empty()) {
          if (m_ladder.shortCircuitStack.back().row != closeRow) {
            direction = entryDirection = kDirRight;
            push = false;
          }
        } else {
          // With no bridge open, the column above decides. Cells connected only upwards are
          // skipped; the walk turns right without a new entry if the scan runs off the top, hits a
          // gap or meets a left-connected cell.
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
            direction = entryDirection = kDirRight;
            push = false;
          }
        }
      }
      if (!m_ladder.branchStack.empty() && m_ladder.branchStack.back().column == column &&
          m_ladder.branchStack.back().row < row) {
        // A copy, since emitBranchEnd is called below and may change the stack it came from.
        const BranchPoint b = m_ladder.branchStack.back();
        if (b.direction == kDirRight) {
          bool allUp = true;
          // Checks only the rows strictly between the cursor and the branch point: for rows 5 and
          // 2 these are 4 and 3. If the point is directly above, nothing is checked and the way
          // counts as clear.
          for (int r = row - 1; r > b.row; --r) {
            ELadderElementConnectable* cell = ConnectableAt(r, column);
            if (!cell || !cell->IsTopConnected() || cell->IsRightConnected()) allUp = false;
          }
          if (allUp) {
            // Closed on copies, so the cursor stays put; only the gathered cells come back,
            // through pending.
            int br = b.row, bc = column, bd = direction;
            emitBranchEnd(br, bc, bd, pending);
            // The same closing cell is already on top of the stack with an upward direction, so no
            // duplicate is pushed.
            if (!m_ladder.shortCircuitStack.empty() &&
                At(m_ladder.shortCircuitStack.back(), closeRow, closeColumn) &&
                m_ladder.shortCircuitStack.back().direction == kDirUp)
              skipPush = true;
          }
        } else if (!push) {
          if (b.direction == kDirUp && m_ladder.shortCircuitStack.empty()) {
            int br = b.row, bc = column, bd = direction;
            emitBranchEnd(br, bc, bd, pending);
          }
          skipPush = true;
        }
      }
    } else if (row == closeRow) {
      ELadderElement* above = CellAt(row - 1, column);
      ELadderElementConnectable* aboveRight = ConnectableAt(row - 1, column + 1);
      // A touched cell above was already passed by an upward scan. If its right neighbour is not
      // connected to it either, the walk goes right instead of up.
      if (above && above->IsTouched() && aboveRight && !aboveRight->IsLeftConnected())
        direction = entryDirection = kDirRight;
    }
  }
  // Pushed after all closes above, so that pending is complete when it is stored.
  if (push && !skipPush)
    m_ladder.shortCircuitStack.push_back(
        BranchPoint{closeRow, closeColumn, entryDirection, pending});
  // Set only around processBranch. The result is kept in a variable so that the flag is cleared on
  // failure as well.
  m_ladder.inShortCircuit = true;
  const bool result = processBranch(element, row, column, direction, handled, incoming, true);
  m_ladder.inShortCircuit = false;
  return result;
}
