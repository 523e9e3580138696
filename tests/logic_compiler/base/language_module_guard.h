// Tests that put a language module of their own in place (or none) hand the
// library's own module back when they end, so that the tests run after them
// in the same process still read the internal-error and message texts.
#pragma once

#include "base/ebin_language.h"
#include "base/ebin_library.h"

namespace logic_test {

class LibraryModuleComesBack {
 public:
  LibraryModuleComesBack() : had_(logic_compiler::CurrentLanguageModule() != nullptr) {}
  ~LibraryModuleComesBack() {
    logic_compiler::SetCurrentLanguageModule(nullptr);
    // The library's load puts its module in place when none is.
    if (had_) logic_compiler::ProcessAttach(logic_compiler::LibraryPath());
  }
  LibraryModuleComesBack(const LibraryModuleComesBack&) = delete;
  LibraryModuleComesBack& operator=(const LibraryModuleComesBack&) = delete;

 private:
  bool had_;
};

}  // namespace logic_test
