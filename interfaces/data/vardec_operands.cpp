// Document model "data" (platform stand-in): the variable declarations'
// answers that the newer family's operand checks need: declarations by
// name and the bit sizes of element types.
#include "data/blockdoc.h"

int EVarDecDoc::LookupNameScope(const char* name) const {
  return name ? FindName(name) : -1;
}

int EVarDecDoc::CalcBitSizeOfType(int type) {
  switch (type) {
    case 1:
    case 2:
    case 10:
      return 1;
    case 3:
      return 8;
    case 6:
    case 7:
    case 28:
      return 32;
    case 37:
      return 64;
    case 0:
      return 0;
    default:
      return 16;
  }
}
