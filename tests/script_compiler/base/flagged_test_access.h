// script_compiler tests: the tests' way into the flagged-function list (the
// list names this struct its friend): emptying it between tests, and the
// number of functions listed.
#pragma once

#include <cstddef>

#include "base/flagged.h"

namespace pvrc {

struct FlaggedFunctionsTestAccess {
  static void clear() { FlaggedFunctions::Table::entries().clear(); }
  static size_t count() { return FlaggedFunctions::Table::entries().size(); }
};

}  // namespace pvrc
