// logic_compiler (library): EBin_CompileMatrixWalker, rung trace and branch
// typing: where a rung is fed from the left rail, following plain wires
// from element to element, counting the open sides of a cell, telling
// whether a vertical path was taken, classifying junctions; and the
// walker's debug walk and log entries.
#include <algorithm>

#include "base/ebin_ids.h"
#include "data/ladder.h"
#include "lumo/gfile.h"
#include "matrix/ebin_compilematrixwalker.h"
#include "matrix/ebin_compilematrixwalker_inline.h"
#include "matrix/ebin_compilematrixwalker_kinds.h"
#include "platform/stagedfile.h"

using logic_compiler::kDirDown;
using logic_compiler::kDirLeft;
using logic_compiler::kDirNone;
using logic_compiler::kDirRight;
using logic_compiler::kDirUp;
using logic_compiler::ebin_ids::IsContactKind;
using logic_compiler::ebin_ids::IsDataKind;
using logic_compiler::ebin_ids::IsFunctionKind;
using logic_compiler::ebin_ids::IsWireKind;

namespace {

bool IsBoxOrOutput(int t) { return IsFunctionKind(t) || t == LADDER_DATA_OUTPUT; }

// Every element class of data/ladder.h is connectable: its kinds say so at
// once, any other element is asked for its class.
ELadderElementConnectable* AsConnectable(ELadderElement* e) {
  if (!e) return nullptr;
  if (logic_compiler::matrix_kinds::IsConnectableKind(e->GetKind()) ||
      e->IsKindOf(RUNTIME_CLASS(ELadderElementConnectable)))
    return static_cast<ELadderElementConnectable*>(e);
  return nullptr;
}

// The cell one step in direction from (row, column).
void Step(int direction, int& row, int& column) {
  switch (direction) {
    case kDirRight: ++column; break;
    case kDirUp: --row; break;
    case kDirDown: ++row; break;
    case kDirLeft: --column; break;
    default: break;
  }
}

}  // namespace

bool EBin_CompileMatrixWalker::InitTraceForRung(int rung, int& row, int& column) {
  row = GetBeginningRowForRung(rung);
  if (row < 0) return false;
  column = 1;
  m_nTraceRung = rung;
  m_nLastRailRow = -1;
  return true;
}

bool EBin_CompileMatrixWalker::FindLeftRailConnection(int& row, int& column) {
  // The rung's last row (GetEndingRowForRung, asked only where it would fail).
  const int end = m_pRungStartRows && m_nTraceRung >= 0 && m_nTraceRung < m_nRungs
                      ? m_pRungStartRows->GetData()[m_nTraceRung + 1] - 1
                      : GetEndingRowForRung(m_nTraceRung);
  if (end < 0) return false;
  if (m_nLastRailRow >= 0) row = m_nLastRailRow + 1;
  if (row < 0) row = 0;  // rows above the matrix hold nothing
  column = 1;
  // Down the first column of the rung's rows that the matrix holds, a
  // row's length apart.
  const int last = m_pMatrix && m_pMatrix->GetCols() > 1 ? std::min(end, m_pMatrix->GetRows() - 1) : -1;
  if (row > last) {
    if (row <= end) row = end + 1;
    return false;
  }
  const std::unique_ptr<ELadderElement>* cell = m_pMatrix->Row(row) + 1;
  const int stride = m_pMatrix->GetCols();
  for (; row <= last; ++row, cell += stride) {
    ELadderElement* e = cell->get();
    if (e && ((e->GetFlags() & kLadderFlagRailFed) ||
              logic_compiler::matrix_kinds::IsWholeRungElement(e))) {
      m_nLastRailRow = row;
      return true;
    }
  }
  row = end + 1;
  return false;
}

