// logic_compiler (library): ReadResult, what a reader of outside input (a
// block description, a block text, an IL text, a project archive) gives back: the platform's result
// of a read (platform/readresult.h), shared with the readers below the
// library (the ladder matrix text) so that every reader says why it
// refused in one shape.
#pragma once

#include "platform/readresult.h"

namespace logic_compiler {

using ReadResult = platform::ReadResult;

}  // namespace logic_compiler
