// motion_compiler CCheckControl (layer: library): the checks of one built
// control statement (limits, block number, DIN groups, dwell and
// subprogram-call rules) and of the finished program (its last block must
// not be skippable).
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "motionexport.h"
#include "axlion/ccontroldefaults.h"
#include "axlion/ccontrolprogram.h"

namespace motion_compiler {

class MOTION_COMPILER_API CCheckControl {
 public:
  std::shared_ptr<axlion::GFunctionCollection> mColFunctions;
  std::shared_ptr<axlion::CControlStatement> mObjControlStatement;
  std::shared_ptr<axlion::CControlDefaults> mObjGrenzDefaults;
  // The program the statement under check was appended to, as its last item.
  std::shared_ptr<axlion::CControlProgram> ControlProgramRef;
  // Optional, for a caller that alone appends to and removes from that
  // program: which block numbers its statements before the last one carry.
  // CheckNumber then looks the number up here instead of walking them.
  const std::array<bool, 256>* NumbersBefore = nullptr;

  // First failing check of CheckLimits, CheckNumber, CheckDinGroups,
  // CheckDwell, CheckLoop; 0 when all pass.
  void CheckControlStatement(int16_t& iErrNumber);
  // 32 when the program's last block is skippable.
  void CheckControlProgram(int16_t& iErrNumber);

  int16_t CheckLimits() const;
  int16_t CheckNumber() const;
  // Raises a run-time error for a DIN group outside 0 to 20.
  int16_t CheckDinGroups();
  int16_t CheckDwell() const;
  int16_t CheckLoop() const;

 private:
  static constexpr int kDinGroups = 21;  // DIN groups 0 to 20
  bool dinGroupUsed_[kDinGroups] = {};
};

}  // namespace motion_compiler
