// motion_compiler CError (layer: library): one error of a check, its number
// and the 1-based line of the rewritten program text it was found on; for
// the host's diagnostics also where it stands in the text as given: the
// 1-based line there and, for an error found on one word of the line, that
// word's 1-based column (0 for an error of the whole block). Each is a
// Long of the automation types, 32 bits: a program of many bad lines holds
// as many errors.
#pragma once

#include <cstdint>
#include <memory>

#include "motionexport.h"
#include "automation/collection.h"

namespace motion_compiler {

class MOTION_COMPILER_API CError {
 public:
  int32_t m_ErrorNumber = 0;
  int32_t m_ErrorLine = 0;
  int32_t m_SourceLine = 0;
  int32_t m_Column = 0;
};

using ErrorCollection = automation::Collection<std::shared_ptr<CError>>;

}  // namespace motion_compiler
