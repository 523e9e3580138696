// logic_compiler (library): the export mark of the library's external
// interface. The library builds with hidden visibility; only what carries
// this mark leaves it.
#pragma once

#define EBIN_EXPORT __attribute__((visibility("default")))
