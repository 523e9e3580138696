// script_compiler tests: the tests' way into the parv:: exceptions (the base
// exception names this struct its friend): the error code an exception holds.
#pragma once

#include <cstdint>

#include "files/exceptions.h"

namespace parv {

struct win32_exceptionTestAccess {
  static uint32_t code(const win32_exception& e) { return e.data_->code; }
};

}  // namespace parv
