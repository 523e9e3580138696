// Drive-object library, drive statement: platform stand-in (layer: platform
// stand-in). One axis move of a control statement: axis, position, feed
// speed, up to four G functions and the link to the next drive statement,
// each value with its Valid flag. New flags start False.
#pragma once

#include <cstdint>

namespace axlion {

class CDriveStatement {
 public:
  uint8_t Axis = 0;  // 1 X, 2 Y, 3 Z, 4 A, 5 B, 6 C
  int32_t Position = 0;
  int32_t Speed = 0;
  uint8_t G1 = 0, G2 = 0, G3 = 0, G4 = 0;
  int16_t NextStm = 0;

  bool AxisValid = false;
  bool PositionValid = false;
  bool SpeedValid = false;
  bool G1Valid = false, G2Valid = false, G3Valid = false, G4Valid = false;
  bool NextStmValid = false;
};

}  // namespace axlion
