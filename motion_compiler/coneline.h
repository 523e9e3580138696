// motion_compiler COneLine (layer: library): one line of a motion program,
// its words in text order and the line counter it was collected under.
#pragma once

#include <memory>
#include <string>

#include "motionexport.h"
#include "automation/collection.h"

namespace motion_compiler {

using WordCollection = automation::Collection<std::string>;

class MOTION_COMPILER_API COneLine {
 public:
  // The words as Strings; a comment word begins with ";".
  std::shared_ptr<WordCollection> ColObjects = std::make_shared<WordCollection>();
  long LineNumber = 0;
};

using LineCollection = automation::Collection<std::shared_ptr<COneLine>>;

}  // namespace motion_compiler
