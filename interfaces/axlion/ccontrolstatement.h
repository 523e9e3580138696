// Drive-object library, control statement: platform stand-in (layer:
// platform stand-in). One block of a motion program: block number, skip
// mark, dwell time, path speed, M functions, D, subprogram and loop count,
// each with its Valid flag, and the block's drive statements.
#pragma once

#include <cstdint>
#include <memory>

#include "axlion/ccontroldrivestms.h"

namespace axlion {

class CControlStatement {
 public:
  uint8_t Number = 0;
  uint8_t StepOver = 0;  // 1 = skippable block
  int32_t DwellTime = 0;
  int32_t PathSpeed = 0;
  uint8_t M1 = 0, M2 = 0, M3 = 0;
  uint8_t D = 0;
  int32_t SubProg = 0;
  int32_t LoopCount = 0;

  bool NumberValid = false;
  bool StepOverValid = false;
  bool DwellTimeValid = false;
  bool PathSpeedValid = false;
  bool M1Valid = false, M2Valid = false, M3Valid = false;
  bool DValid = false;
  bool SubProgValid = false;
  bool LoopCountValid = false;

  // The drive statements; may be missing (null) on a program loaded from
  // elsewhere.
  std::shared_ptr<CControlDriveStms> DriveStms;
};

}  // namespace axlion
