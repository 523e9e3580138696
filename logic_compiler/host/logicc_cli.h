// logicc_cli.h - what every logicc subcommand shares: option parsing
// (getopt_long), diagnostics on standard error, bounded reading of inputs,
// the output checks made before anything is written, and the end-of-run
// check of standard output.
// Layer: host (logic_compiler/host).
//
// Diagnostics:
//   FILE:LINE:COL: error: text        a mistake in a text the user wrote
//   FILE: error N: text               a numbered error of the library
//   logicc: error: FILE: reason       a file that cannot be read or written
//   logicc: error: what               a usage mistake (exit 2)
// Every diagnostic goes through the hosts' printer (platform/diagnostics.h).
// Exit status: 0 done, 1 the input has mistakes (refused), 2 usage,
// unreadable input, an output that cannot be written or an internal failure.
#pragma once

#include <getopt.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ebin_readresult.h"
#include "text/blocktext.h"
#include "sorn/instructionset.h"
#include "sorn/sorn.h"

namespace data {
class Project;
}

namespace logicc {

inline constexpr int kExitOk = 0, kExitRefused = 1, kExitUsage = 2;

// The decompiler reads a block file whole (decompile, draw): the largest a
// CPU allows is far below this.
inline constexpr std::size_t kMaxDecompiledFileBytes = 16u << 20;

// --verbose (-v, before the command or among its options): what a run
// that went well did (sizes, checksums, the library's console lines) and
// the library's internal-error reports are shown.
extern bool g_verbose;

// "logicc: error: text" on standard error.
void Error(const std::string& text);
// A line in the diagnostic form ("FILE:LINE:COL: error N: text", ...)
// through the hosts' printer (platform/diagnostics.h): with its source line
// and caret, or as JSON or SARIF when asked.
void Diagnostic(const std::string& line);
// A usage mistake of `command`: the text, a pointer to --help; exit 2.
int UsageError(const std::string& command, const std::string& text);
// A file that cannot be read or written: "logicc: error: FILE: reason"; exit 2.
int FileError(const std::string& path, const std::string& reason);
// Whether a numbered error of the library is a file the system refused to
// take (a full disk, a file-size limit): 8274 for a block file or rung
// map, 13900 for any other output, 13902 for an output folder that cannot
// be made. The run cannot do its job: exit 2.
bool IsWriteFailure(long number);
// Such a failure found by the host itself (the batch that puts the block
// files in place): "logicc: error 8274: Unable to write the block file
// FILE: REASON."; exit 2.
int BlockFileWriteError(const std::string& path, int error);

// One subcommand's options: getopt_long's table (without --help, which
// every subcommand takes) and the handler of each option found (its
// val and argument); a false return ends parsing as a usage error (the
// handler has said why). Words that are no options land in words.
struct CommandLine {
  const char* command;  // "compile", ...
  const char* usage;    // printed for --help, on standard output
  std::vector<option> options;
  std::function<bool(int id, const char* arg)> handle;
};
// The options most commands share: --cpu NAME, -o/--output X, --keep-refs.
struct CommonOptions {
  const char* command = "";  // for the messages
  std::string cpu, out;
  bool keepRefs = false;
};
std::vector<option> CommonOptionTable(bool keepRefs);
// True when id is one of the common options (stored in o).
bool HandleCommonOption(int id, const char* arg, CommonOptions& o);

// Parses argv[1..argc) (argv[0] is the command word); kExitOk after
// --help (usage printed), kExitUsage after a mistake (said), -1 to go on.
int Parse(const CommandLine& line, int argc, char** argv, std::vector<std::string>& words);

// Reads a whole input of at most `limit` bytes: the size is checked before
// reading (a file larger than the limit is refused unread), then read with
// that bound; "-" reads standard input (also bounded). False with a reason
// (the system's text, or "larger than N bytes").
bool ReadInput(const std::string& path, std::size_t limit, std::string& bytes, std::string& reason);
// The first bytes of an input, at most limit + 1 of them (one more than the
// limit tells that there is more): an input longer than that is read up
// to there, not refused. False with a reason for an input that cannot be
// read.
bool ReadInputHead(const std::string& path, std::size_t limit, std::string& bytes,
                   std::string& reason);
// The same check without reading: false (with the reason) for a path that
// cannot be opened, is no regular file or is larger than `limit`.
bool CheckInputSize(const std::string& path, std::size_t limit, std::string& reason);

// Checks each output against every input before anything is written: an
// output that is one of the inputs (same device and inode), or that exists
// and is no regular file, is refused with a message; false then.
bool CheckOutputs(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs);

// Why the rung map `nob` (its bytes) does not belong to the block file
// `pdt` (its bytes), "" when it does: a rung map of the layout the compiler
// writes (its header's marks, one rung count three times, the records that
// count gives), whose rungs lie one after the other from the start of the
// block file's code and end where its code ends but for the end
// instruction. A rung map of another block file (another compile's,
// another version's) fails that; a rung recompiled in place keeps the
// block file's size and every rung's place, and so its rung map.
std::string RungMapMismatch(std::string_view nob, std::string_view pdt);

// The folder outputs go to: made when missing (with its parents, each
// recorded in the run's platform::FolderRecord, so that a run that fails
// takes them away again); false with a message when it cannot be made or is
// no folder.
bool MakeOutputFolder(const std::string& dir);
// An absolute form of a path (the current folder prepended to a relative
// one), kept as bytes.
std::string Absolute(const std::string& path);

// The instruction database loaded (once); false after saying which file
// could not be loaded.
bool LoadDatabase();

// Looks a CPU definition up by name (any case); says what is wrong (no
// --cpu, an unknown name) and returns null.
HCpuDefinition* FindCpu(const std::string& command, const std::string& name);

// The folder and block name of a block file given to be read back (decompile,
// draw): kExitOk, or what FileError returned for a file that is too large,
// no regular file, or whose name is no block name (the text names the block
// after its file).
int BlockFileToRead(const std::string& file, std::string& dir, std::string& name);

// A block file read by the decompiler into `block` of `project` (the
// project of the file's folder); `offsets`, when given, receive where each
// item of the list begins in the file.
logic_compiler::ReadResult DecompileBlockFile(data::Project& project, EBlockDoc* block,
                                              HCpuDefinition* cpu, const std::string& file,
                                              std::vector<DWORD>* offsets = nullptr);

// A note for each block option the CPU's block files do not hold (the
// block is compiled without it): a PLC type 2 schedules its subroutines and
// marks no periodic subroutine, the others mark a periodic subroutine and
// schedule nothing. `how` spells the options as the user wrote them
// ("'" for a block text's words, "'--" for compile-c's options).
void NoteOptionsWithoutMeaning(EBlockDoc& block, HCpuDefinition& cpu, const std::string& shown,
                               const char* how);

// The host's end: standard output flushed and checked; a write that failed
// (closed pipe, full disk) turns the status into kExitUsage with a message.
int Finish(int status);

// Reads a block text as compile reads it and compiles it as compile does
// (type 0), to memory (no file is written or removed): the block read, and
// kExitOk, or the compile's refusal said as compile says it (kExitRefused)
// or kExitUsage. draw uses it: one reader, one verdict.
int ReadCompiledBlockText(const std::string& file, HCpuDefinition* cpu,
                          std::unique_ptr<data::Project>& project, EBlockDoc*& block);

// Console lines of the library gathered while a call runs (and, with
// --verbose, the debug channel's internal-error reports).
class Console {
 public:
  Console();
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  const std::vector<sorn::ConsoleLine>& Lines() const { return lines_; }
  bool Numbered() const;
  // A line said that a file could not be written (IsWriteFailure).
  bool WriteFailed() const;
  // The library refused the input with an error of its own: a numbered one,
  // or error lines without a number (and no internal-error report).
  bool Refused() const;
  // Where each coming line arose ("FILE:LINE:COL"), asked when it arrives;
  // without a locator (or with an empty answer) Show's `what` stands.
  void SetLocator(std::function<std::string()> locator) { locator_ = std::move(locator); }
  // After success: the lines on standard output. After a failure: each on
  // standard error as "WHERE: error N: text" (or "WHERE: text"); a file
  // that could not be written is the run's, "logicc: error N: text" (its
  // text names the file).
  void Show(const std::string& what, bool failed) const;
  // Where the first of the debug channel's reports (printed with --verbose)
  // arose: the locator's answer; empty when unknown.
  const std::string& FirstDebugWhere() const { return debugWhere_; }

