// logic_compiler (library): the element kinds the matrix walker knows
// without asking an element for its class.
#ifndef LOGIC_COMPILER_MATRIX_EBIN_COMPILEMATRIXWALKER_KINDS_H
#define LOGIC_COMPILER_MATRIX_EBIN_COMPILEMATRIXWALKER_KINDS_H

#include "data/ladder.h"

namespace logic_compiler::matrix_kinds {

// The kinds of data/ladder.h's declared classes: every contact, coil and
// data cell.
constexpr bool IsDeclaredKind(int kind) {
  switch (kind) {
    case LADDER_CONTACT_NO: case LADDER_CONTACT_NC: case LADDER_CONTACT_PTRANS:
    case LADDER_CONTACT_NTRANS: case LADDER_CONTACT_FAULT: case LADDER_CONTACT_NOFAULT:
    case LADDER_CONTACT_HIALARM: case LADDER_CONTACT_LOALARM: case LADDER_CONTACT_CONTINUE:
    case LADDER_CONTACT_IEC_TRANS: case LADDER_CONTACT_IEC_NTRANS:
    case LADDER_COIL_NO: case LADDER_COIL_NC: case LADDER_COIL_SET: case LADDER_COIL_RESET:
    case LADDER_COIL_PTRANS: case LADDER_COIL_NTRANS: case LADDER_COIL_CONTINUE:
    case LADDER_COIL_IEC_TRANS: case LADDER_COIL_IEC_NTRANS:
    case LADDER_DATA_INPUT: case LADDER_DATA_OUTPUT:
      return true;
    default:
      return false;
  }
}

// The kinds of data/ladder.h's connectable classes: the declared ones,
// shunts and the two parts of a box.
constexpr bool IsConnectableKind(int kind) {
  return IsDeclaredKind(kind) || kind == LADDER_WIRE_SHUNT || kind == LADDER_FUNCTION_HEAD ||
         kind == LADDER_FUNCTION_SEGMENT;
}

}  // namespace logic_compiler::matrix_kinds

#endif  // LOGIC_COMPILER_MATRIX_EBIN_COMPILEMATRIXWALKER_KINDS_H
