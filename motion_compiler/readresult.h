// motion_compiler ReadResult (layer: library): what a reader of a program's
// text gives back for one block: the error it refused the block with, if
// any, and where in the block it stands, so that the caller reports it as
// it is and works nothing out again.
#pragma once

#include <cstdint>

#include "errornumbers.h"

namespace motion_compiler {

struct [[nodiscard]] ReadResult {
  int16_t number = err::kNone;  // the error number (errornumbers.h), kNone when read
  // The 1-based word of the block it was found on (for a G function missing
  // from the controller's, the G word that names it); 0 when read.
  long word = 0;

  bool Ok() const noexcept { return number == err::kNone; }
};

}  // namespace motion_compiler
