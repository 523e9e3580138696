// logic_compiler (library): the matrix walker's members that its callers ask
// once or more per element of a rung, inline: the open sides of a cell and
// the step of the rung trace that stands on an element already.
#pragma once

#include <array>

#include "base/ebin_ids.h"
#include "data/ladder.h"
#include "matrix/ebin_compilematrixwalker.h"

namespace logic_compiler::matrix_sides {

// A cell's side bits (ELadderElementConnectable::SideBits) to the trace
// directions of its connected sides (right 1, up 2, down 4, left 8).
inline constexpr std::array<unsigned char, 256> kConnectedDirections = [] {
  using Sides = ELadderElementConnectable;
  std::array<unsigned char, 256> table{};
  for (unsigned bits = 0; bits < 256; ++bits)
    table[bits] = static_cast<unsigned char>(((bits & Sides::kRightConnected) ? 1u : 0u) |
                                             ((bits & Sides::kTopConnected) ? 2u : 0u) |
                                             ((bits & Sides::kBottomConnected) ? 4u : 0u) |
                                             ((bits & Sides::kLeftConnected) ? 8u : 0u));
  return table;
}();
static_assert(kConnectedDirections[ELadderElementConnectable::kLeftConnected] == kDirLeft &&
              kConnectedDirections[ELadderElementConnectable::kRightConnected] == kDirRight &&
              kConnectedDirections[ELadderElementConnectable::kTopConnected] == kDirUp &&
              kConnectedDirections[ELadderElementConnectable::kBottomConnected] == kDirDown);
// The side a walk in direction came in by, kept out (none for a direction
// that is no single one).
inline constexpr unsigned char kCameInBy[16] = {0, kDirLeft, kDirDown, 0, kDirUp, 0, 0, 0, kDirRight};

}  // namespace logic_compiler::matrix_sides

inline int EBin_CompileMatrixWalker::ConnectionsOf(const ELadderElementConnectable* element,
                                                   int direction, int& sides) {
  using namespace logic_compiler::matrix_sides;
  if (!element) {
    sides = 0;
    return 0;
  }
  unsigned open = kConnectedDirections[element->SideBits() & 0xFF];
  if (static_cast<unsigned>(direction) < 16) open &= ~static_cast<unsigned>(kCameInBy[direction]);
  sides = static_cast<int>(open);
  // The number of bits of a four-bit value, a nibble each.
  return static_cast<int>((0x4332322132212110ull >> (open * 4)) & 0xF);
}

inline ELadderElement* EBin_CompileMatrixWalker::NextElement(int& row, int& column, int& direction) {
  // The cursor on an element of the rung's matrix (not a wire, nor a box's
  // side passed up or down): that element, touched, as TraceToNextElement
  // answers it. Every other case is its.
  if (m_nLastRailRow < 0 && !FindLeftRailConnection(row, column)) return nullptr;
  // Inside the walked columns (the rail's excluded) and rows; the matrix
  // the sizes are of is there whenever they are not zero.
  if (static_cast<unsigned>(column - 1) < static_cast<unsigned>(m_nColumns - 1) &&
      static_cast<unsigned>(row) < static_cast<unsigned>(m_nRows)) {
    if (ELadderElement* first = m_pMatrix->GetAt(row, column)) {
      const int kind = first->GetKind();
      if (!logic_compiler::ebin_ids::IsWireKind(kind) &&
          ((kind != LADDER_FUNCTION_SEGMENT && kind != LADDER_DATA_OUTPUT) ||
           (direction != logic_compiler::kDirUp && direction != logic_compiler::kDirDown))) {
        first->Touch(1);
        return first;
      }
    }
  }
  return TraceToNextElement(row, column, direction);
}

inline bool EBin_CompileMatrixWalker::StartRung(int rung, int& row, int& column, int& lastRow) {
  if (m_pRungStartRows && rung >= 0 && rung < m_nRungs) {
    // The table holds each rung's first row and, last, the row after the
    // last rung.
    const WORD* starts = m_pRungStartRows->GetData();
    row = starts[rung];
    lastRow = starts[rung + 1] - 1;
    column = 1;
    m_nTraceRung = rung;
    m_nLastRailRow = -1;
    return true;
  }
  if (!InitTraceForRung(rung, row, column)) return false;
  lastRow = GetEndingRowForRung(rung);
  return true;
}
