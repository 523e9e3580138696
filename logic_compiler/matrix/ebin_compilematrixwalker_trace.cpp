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

// The data type that stops a trace through a segment and hides a right
// exit into a parameterised call's segment (a value of the instruction
// database's data-type enumeration).
constexpr int kDataTypeStopsTrace = 27;
constexpr int kDataTypeFromCalledBlock = 30;

bool IsBoxOrOutput(int t) { return IsFunctionKind(t) || t == LADDER_DATA_OUTPUT; }

ELadderElementConnectable* AsConnectable(ELadderElement* e) {
  return e && e->IsKindOf(RUNTIME_CLASS(ELadderElementConnectable)) ? static_cast<ELadderElementConnectable*>(e)
                                                                    : nullptr;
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
  const int end = GetEndingRowForRung(m_nTraceRung);
  if (end < 0) return false;
  if (m_nLastRailRow >= 0) row = m_nLastRailRow + 1;
  if (row < 0) row = 0;  // rows above the matrix hold nothing
  column = 1;
  for (; row <= end; ++row) {
    ELadderElement* cell = CellAt(row, 1);
    if (cell && (cell->IsWREElement() || (cell->GetFlags() & kLadderFlagRailFed))) {
      m_nLastRailRow = row;
      return true;
    }
  }
  return false;
}

ELadderElement* EBin_CompileMatrixWalker::TraceToNextElement(int& row, int& column, int& direction) {
  if (m_nLastRailRow < 0 && !FindLeftRailConnection(row, column)) return nullptr;
  auto inside = [this](int r, int c) { return c >= 1 && c < m_nColumns && r >= 0 && r < m_nRows; };
  if (!inside(row, column)) return nullptr;
  ELadderElement* cell = CellAt(row, column);
  if (!cell) return nullptr;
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
    bool pass = false;
    if (IsWireKind(t)) {
      // goes on
    } else if (t == LADDER_FUNCTION_SEGMENT || t == LADDER_DATA_OUTPUT) {
      if (direction != kDirUp && direction != kDirDown) return cell;
      pass = true;
    } else {
      return cell;
    }
    ELadderElementConnectable* c = AsConnectable(cell);
    if (!c) return cell;
    int next = kDirRight;
    int exits = 0;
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
            if (dt == kDataTypeFromCalledBlock && segment->GetParent()) {
              const CString name = segment->GetParent()->GetName();
              int index = -1;
              if (!name.IsEmpty() && m_pFillPtrs && m_pFillPtrs->pBlockIndexer)
                m_pFillPtrs->pBlockIndexer->GetIndexOfSubroutineBlock(name, index);
              if (index >= 0) dt = ResolveSubrParamDataType(index, details->GetIdentifier());
            }
            counts = dt != kDataTypeStopsTrace;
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
    if (exits != 1) return cell;  // a junction or a dead end
    direction = next;
    Step(direction, row, column);
    if (!inside(row, column)) return nullptr;
    cell = CellAt(row, column);
    if (!cell) return nullptr;
    if (row == savedRow && column == savedColumn && direction == savedDirection) return nullptr;  // a loop
    if (++sinceSave == power) {
      savedRow = row;
      savedColumn = column;
      savedDirection = direction;
      power *= 2;
      sinceSave = 0;
    }
  }
  return nullptr;
}

