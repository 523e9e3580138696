// Inline members of EVesk_Compiler that belong with the reports (included
// at the end of evesk_compiler.h).
#pragma once

// The class these members belong to: included first, this header still
// sees the whole class (its own include at the end of the class's header
// is then skipped).
#include "vesk/evesk_compiler.h"

#include "data/gmatrix.h"

// A cell of the ladder being compiled: of the walked matrix when there is
// one, else through the matrix walker.
inline ELadderElement* EVesk_Compiler::CellAt(int row, int column) const {
  return Matrix() ? Matrix()->GetAt(row, column) : walkerCellAt(row, column);
}
