// script_compiler tests: a fixture that gives each test a fresh compiler
// (heap, settings, counters) and collects the messages the host would get.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/exports.h"
#include "base/flagged_test_access.h"
#include "base/heap_test_access.h"
#include "base/state.h"

namespace pvrc::testing {

struct Message {
  int id;
  std::string file;  // "<null>" for a null file name
  std::string text;
  int line;
  int column;
};

class CompilerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    messages().clear();
    includechains().clear();
    percents().clear();
    CompilerState& s = state();
    s.flags = 0;
    s.errors = 0;
    s.warnings = 0;
    s.stop = false;
    s.endreported = false;
    s.busy = false;
    s.settings = Settings{};
    s.currentfile = 0;
    s.currentline = 0;
    FlaggedFunctionsTestAccess::clear();
    HeapTestAccess::setcap(0);
    ASSERT_NE(PvrcCreate(nullptr, nullptr), nullptr);
    PvrcSetPfn(nullptr, PVRC_PFN_MESSAGE, reinterpret_cast<void*>(&onmessage));
    PvrcSetPfn(nullptr, PVRC_PFN_PROGRESS, reinterpret_cast<void*>(&onprogress));
  }
  void TearDown() override {
    PvrcDestroy(nullptr);
    HeapTestAccess::setcap(0);
    state().progress = nullptr;
    state().message = nullptr;
    state().messagemodule = nullptr;
  }

  static std::vector<Message>& messages() {
    static std::vector<Message> m;
    return m;
  }
  // The ids of the messages reported so far, in order; whether one has id.
  static std::vector<int> ids() {
    std::vector<int> v;
    for (const Message& m : messages()) v.push_back(m.id);
    return v;
  }
  static bool has(int id) {
    for (const Message& m : messages())
      if (m.id == id) return true;
    return false;
  }
  // Beside each message: the include chain its file was read through,
  // asked in the callback, "FILE:LINE" of each #include, innermost first,
  // a blank between.
  static std::vector<std::string>& includechains() {
    static std::vector<std::string> c;
    return c;
  }
  static std::vector<int>& percents() {
    static std::vector<int> p;
    return p;
  }
  static int onmessage(void*, intptr_t, int id, const char* file, const char* text, int line,
                       int column, int) {
    std::string chain;
    for (auto* i = reinterpret_cast<const PvrcIncludedFrom*>(
             PvrcQueryInfo(nullptr, PVRC_INFO_INCLUDED_FROM));
         i && i->file; ++i)
      chain += (chain.empty() ? "" : " ") + std::string(i->file) + ":" + std::to_string(i->line);
    messages().push_back({id, file ? file : "<null>", text ? text : "", line, column});
    includechains().push_back(chain);
    return 0;
  }
  static int onprogress(void*, intptr_t, int percent, int) {
    percents().push_back(percent);
    return 0;
  }
};

}  // namespace pvrc::testing
