// logic_compiler (library): EVesk_Compiler, the cells of a ladder rung:
// the pass that gathers them (and refuses a wire drawn out of the rung),
// and the elements no power reached, reported at the rung's end.
#include <memory>

#include "base/ebin_ids.h"
#include "data/gmatrix.h"
#include "data/ladder.h"
#include "matrix/ebin_compilematrixwalker.h"
#include "vesk/evesk_compiler.h"

using logic_compiler::ebin_ids::IsCoilKind;
using logic_compiler::ebin_ids::IsContactKind;
using logic_compiler::ebin_ids::IsDataKind;
using logic_compiler::ebin_ids::IsWireKind;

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