 private:
  std::vector<sorn::ConsoleLine> lines_;
  std::vector<std::string> where_;
  std::function<std::string()> locator_;
  std::vector<std::string> debug_;
  std::string debugWhere_;
  sorn::ConsoleSink previous_;
};

// Where each item of a block's list stands in its text: the positions the
// block text reader gave, in list order, found by item. The table that finds
// them is made only for a run that asks for many (a compile that goes well
// asks for one or two, each found by a walk of the list).
class ItemPositions {
 public:
  // The items of list, in order, and the position of each (lines[k] the k-th).
  void Set(EProgramDataList* list, std::vector<blocktext::Position> lines);
  // The position of item, or null for an item of no known position.
  const blocktext::Position* Find(const void* item) const;
  // Each item with its position, in list order.
  void ForEach(const std::function<void(const void* item, const blocktext::Position&)>& f) const;

 private:
  EProgramDataList* list_ = nullptr;
  std::vector<blocktext::Position> lines_;
  // (item, index into lines_), sorted by item: made after kWalks lookups.
  mutable std::vector<std::pair<const void*, std::uint32_t>> byItem_;
  mutable unsigned walks_ = 0;
};

// Case folding of the command line's and the block text's names.
std::string Upper(std::string text);

// The heap a run fills comes in large pages (platform::HeapInLargePages):
// this much of it, made as the run first touches it. Room a run does not
// touch costs nothing, so it is near the most one block of the heap can
// take (with what lies below the room's start: the host maps blocks of
// 32 MB and more apart, logicc.cpp), not a guess of the run's needs.
inline constexpr std::size_t kLargePageHeapBytes = std::size_t{28} << 20;

// A run that did its job ends right after: the documents it read (an item
// a line of a block text) go with the process rather than freed item by
// item. Under the address sanitizer they are freed, so that its leak check
// still sees everything else.
#if defined(__SANITIZE_ADDRESS__)
#define LOGICC_FREE_AT_EXIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LOGICC_FREE_AT_EXIT 1
#endif
#endif
#ifndef LOGICC_FREE_AT_EXIT
#define LOGICC_FREE_AT_EXIT 0
#endif
template <class T>
void LeaveToExit([[maybe_unused]] std::unique_ptr<T>& owned) {
#if !LOGICC_FREE_AT_EXIT
  (void)owned.release();
#endif
}

}  // namespace logicc
