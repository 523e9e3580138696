// script_compiler tests: the tests' way into the symbol hash (the table
// names this struct its friend): the entries filed in its buckets.
#pragma once

#include <cstddef>

#include "lex/symbolhash.h"

namespace pvrc::lex {

struct SymbolHashTestAccess {
  // Entries in the table, built-in and run-time.
  static std::size_t size() {
    std::size_t n = 0;
    for (const HashEntry* bucket : SymbolHash::buckets_)
      for (const HashEntry* e = bucket; e; e = e->next) ++n;
    return n;
  }
};

}  // namespace pvrc::lex
