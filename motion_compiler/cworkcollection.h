// motion_compiler CWorkCollection (layer: library): walks the lines of the
// tokenizer's line collection, passing over lines of only empty or comment
// words.
#pragma once

#include <memory>

#include "coneline.h"
#include "motionexport.h"

namespace motion_compiler {

class MOTION_COMPILER_API CWorkCollection {
 public:
  // The line collection NextLine walks (null until the caller gives one).
  const std::shared_ptr<LineCollection>& Lines() const noexcept { return lines_; }
  void Lines(std::shared_ptr<LineCollection> lines) { lines_ = std::move(lines); }

  // The first line from the 1-based index on (0 counts as 1) that holds a
  // word neither empty nor a comment; index is set to it, or to -1 with
  // nothing returned when there is none.
  std::shared_ptr<COneLine> NextLine(long& index) const;

 private:
  std::shared_ptr<LineCollection> lines_;
};

}  // namespace motion_compiler
