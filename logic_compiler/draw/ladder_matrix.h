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

// The picture of matrix; vars names its operands (null: none shown). A box
// shows its pins: EN and ENO on its head row, each input and output on the
// row the compile reads it from, by the name the instruction set gives
// (else INn, OUTn); the rails run the whole matrix.
Page LayoutMatrix(const GMatrix& matrix, const EVarDecDoc* vars, const std::string& name,
                  const std::string& subtitle);

// A side of a cell that meets nothing drawn to meet it: a wire would end in
// the air or run through an element. code: TOLV_DANGLING_HORIZONTAL or
// TOLV_DANGLING_VERTICAL (sorn/tolv_errors.h), the compile's numbers for
// such drawings.
struct WiringFault {
  int row = 0, column = 0;
  unsigned code = 0;
  std::string what;  // which side and what it meets
};

// The first such side of matrix, row by row (false: none). A side is what
// the cell draws (its enabled sides): left and right sides must meet the
// neighbour's opposite side (the rail at column 1, the right rail after the
// last column; a box and its data cell meet without sides; a row may end
// in a coil, whose wire goes on to the right rail, or a box); up and down
// only wire cells connect, each to a wire cell of its rung that has the
// opposite side.
bool FindWiringFault(const GMatrix& matrix, const EVarDecDoc* vars, WiringFault& fault);

}  // namespace draw