ELadderElement* EBin_CompileMatrixWalker::TraceToNextElement(int& row, int& column, int& direction) {
  if (m_nLastRailRow < 0 && !FindLeftRailConnection(row, column)) return nullptr;
  auto inside = [this](int r, int c) { return c >= 1 && c < m_nColumns && r >= 0 && r < m_nRows; };
  if (!inside(row, column)) return nullptr;
  ELadderElement* first = CellAt(row, column);
  if (!first) return nullptr;
  // Most calls stand on an element already: it is the answer at once, and
  // only a wire (or a box's side passed up or down) is followed below.
  const int kind = first->GetKind();
  if (!IsWireKind(kind) && ((kind != LADDER_FUNCTION_SEGMENT && kind != LADDER_DATA_OUTPUT) ||
                            (direction != kDirUp && direction != kDirDown))) {
    first->Touch(1);
    return first;
  }
  return FollowWires(first, row, column, direction);
}

ELadderElement* EBin_CompileMatrixWalker::FollowWires(ELadderElement* cell, int& rowOut, int& columnOut,
                                                      int& directionOut) {
  // The cursor in locals, put back where the walk ends.
  int row = rowOut, column = columnOut, direction = directionOut;
  auto end = [&](ELadderElement* answer) {
    rowOut = row;
    columnOut = column;
    directionOut = direction;
    return answer;
  };
  // A closed loop of wires would lead the cursor round for ever. The walk
  // is determined by (cell, direction): it has met a loop when it comes
  // back to a saved state (the save point moves on at powers of two, so a
  // loop is seen within twice its length plus the way into it); and it
  // never takes more steps than there are such states.
  const long maxSteps = 4L * m_nRows * m_nColumns + 1;
  int savedRow = row, savedColumn = column, savedDirection = direction;
  long power = 1, sinceSave = 0;
  for (long steps = 0; steps < maxSteps; ++steps) {
    cell->Touch(1);
    const int t = cell->GetKind();
    int next = kDirRight;
    int exits = 0;
    if (IsWireKind(t) && logic_compiler::matrix_kinds::IsConnectableKind(t)) {
      // A wire cell leaves by its connected sides but the one it came in
      // by; in the first column, by its left side to the rail as well.
      const auto* c = static_cast<const ELadderElementConnectable*>(cell);
      int open = 0;
      exits = ConnectionsOf(c, direction, open);
      if (direction != kDirRight && column == 1 && !c->IsLeftConnected() && c->IsLeftEnabled()) {
        open |= kDirLeft;
        ++exits;
      }
      next = open;
    } else if (!WireStep(cell, t, row, column, direction, next, exits)) {
      return end(cell);
    }
    if (exits != 1) return end(cell);  // a junction or a dead end
    direction = next;
    Step(direction, row, column);
    if (column < 1 || column >= m_nColumns || row < 0 || row >= m_nRows) return end(nullptr);
    cell = CellAt(row, column);
    if (!cell) return end(nullptr);
    if (row == savedRow && column == savedColumn && direction == savedDirection) return end(nullptr);  // a loop
    if (++sinceSave == power) {
      savedRow = row;
      savedColumn = column;
      savedDirection = direction;
      power *= 2;
      sinceSave = 0;
    }
  }
  return end(nullptr);
}

