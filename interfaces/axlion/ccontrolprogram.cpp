// Drive-object library, control program: platform stand-in.
#include "axlion/ccontrolprogram.h"

#include <utility>

namespace axlion {

// Builds a statement from plain values, appends it to the inherited items_ under key and returns
// the same shared object. The Valid flags all start false here, so the caller can still set them
// on the stored block.
std::shared_ptr<CControlStatement> CControlProgram::Add(
    uint8_t number, uint8_t stepOver, int32_t dwellTime,
    std::shared_ptr<CControlDriveStms> driveStms, int32_t pathSpeed, uint8_t m1, uint8_t m2,
    uint8_t m3, uint8_t d, int32_t subProg, int32_t loopCount, const std::string& key) {
  auto stm = std::make_shared<CControlStatement>();
  stm->Number = number;
  stm->StepOver = stepOver;
  stm->DwellTime = dwellTime;
  stm->DriveStms = std::move(driveStms);
  stm->PathSpeed = pathSpeed;
  stm->M1 = m1;
  stm->M2 = m2;
  stm->M3 = m3;
  stm->D = d;
  stm->SubProg = subProg;
  stm->LoopCount = loopCount;
  items_.Add(stm, key);
  return stm;
}

}  // namespace axlion
