// motion_compiler CCompileControl (layer: library): the statement builder.
// Turns the element strings of one parsed block into the values of a
// control statement and its drive statements: the comma lists of G
// functions, axes, positions, feed axes and speeds are walked in parallel,
// each place becoming one drive statement; a G04 block turns its X
// position into the dwell time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "motionexport.h"
#include "axlion/ccontrolstatement.h"

namespace motion_compiler {

class MOTION_COMPILER_API CCompileControl {
 public:
  // The statement being filled; it carries an empty drive-statement
  // collection when the builder starts.
  std::shared_ptr<axlion::CControlStatement> mObjControl;

  // 0, or 13 for more than 20 drive statements. sfAxes and sSpeed are
  // changed in place, so the caller passes copies.
  int16_t CompileControlProgram(const std::string& sNumber, const std::string& sStepOver,
                                const std::string& sAxes, std::string& sfAxes,
                                const std::string& sG1, const std::string& sG2,
                                const std::string& sG3, const std::string& sG4,
                                const std::string& sPathSpeed, const std::string& sPosition,
                                std::string& sSpeed, const std::string& sD,
                                const std::string& sM1, const std::string& sM2,
                                const std::string& sM3, const std::string& sLoopCount,
                                const std::string& sSubProg);

  // Test access: the item at the 0-based position of a comma list, "" past the end.
  static std::string GetItem(long position, const std::string& list);
  // Puts an empty item in at the 0-based position; it and the later items
  // move one place on (test access).
  static void InsertEmptyItem(long position, std::string& list);
};

}  // namespace motion_compiler
