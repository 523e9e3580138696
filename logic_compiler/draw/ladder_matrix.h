// ladder_matrix.h - the picture of a newer-family ladder matrix, cell by
// cell as it is drawn: contacts, coils, wires with their forks and joins,
// boxes over their body rows with the data cells beside them, jumps, MCRs,
// labels, calls, comments and loop ends.
// Layer: library (logic_compiler/draw); includes draw/ and the document
// model of interfaces/ only.
#pragma once

#include <string>

#include "data/gmatrix.h"
#include "draw/drawing.h"

class EVarDecDoc;

namespace draw {

// The picture of matrix; vars names its operands (null: none shown).
Page LayoutMatrix(const GMatrix& matrix, const EVarDecDoc* vars, const std::string& name,
                  const std::string& subtitle);

}  // namespace draw
