// script_compiler (fuzz target): a whole compile of one source file through
// PvrcCompile: preprocessor, lexer, declarations, functions, statements and
// expressions, then the object writer. Looks for crashes, reads outside
// buffers, hangs and internal errors other than the one a function-pointer
// prototype is defined to end with; an object file left after errors aborts.
// Run by make test (scripts/fuzz.sh); the binary also replays files named on
// its command line.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "api/exports.h"
#include "base/msgid.h"
#include "base/state.h"

namespace {

bool g_internal = false;

int onmessage(void*, intptr_t, int id, const char*, const char*, int, int, int) {
  if (id == pvrc::msg::kInternal) g_internal = true;
  return 0;
}
int onprogress(void*, intptr_t, int, int) { return 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The source and object of this process, removed when the fuzzer exits
  // (the name is kept alive for the exit handler).
  static const std::string* const base = [] {
    auto* b = new std::string(
        (std::filesystem::temp_directory_path() / ("pvrc_compile_fuzz_" + std::to_string(::getpid())))
            .string());
    std::atexit([] {
      std::remove((*base + ".rul").c_str());
      std::remove((*base + ".obs").c_str());
    });
    return b;
  }();
  static bool created = false;
  if (!created) {
    PvrcCreate(nullptr, nullptr);
    PvrcSetPfn(nullptr, PVRC_PFN_MESSAGE, reinterpret_cast<void*>(&onmessage));
    PvrcSetPfn(nullptr, PVRC_PFN_PROGRESS, reinterpret_cast<void*>(&onprogress));
    PvrcSetInfo(nullptr, PVRC_INFO_MAX_ERRORS, 0);
    created = true;
  }
  std::string source = *base + ".rul";
  std::string object = *base + ".obs";
  {
    std::ofstream out(source, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::remove(object.c_str());
  g_internal = false;
  PvrcCompile(nullptr, source.c_str(), object.c_str(), 1);
  if (g_internal) std::abort();
  if (PvrcGetErrorCount() != 0 && std::filesystem::exists(object)) std::abort();
  return 0;
}
