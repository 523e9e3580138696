// script_compiler tests: the tests' way into the private heap's budget (the
// heap names this struct its friend): the cap, for tests of exhaustion, and
// the bytes charged so far.
#pragma once

#include <cstddef>

#include "base/heap.h"

namespace pvrc {

struct HeapTestAccess {
  // Limits the bytes the heap lets be charged (0: no cap).
  static void setcap(size_t bytes) { Heap::Arena::get().cap_ = bytes; }
  static size_t used() { return Heap::Arena::get().handedout_; }
};

}  // namespace pvrc