// One cell of TraceToNextElement's walk that is not a plain wire (t its
// kind, the walk at row and column going direction): false when the walk
// ends at it, else the way on (next) and the number of ways (exits).
bool EBin_CompileMatrixWalker::WireStep(ELadderElement* cell, int t, int row, int column,
                                        int direction, int& next, int& exits) {
  bool pass = false;
  if (IsWireKind(t)) {
    // goes on
  } else if (t == LADDER_FUNCTION_SEGMENT || t == LADDER_DATA_OUTPUT) {
    if (direction != kDirUp && direction != kDirDown) return false;
    pass = true;
  } else {
    return false;
  }
  ELadderElementConnectable* c = AsConnectable(cell);
  if (!c) return false;
  next = kDirRight;
  exits = 0;
  if (direction != kDirRight) {
    if (c->IsLeftConnected() || pass) {
      if (!pass) {
        next = kDirLeft;
        exits = 1;
      } else if (direction == kDirUp && t == LADDER_FUNCTION_SEGMENT) {
        auto* segment = DYNAMIC_DOWNCAST(ELadderFunctionSegment, cell);
        const HOperandDetails* details = segment ? segment->GetOutputOperandDetails() : nullptr;
        if (details && details->GetIdentifier() && details->GetIdentifier()[0]) {
          next = kDirLeft;
          exits = 1;
        }
      }
    } else if (column == 1 && IsWireKind(t) && c->IsLeftEnabled()) {
      next = kDirLeft;  // the rail
      exits = 1;
    }
  }
  if (c->IsRightConnected() && direction != kDirLeft) {
    bool counts = true;
    if (pass && direction == kDirUp && t == LADDER_FUNCTION_SEGMENT) {
      ELadderElement* right = CellAt(row, column + 1);
      if (right && right->GetKind() == LADDER_FUNCTION_SEGMENT) {
        auto* segment = DYNAMIC_DOWNCAST(ELadderFunctionSegment, right);
        const HOperandDetails* details = segment ? segment->GetInputOperandDetails() : nullptr;
        if (!details) {
          counts = false;
        } else {
          int dt = details->GetDataType();
          if (dt == DT_FROM_CALLED_BLOCK && segment->GetParent()) {
            const CString name = segment->GetParent()->GetName();
            int index = -1;
            if (!name.IsEmpty() && m_pFillPtrs && m_pFillPtrs->pBlockIndexer)
              m_pFillPtrs->pBlockIndexer->GetIndexOfSubroutineBlock(name, index);
            if (index >= 0) dt = ResolveSubrParamDataType(index, details->GetIdentifier());
          }
          counts = dt != DT_NO_FLOW;
        }
      }
    }
    if (counts) {
      next = kDirRight;
      ++exits;
    }
  }
  if (c->IsBottomConnected() && direction != kDirUp) {
    next = kDirDown;
    ++exits;
  }
  if (c->IsTopConnected() && direction != kDirDown) {
    next = kDirUp;
    ++exits;
  }
  return true;
}

int EBin_CompileMatrixWalker::CountConnections(ELadderElementConnectable* element, int direction, int& sides) {
  return ConnectionsOf(element, direction, sides);
}

bool EBin_CompileMatrixWalker::HaveWeBeenDownThisPath(int direction, int row, int column) {
  // The walk only moves up or down one column: it ends within the rows.
  for (int steps = 0; steps <= m_nRows; ++steps) {
    Step(direction, row, column);
    ELadderElementConnectable* cell = AsConnectable(CellAt(row, column));
    if (!cell) return false;
    const int t = cell->GetKind();
    const bool box = IsBoxOrOutput(t);
    int sides = 0;
    int n = CountConnections(cell, direction, sides);
    if (box && n >= 1 && (sides & kDirLeft)) {
      sides &= ~kDirLeft;
      --n;
    }
    if ((!IsWireKind(t) && !box) || n != 1 || (sides & (kDirRight | kDirLeft))) {
      if (cell->IsProcessed()) return true;
      return direction == kDirUp && sides == kDirLeft;
    }
    direction = sides;
  }
  return false;
}

// The walk of GetBranchType: where it stands, the way it came, what it has
// found so far, and the caller's out arguments it fills in.
struct EBin_CompileMatrixWalker::BranchTrace {
  static constexpr int kInsideBranch = 4;  // reported as a branch
  static constexpr int kGoesOn = -1;       // a step that leaves the walk going
  int type = 0;
  int looked = 0;
  int joins = 0;
  int joinRow = -1;
  bool first = true;
  WalkerPoint p;
  int d = 0;
  int& direction;
  int& closeRow;
  int& closeColumn;
  int& sides;
  std::vector<WalkerPoint>& pending;

