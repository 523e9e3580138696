// script_compiler tests: the tests' way into trinkle::file (the class names
// this struct its friend): whether an object still holds a share of an open
// file.
#pragma once

#include "files/file.h"

namespace trinkle {

struct fileTestAccess {
  static bool isopen(const file& f) { return f.shared_ != nullptr; }
};

}  // namespace trinkle
