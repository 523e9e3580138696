// script_compiler (library), base layer: the one process-wide compiler state
// behind the exported API: settings, flags, counters, callbacks and the
// reader's cursor that diagnostics name. There is one compiler per process.
// Includes nothing above the base layer.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace pvrc {

// Bits of the flags word (the flags of the last PvrcCompile or PvrcLink).
inline constexpr uint32_t kFlagDebug = 1u << 0;
inline constexpr uint32_t kFlagFatalNoPosition = 1u << 7;
inline constexpr uint32_t kFlagInlineDebug = 1u << 8;
inline constexpr uint32_t kFlagNoChecksum = 1u << 12;

// Code pages a source may be read in; UTF-8 unless the host says otherwise.
inline constexpr unsigned kCodePageUtf8 = 65001;

using ProgressCallback = int (*)(void* handle, intptr_t cookie, int percent, int reserved);
using MessageCallback = int (*)(void* handle, intptr_t cookie, int id, const char* file,
                                const char* text, int line, int column, int reserved);

struct Settings {
  intptr_t cookie = 0;
  uint16_t maxwarnings = 0xFFFF;
  uint16_t maxerrors = 20;
  const char* includepath = nullptr;  // host's text, kept by pointer
  uint16_t warninglevel = 0;
  unsigned codepage = kCodePageUtf8;
};

struct CompilerState {
  Settings settings;
  uint32_t flags = 0;
  std::atomic<bool> busy{false};
  // Set by PvrcStop (possibly from another thread) and by fatal reports.
  std::atomic<bool> stop{false};
  // Set with stop; while set, "unexpected end of source" is not reported again.
  // Cleared at the start of each compile.
  std::atomic<bool> endreported{false};
  uint32_t errors = 0;    // reset at the start of each compile
  uint32_t warnings = 0;  // never reset
  // The error count when the current link began: a link is judged by the
  // errors counted since (errors - linkerrorbase), not by earlier compiles'.
  uint32_t linkerrorbase = 0;
  ProgressCallback progress = nullptr;
  MessageCallback message = nullptr;
  void* messagemodule = nullptr;
  // The source reader keeps these current: index of the file it reads (into
  // SourceFiles) and that file's line counter. Report::error and friends
  // name them.
  uint16_t currentfile = 0;
  uint32_t currentline = 0;
  // While a message is delivered: the index of the source file it names,
  // -1 when it names none (PvrcQueryInfo's include chain asks for it).
  int messagefile = -1;
  char versiontext[32] = {};  // last text of PvrcQueryInfo type 4
};

// One object, set up before the program starts (constant initialisation),
// so that state() is a plain address: every report and every token asks
// for it, and a function's own static would be tested for its set-up on
// each call.
namespace detail {
inline constinit CompilerState compilerstate{};
}  // namespace detail
inline CompilerState& state() { return detail::compilerstate; }

// The compiler handle: the address of one static object, handed back to the
// callbacks and never dereferenced by the host.
void* handle();

// Calls the progress callback when the host installed one.
void progress(int percent);

}  // namespace pvrc