  int Result() const { return type == kInsideBranch ? logic_compiler::kBranchBranch : type; }
};

int EBin_CompileMatrixWalker::GetBranchType(int row, int column, int& direction, int& closeRow,
                                            int& closeColumn, int& sides,
                                            std::vector<WalkerPoint>& pending) {
  BranchTrace t{.p = WalkerPoint{column, row},
                .d = direction,
                .direction = direction,
                .closeRow = closeRow,
                .closeColumn = closeColumn,
                .sides = sides,
                .pending = pending};
  if (closeRow >= 0 && closeRow != row) {
    t.first = false;
    t.p = WalkerPoint{closeColumn, closeRow};
  }
  ELadderElement* cell = CellAt(t.p.y, t.p.x);
  if (!cell) return logic_compiler::kBranchDangling;
  while (cell) {
    cell->Touch(1);
    ELadderElementConnectable* c = AsConnectable(cell);
    if (!c) return t.Result();
    ++t.looked;
    int mask = 0;
    const int n = BranchExits(c, t, mask);
    if (n == 0) return t.Result();
    ELadderElement* next = nullptr;
    const int step = n == 1 ? BranchSingleExit(t, mask, next) : BranchJunction(t, mask, next);
    if (step != BranchTrace::kGoesOn) return step;
    if (!next) return t.Result();
    cell = next;
  }
  return t.Result();
}

// The sides the walk may leave a cell by (mask) and their count.
int EBin_CompileMatrixWalker::BranchExits(ELadderElementConnectable* c, const BranchTrace& t,
                                          int& mask) {
  const WalkerPoint& p = t.p;
  const int d = t.d;
  const int kind = c->GetKind();
  const bool box = IsBoxOrOutput(kind);
  mask = 0;
  int n = 0;
  if (c->IsBottomConnected() && d != kDirUp && !HaveWeBeenDownThisPath(kDirDown, p.y, p.x)) {
    mask = kDirDown;
    n = 1;
  }
  if (c->IsTopConnected() && d != kDirDown && t.first &&
      !HaveWeBeenDownThisPath(kDirUp, p.y, p.x)) {
    mask |= kDirUp;
    ++n;
  }
  if (d != kDirRight) {
    // A left-connected cell, a contact, a call or a box part: the left
    // side is a way in (a box's only when power flows through it going
    // down).
    if (c->IsLeftConnected() || IsContactKind(kind) || kind == LADDER_CALL || box) {
      if (!box || (d == kDirDown && IsFunctionKind(kind) && c->PowerCanFlowLeftToRight())) {
        mask |= kDirLeft;
        ++n;
      }
    } else if (p.x == 1 && IsWireKind(kind) && c->IsLeftEnabled()) {
      mask |= kDirLeft;
      ++n;
    }
  }
  if (c->IsRightConnected() && d != kDirLeft) {
    ELadderElement* right = CellAt(p.y, p.x + 1);
    bool counts = true;
    if (box) {
      counts = !(right && IsDataKind(right->GetKind()));
    } else if (auto* ps = logic_compiler::matrix_kinds::AsParamSegment(right)) {
      const HOperandDetails* details = ps->GetInputOperandDetails();
      counts = !(details && details->GetDataType() == DT_NO_FLOW);
    }
    if (counts) {
      mask |= kDirRight;
      ++n;
    }
  }
  return n;
}

