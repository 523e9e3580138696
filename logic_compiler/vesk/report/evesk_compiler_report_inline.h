// Inline members of EVesk_Compiler that belong with the reports (included
// at the end of evesk_compiler.h).
#pragma once

#include "data/gmatrix.h"

// A cell of the ladder being compiled: of the walked matrix when there is
// one, else through the matrix walker.
inline ELadderElement* EVesk_Compiler::CellAt(int row, int column) const {
  return Matrix() ? Matrix()->GetAt(row, column) : walkerCellAt(row, column);
}
