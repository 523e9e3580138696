// script_compiler tests: the tests' way into TextString (the class names this
// struct its friend): the bytes its narrow cache has grown to.
#pragma once

#include <cstddef>

#include "base/textstring.h"

namespace pvrc {

struct TextStringTestAccess {
  static size_t narrowcapacity(const TextString& s) { return s.narrowcap_; }
};

}  // namespace pvrc