// A cell with one way out: a way left closes the walk, a way right ends
// it, a way down goes on to the cell below (next).
int EBin_CompileMatrixWalker::BranchSingleExit(BranchTrace& t, int mask, ELadderElement*& next) {
  using logic_compiler::kBranchBranch;
  using logic_compiler::kBranchNone;
  using logic_compiler::kBranchShort;
  constexpr int kInsideBranch = BranchTrace::kInsideBranch;
  if (mask == kDirLeft) {
    if ((t.type == kBranchNone || t.type == kInsideBranch) && !t.pending.empty()) {
      t.closeRow = t.pending.back().y;
      t.closeColumn = t.p.x;
      t.pending.pop_back();
      return kBranchShort;
    }
    return kBranchBranch;
  }
  if (mask == kDirRight) {
    if (t.type == kInsideBranch) {
      if (t.joins > 0) {
        t.type = kBranchShort;
        t.closeRow = t.joinRow;
        t.closeColumn = t.p.x;
      } else {
        t.type = kBranchNone;
      }
    } else {
      t.type = t.type == kBranchBranch ? kInsideBranch : kBranchNone;
    }
    if (t.sides < 0) t.sides = kDirRight;
    return t.Result();
  }
  ++t.p.y;
  t.d = kDirDown;
  t.sides = kDirDown;
  if (t.p.y >= m_nRows) return t.Result();
  next = CellAt(t.p.y, t.p.x);
  return BranchTrace::kGoesOn;
}

// A cell with more than one way out: the first cell of the walk chooses the
// direction the caller goes on in; a way left is a join, a way right a
// branch out, and the walk goes down past them.
int EBin_CompileMatrixWalker::BranchJunction(BranchTrace& t, int mask, ELadderElement*& next) {
  using logic_compiler::kBranchBranch;
  using logic_compiler::kBranchNone;
  using logic_compiler::kBranchShort;
  constexpr int kInsideBranch = BranchTrace::kInsideBranch;
  WalkerPoint& p = t.p;
  if (t.looked == 1) {
    if (t.sides != 0) mask &= ~t.sides;
    if (t.first) {
      if (mask & kDirUp) {
        t.direction = kDirUp;
        if (t.d == kDirRight && !(mask & kDirRight)) t.type = kInsideBranch;
      } else if (mask & kDirRight) {
        t.direction = kDirRight;
        if (t.d == kDirRight) t.type = kInsideBranch;
      } else if (mask & kDirDown) {
        t.direction = kDirDown;
      }
      mask &= ~t.direction;
    }
  }
  if (mask & kDirLeft) {
    ++t.joins;
    t.joinRow = p.y;
    if (t.type == kBranchNone || (mask & kDirRight)) {
      if (t.type == kInsideBranch || t.type == kBranchNone) {
        t.closeRow = p.y;
        t.closeColumn = p.x;
        t.type = kBranchShort;
      } else {
        t.type = kInsideBranch;
      }
      mask &= ~kDirRight;
    } else if (t.type != kInsideBranch) {
      t.type = kBranchBranch;
    }
    if (!(t.sides & kDirDown)) t.sides |= kDirLeft;
    if (t.type != kBranchShort && (mask & kDirDown)) {
      t.d = kDirDown;
      ++p.y;
      if (p.y < m_nRows) next = CellAt(p.y, p.x);
      mask &= ~kDirDown;
    }
    mask &= ~kDirLeft;
  } else if (mask & kDirRight) {
    if (t.type == kInsideBranch) {
      if (t.joins > 0) {
        if (!t.pending.empty()) t.pending.pop_back();
        t.closeRow = t.joinRow;
        t.closeColumn = p.x;
        t.type = kBranchShort;
      }
    } else {
      t.type = t.type == kBranchBranch ? kInsideBranch : kBranchNone;
    }
    if (!(t.sides & kDirDown)) t.sides |= kDirRight;
    if (t.type != kBranchShort && (mask & kDirDown)) {
      t.pending.push_back(p);
      t.d = kDirDown;
      ++p.y;
      if (p.y < m_nRows) next = CellAt(p.y, p.x);
      mask &= ~kDirDown;
    }
    mask &= ~kDirRight;
  } else {
    ++p.y;
    t.sides |= kDirDown;
    t.d = kDirDown;
    if (p.y < m_nRows) next = CellAt(p.y, p.x);
    mask &= ~kDirDown;
  }
  return mask != 0 ? t.Result() : BranchTrace::kGoesOn;
}