int EBin_CompileMatrixWalker::CountConnections(ELadderElementConnectable* element, int direction, int& sides) {
  sides = 0;
  int count = 0;
  if (!element) return 0;
  if (element->IsBottomConnected() && direction != kDirUp) {
    sides |= kDirDown;
    ++count;
  }
  if (element->IsTopConnected() && direction != kDirDown) {
    sides |= kDirUp;
    ++count;
  }
  if (element->IsRightConnected() && direction != kDirLeft) {
    sides |= kDirRight;
    ++count;
  }
  if (element->IsLeftConnected() && direction != kDirRight) {
    sides |= kDirLeft;
    ++count;
  }
  return count;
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

int EBin_CompileMatrixWalker::GetBranchType(int row, int column, int& direction, int& closeRow, int& closeColumn,
                                            int& sides, std::vector<WalkerPoint>& pending) {
  using logic_compiler::kBranchBranch;
  using logic_compiler::kBranchDangling;
  using logic_compiler::kBranchNone;
  using logic_compiler::kBranchShort;
  constexpr int kInsideBranch = 4;  // reported as a branch
  int type = 0;
  int looked = 0;
  int joins = 0;
  int joinRow = -1;
  bool first = true;
  WalkerPoint p{column, row};
  int d = direction;
  auto result = [&type]() { return type == kInsideBranch ? kBranchBranch : type; };

  if (closeRow >= 0 && closeRow != row) {
    first = false;
    p = WalkerPoint{closeColumn, closeRow};
  }
  ELadderElement* cell = CellAt(p.y, p.x);
  if (!cell) return kBranchDangling;
  while (cell) {
    cell->Touch(1);
    ELadderElementConnectable* c = AsConnectable(cell);
    if (!c) return result();
    ++looked;
    ELadderElement* next = nullptr;
    const int t = cell->GetKind();
    const bool box = IsBoxOrOutput(t);
    int mask = 0;
    int n = 0;
    if (c->IsBottomConnected() && d != kDirUp && !HaveWeBeenDownThisPath(kDirDown, p.y, p.x)) {
      mask = kDirDown;
      n = 1;
    }
    if (c->IsTopConnected() && d != kDirDown && first && !HaveWeBeenDownThisPath(kDirUp, p.y, p.x)) {
      mask |= kDirUp;
      ++n;
    }
    if (d != kDirRight) {
      // A left-connected cell, a contact, a call or a box part: the left
      // side is a way in (a box's only when power flows through it going
      // down).
      if (c->IsLeftConnected() || IsContactKind(t) || t == LADDER_CALL || box) {
        if (!box || (d == kDirDown && IsFunctionKind(t) && cell->PowerCanFlowLeftToRight())) {
          mask |= kDirLeft;
          ++n;
        }
      } else if (p.x == 1 && IsWireKind(t) && c->IsLeftEnabled()) {
        mask |= kDirLeft;
        ++n;
      }
    }
    if (c->IsRightConnected() && d != kDirLeft) {
      ELadderElement* right = CellAt(p.y, p.x + 1);
      bool counts = true;
      if (box) {
        counts = !(right && IsDataKind(right->GetKind()));
      } else if (auto* ps = DYNAMIC_DOWNCAST(ELadderParamFunctionSegment, right)) {
        const HOperandDetails* details = ps->GetInputOperandDetails();
        counts = !(details && details->GetDataType() == kDataTypeStopsTrace);
      }
      if (counts) {
        mask |= kDirRight;
        ++n;
      }
    }
    if (n == 0) return result();
    if (n == 1) {
      if (mask == kDirLeft) {
        if ((type == kBranchNone || type == kInsideBranch) && !pending.empty()) {
          closeRow = pending.back().y;
          closeColumn = p.x;
          pending.pop_back();
          return kBranchShort;
        }
        return kBranchBranch;
      }
      if (mask == kDirRight) {
        if (type == kInsideBranch) {
          if (joins > 0) {
            type = kBranchShort;
            closeRow = joinRow;
            closeColumn = p.x;
          } else {
            type = kBranchNone;
          }
        } else {
          type = type == kBranchBranch ? kInsideBranch : kBranchNone;
        }
        if (sides < 0) sides = kDirRight;
        return result();
      }
      ++p.y;
      d = kDirDown;
      sides = kDirDown;
      if (p.y >= m_nRows) return result();
      next = CellAt(p.y, p.x);
    } else {
      if (looked == 1) {
        if (sides != 0) mask &= ~sides;
        if (first) {
          if (mask & kDirUp) {
            direction = kDirUp;
            if (d == kDirRight && !(mask & kDirRight)) type = kInsideBranch;
          } else if (mask & kDirRight) {
            direction = kDirRight;
            if (d == kDirRight) type = kInsideBranch;
          } else if (mask & kDirDown) {
            direction = kDirDown;
          }
          mask &= ~direction;
        }
      }
      if (mask & kDirLeft) {
        ++joins;
        joinRow = p.y;
        if (type == kBranchNone || (mask & kDirRight)) {
          if (type == kInsideBranch || type == kBranchNone) {
            closeRow = p.y;
            closeColumn = p.x;
            type = kBranchShort;
          } else {
            type = kInsideBranch;
          }
          mask &= ~kDirRight;
        } else if (type != kInsideBranch) {
          type = kBranchBranch;
        }
        if (!(sides & kDirDown)) sides |= kDirLeft;
        if (type != kBranchShort && (mask & kDirDown)) {
          d = kDirDown;
          ++p.y;
          if (p.y < m_nRows) next = CellAt(p.y, p.x);
          mask &= ~kDirDown;
        }
        mask &= ~kDirLeft;
      } else if (mask & kDirRight) {
        if (type == kInsideBranch) {
          if (joins > 0) {
            if (!pending.empty()) pending.pop_back();
            closeRow = joinRow;
            closeColumn = p.x;
            type = kBranchShort;
          }
        } else {
          type = type == kBranchBranch ? kInsideBranch : kBranchNone;
        }
        if (!(sides & kDirDown)) sides |= kDirRight;
        if (type != kBranchShort && (mask & kDirDown)) {
          pending.push_back(p);
          d = kDirDown;
          ++p.y;
          if (p.y < m_nRows) next = CellAt(p.y, p.x);
          mask &= ~kDirDown;
        }
        mask &= ~kDirRight;
      } else {
        ++p.y;
        sides |= kDirDown;
        d = kDirDown;
        if (p.y < m_nRows) next = CellAt(p.y, p.x);
        mask &= ~kDirDown;
      }
      if (mask != 0) return result();
    }
    if (!next) return result();
    cell = next;
  }
  return result();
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
  if (m_pHelper && m_pHelper->DebugRungRowColumnOutput(m_pLogFile.get(), rung, row, column) &&
      m_pHelper->DebugTextInstructionOutput(m_pLogFile.get(), proxy, m_bListWires, m_bListKinds))
    return 1;
  return Fail(0, 4126);
}
