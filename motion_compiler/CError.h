// motion_compiler CError (layer: library): one error of a check, its number
// and the 1-based line of the program text it was found on.
#pragma once

#include <memory>

#include "MotionExport.h"
#include "automation/Collection.h"

namespace motion_compiler {

class MOTION_COMPILER_API CError {
 public:
  long m_ErrorNumber = 0;
  long m_ErrorLine = 0;
};

using ErrorCollection = automation::Collection<std::shared_ptr<CError>>;

}  // namespace motion_compiler