bool EBin_CompileMatrixWalker::IsBranchEndAlsoBranchOrShort(int& row, int column, bool* alsoBranch, bool* isShort) {
  ELadderElementConnectable* cell = AsConnectable(CellAt(row, column));
  if (!cell) return false;
  bool found = false, twoRights = false, rightSeen = false, startRight = false;
  int n = 0, lastLeft = -1, lastRight = -1;
  if (cell->IsBottomConnected()) {
    startRight = cell->IsRightConnected();
    // The walk moves down one column: it ends at the last row.
    for (int r = row + 1;; ++r) {
      ELadderElementConnectable* c = AsConnectable(CellAt(r, column));
      if (!c) break;
      c->Touch(1);
      const int t = c->GetKind();
      if (c->IsLeftConnected() || IsContactKind(t) || t == LADDER_CALL) {
        lastLeft = r;
        ++n;
        found = true;
      }
      bool leave = false;
      if (c->IsRightConnected()) {
        if (n == 1) row = r;
        if (rightSeen) twoRights = true;
        lastRight = r;
        rightSeen = true;
        if (!alsoBranch) leave = true;
      }
      if (!leave && !c->IsBottomConnected()) leave = true;
      if (!leave && found && twoRights) {
        if (alsoBranch) *alsoBranch = true;
        leave = true;
      }
      if (leave) break;
    }
    if (found && rightSeen && n >= 1 && alsoBranch) {
      if (twoRights && !startRight) {
        lastLeft = std::min(lastLeft, row);
        row = lastLeft;
        *alsoBranch = true;
      } else if (startRight) {
        row = lastRight > row && lastRight < lastLeft ? lastRight : lastLeft;
        *alsoBranch = true;
      }
    }
  }
  if (isShort && !found && !twoRights && rightSeen) *isShort = true;
  return found;
}

// ---- debug walk and log -----------------------------------------------------

int EBin_CompileMatrixWalker::ExploreVorn() {
  if (!m_pReporter || !m_pFillPtrs || !m_pFillPtrs->pControlTextIndexer || !m_pCellProxy) return Fail(0, 4058);
  int rungs = 0, rows = 0, columns = 0;
  if (!GetMatrixSizes(rungs, rows, columns)) return Fail(0, 4069);
  _InstructionProxy* proxy = m_pCellProxy;
  for (int rung = 0; rung < rungs; ++rung) {
    const int rungRows = GetNumberOfRowsForRung(rung);
    for (int column = 1; column < columns; ++column)
      for (int row = 0; row < rungRows; ++row)
        if (!GetInstructionProxyForElement(rung, row, column, proxy)) return Fail(0, 4086);
  }
  if (m_nLogFile) {
    for (const char* line : {" ", " ", " ***BEGIN ZX CALLS***", " ", " "})
      m_pHelper->DebugTextLineOutput(m_pLogFile.get(), line);
  }
  return 1;
}

int EBin_CompileMatrixWalker::MakeLogFileEntry(int rung, int row, int column, _InstructionProxy* proxy) {
  if (!m_nLogFile) return 1;
  if (m_nLogError) return 0;  // said once, when the system refused the log
  if (m_pHelper && m_pHelper->DebugRungRowColumnOutput(m_pLogFile.get(), rung, row, column) &&
      m_pHelper->DebugTextInstructionOutput(m_pLogFile.get(), proxy, m_bListWires, m_bListKinds))
    return 1;
  // A log the system refused (full disk, file-size limit) is named once
  // with its reason; anything else is the walker's own failure.
  if (m_pLogFile && m_pLogFile->LastError()) {
    m_nLogError = m_pLogFile->LastError();
    CString name = m_pLogStaged ? CString(m_pLogStaged->Target().c_str()) : CString();
    logic_compiler::ReportWriteFailure(m_pReporter.get(), name.GetString(), m_nLogError);
    return 0;
  }
  return Fail(0, 4126);
}
