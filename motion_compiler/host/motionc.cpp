// motionc: command-line host of motion_compiler (layer: host). Stands in
// for the editor of motion programs: checks a program text against a
// controller defaults file, prints it in normal form with its numbered
// errors, writes the compiled program object as JSON, and turns such a
// program object back into text.
//
//   motionc [-v] check   [--defaults FILE] [--comma 0|1|2] [-v] PROGRAM.txt
//   motionc [-v] compile [--defaults FILE] [--comma 0|1|2] [-o PROGRAM.json] [--pretty] [-v]
//                        PROGRAM.txt
//   motionc [-v] totext  [--defaults FILE] [-o PROGRAM.txt] [-v] PROGRAM.json
//   motionc [-v] plot    [--defaults FILE] [--comma 0|1|2] [--plane XY|XZ|YZ] [-o PLOT.svg] [-v]
//                        PROGRAM.txt
//   motionc --help | --version
//
// "-" as the input reads standard input, "-o -" writes standard output.
// Diagnostics go to standard error as FILE:LINE[:COL]: error N: text, with
// LINE and COL counted in the input as given, through the hosts' shared
// printer (source line and caret, JSON lines, SARIF). Exit status: 0 done,
// 1 the input has mistakes (errors in the program, a malformed defaults or
// program file; nothing written), 2 usage error, an input that cannot be
// read, an output that cannot be written or a missing input raised by the
// library;
// a stop by a signal (any that ends a process by default: SIGINT, SIGQUIT,
// SIGALRM, ...) before the output is in place ends the run with that signal
// (130 for SIGINT) and leaves the earlier output as it was; once the output
// is in place the run ends with its own status.
#include <fcntl.h>
#include <getopt.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ccompiletotext.h"
#include "ccompiler.h"
#include "declare.h"
#include "errornumbers.h"
#include "largepages.h"
#include "axlion/axlionjson.h"
#include "platform/diagnostics.h"
#include "platform/modulepath.h"
#include "platform/options.h"
#include "platform/stagedfile.h"
#include "platform/stopsignals.h"
#include "platform/usage.h"
#include "plot/motionplot.h"

#ifndef PLC_VERSION
#define PLC_VERSION "0"
#endif

namespace {

namespace err = motion_compiler::err;

constexpr const char* kProgram = "motionc";
// The shipped controller defaults, read when no --defaults is given: in the
// data folder (beside the libraries once installed, beside the host in the
// build tree).
constexpr const char* kShippedDefaults = "motionc_defaults.json";

// A motion program of the controller holds at most 254 blocks; 8 MiB
// bounds the memory of its line collection many times over.
constexpr std::size_t kMaxProgramTextBytes = 8u << 20;
// Defaults and program objects: the same bound, with room for the JSON
// spelling of every value and flag.
constexpr std::size_t kMaxJsonBytes = 64u << 20;
// Bytes read from a stream (or a file) per read call.
constexpr std::size_t kReadChunk = 64 * 1024;
// A malformed word is shown up to this many bytes.
constexpr std::size_t kMaxShownWord = 32;

constexpr int kExitOk = 0;
constexpr int kExitErrors = 1;
constexpr int kExitFailure = 2;

// The host's texts for the library's error numbers.
struct ErrorTextRow {
  long number;
  const char* text;
};
constexpr ErrorTextRow kErrorTexts[] = {
    {err::kBlockNumber, "block number too long, above 254 or outside its limits"},
    {err::kGFunction, "G number too long, above 254 or not a G function of the controller"},
    {err::kPosition, "axis position too long or outside its limits"},
    {err::kSpeed, "path speed or axis feed too long or outside its limits"},
    {err::kDwellTime, "dwell time outside its limits"},
    {err::kSubProgram, "subprogram number L too long or outside its limits"},
    {err::kLoopCount, "loop count P too long or outside its limits"},
    {err::kDValue, "D value too long or outside its limits"},
    {err::kMWithoutDigit, "M must be followed by 1, 2 or 3"},
    {err::kNumberUsed, "block number already used by an earlier block"},
    {err::kTooManyDrives, "more than 20 drive statements in one block"},
    {err::kDinGroupTwice, "two G functions of one DIN group in one block"},
    {err::kPathSpeedTwice, "path speed F given twice in one block"},
    {err::kNoBlockNumber, "block without block number"},
    {err::kMalformedWord, "malformed word"},
    {err::kDwellWithoutTime, "dwell block (G04) without dwell time X"},
    {err::kM1Value, "M1= value too long or outside the M limits"},
    {err::kM2Value, "M2= value too long or outside the M limits"},
    {err::kM3Value, "M3= value too long or outside the M limits"},
    {err::kNumberTwice, "block number N given twice in one block"},
    {err::kSubProgramTwice, "subprogram L given twice in one block"},
    {err::kLoopCountTwice, "loop count P given twice in one block"},
    {err::kDTwice, "D given twice in one block"},
    {err::kM1Twice, "M1= given twice in one block"},
    {err::kM2Twice, "M2= given twice in one block"},
    {err::kM3Twice, "M3= given twice in one block"},
    {err::kPositionDecimals, "more decimals than configured in an axis position"},
    {err::kSpeedDecimals, "more decimals than configured in a path speed or feed"},
    {err::kLastBlockSkippable, "the last block of the program is a skippable block (/)"},
    {err::kCallWithoutLoopCount, "subprogram call (L) without loop count P"},
    {err::kCallWithD, "subprogram call (L) with a D value"},
    {err::kCallWithM, "subprogram call (L) with an M function"},
    {err::kCallWithG, "subprogram call (L) with a G function"},
    {err::kCallWithPosition, "subprogram call (L) with an axis position"},
    {err::kCallWithSpeed, "subprogram call (L) with a path speed or feed"},
    {err::kDwellWithD, "dwell block (G04) with a D value"},
    {err::kDwellWithCall, "dwell block (G04) with a subprogram call L"},
    {err::kDwellWithLoopCount, "dwell block (G04) with a loop count P"},
    {err::kDwellWithPosition, "dwell block (G04) with another axis position"},
    {err::kDwellWithSpeed, "dwell block (G04) with a path speed or feed"},
};

// The text of an error number; "error" for a number without one.
const char* ErrorText(long number) {
  // Indexed by number once, so that each of many error lines finds its text
  // at once.
  static const auto byNumber = [] {
    std::array<const char*, 64> t{};
    for (const auto& row : kErrorTexts) t.at(static_cast<std::size_t>(row.number)) = row.text;
    return t;
  }();
  const auto i = static_cast<std::size_t>(number);
  return number >= 0 && i < byNumber.size() && byNumber[i] ? byNumber[i] : "error";
}

// Texts of the Error event numbers.
const char* EventText(long number) {
  switch (number) {
    case motion_compiler::CCompiler::kDefaultsMissing: return "controller defaults missing";
    case motion_compiler::CCompiler::kProgramMissing: return "program object missing";
    case motion_compiler::CCompiler::kTextMissing: return "program text missing";
    default: return "input missing";
  }
}

// --- messages -------------------------------------------------------------

void Message(const std::string& text) {
  platform::diag::EmitLine(std::string(kProgram) + ": error: " + text);
}

// A problem with a whole file: "motionc: error: FILE: reason".
bool FileProblem(const std::string& name, const std::string& reason) {
  Message(name + ": " + reason);
  return false;
}

// The library's message boxes (a failure it met), each a note of the run
// through the one printer (its lines as the box shows them): shown at once,
// or held while a check runs, so that a failure that ends the check is
// shown after the errors the check found before it, in the order it all
// happened.
bool holdingMessages = false;
std::vector<platform::diag::Diagnostic> heldMessages;

void ShowMessage(const std::string& message) {
  platform::diag::Diagnostic d;
  d.kind = platform::diag::Kind::kNote;
  for (char c : message)
    if (c != '\r') d.text += c;
  if (!d.text.empty() && d.text.back() == '\n') d.text.pop_back();
  if (holdingMessages) heldMessages.push_back(std::move(d));
  else platform::diag::Emit(d);
}

// Ends the holding: what was held is shown.
void ShowHeldMessages() {
  holdingMessages = false;
  for (const platform::diag::Diagnostic& d : heldMessages) platform::diag::Emit(d);
  heldMessages.clear();
}

// Runs a check of `compiler` with the library's messages held: shown once
// it is done, or, when it ended in a run-time failure, by RunTimeFailure
// after the errors found before it.
template <typename Check>
long Held(const motion_compiler::CCompiler& compiler, Check check) {
  holdingMessages = true;
  const long count = check();
  if (compiler.RunTimeFailure().empty()) ShowHeldMessages();
  return count;
}

// The name a path is shown under.
std::string Shown(const std::string& path) { return path == "-" ? "<stdin>" : path; }

constexpr const char* kUsageCheck =
    "usage: motionc check [--defaults FILE] [--comma 0|1|2] [-v] PROGRAM.txt\n"
    "Checks a motion program: prints it in normal form on standard output and\n"
    "each error on standard error.\n"
    "  --defaults FILE   the controller defaults (limits, decimals, axes, G functions);\n"
    "                    without it motionc_defaults.json of the data folder (lib/)\n"
    "  --comma 0|1|2     surplus decimals: 0 an error (default), 1 cut, 2 round\n"
    "  -v, --verbose     name each file written (check writes none)\n"
    "  PROGRAM.txt       the program text; - reads standard input\n";
constexpr const char* kUsageCompile =
    "usage: motionc compile [--defaults FILE] [--comma 0|1|2] [-o PROGRAM.json] [--pretty]\n"
    "                       [-v] PROGRAM.txt\n"
    "Checks a motion program as check does, without printing it, and, when no\n"
    "error was found, writes the program object as JSON (and prints nothing).\n"
    "  --defaults FILE   the controller defaults (limits, decimals, axes, G functions);\n"
    "                    without it motionc_defaults.json of the data folder (lib/)\n"
    "  --comma 0|1|2     surplus decimals: 0 an error (default), 1 cut, 2 round\n"
    "  -o, --output FILE the program object file (default: the input with .json);\n"
    "                    - writes it on standard output\n"
    "  --pretty          indent the program object file\n"
    "  -v, --verbose     name the file written\n"
    "  PROGRAM.txt       the program text; - reads standard input\n";
constexpr const char* kUsageToText =
    "usage: motionc totext [--defaults FILE] [-o PROGRAM.txt] [-v] PROGRAM.json\n"
    "Turns a program object back into program text.\n"
    "  --defaults FILE   the controller defaults (decimals and axis names);\n"
    "                    without it motionc_defaults.json of the data folder (lib/)\n"
    "  -o, --output FILE the text file (default and -: standard output)\n"
    "  -v, --verbose     name the file written\n"
    "  PROGRAM.json      the program object; - reads standard input\n";
constexpr const char* kUsagePlot =
    "usage: motionc plot [--defaults FILE] [--comma 0|1|2] [--plane XY|XZ|YZ] [-o PLOT.svg]\n"
    "                    [-v] PROGRAM.txt\n"
    "Draws the path of a motion program in a plane as SVG: rapid moves dashed, feed\n"
    "moves solid, arcs, dwells and subprogram calls marked; each move's block number\n"
    "and end points are in its tooltip (the SVG title shown under the pointer); a\n"
    "program with errors is drawn up to its first error, which is named.\n"
    "  --defaults FILE   the controller defaults (limits, decimals, axes, G functions);\n"
    "                    without it motionc_defaults.json of the data folder (lib/)\n"
    "  --comma 0|1|2     surplus decimals: 0 an error (default), 1 cut, 2 round\n"
    "  --plane XY|XZ|YZ  the plane drawn (default XY)\n"
    "  -o, --output FILE the SVG file (default: the input with .svg); - standard output\n"
    "  -v, --verbose     name the file written\n"
    "  PROGRAM.txt       the program text; - reads standard input\n";
constexpr auto kUsageHost = platform::usage::Join(
    "usage: motionc [-v] COMMAND [OPTIONS] INPUT\n"
    "       motionc --help | --version\n"
    "  -v, --verbose     name each file written (also after the command)\n"
    "Commands:\n"
    "  check     check a motion program and print it in normal form\n"
    "  compile   check a motion program and write its program object (JSON)\n"
    "  totext    turn a program object back into program text\n"
    "  plot      draw the path of a motion program as SVG\n"
    "Diagnostics (before or after the command):\n",
    platform::usage::kDiagnosticsOptions,
    "'motionc COMMAND --help' describes a command's options.\n", platform::usage::kExitStatus);

// A usage mistake: the message, a hint, exit status 2.
int UsageError(const std::string& what, const std::string& command) {
  Message(what);
  platform::diag::EmitLine("Try 'motionc " + (command.empty() ? "" : command + " ") +
                           "--help' for more information.");
  return kExitFailure;
}

// --- standard output --------------------------------------------------------

// The system's error number of the first write to standard output that
// failed, 0 while none did.
int stdoutError = 0;

void WriteOut(std::string_view data) {
  if (data.empty() || stdoutError != 0) return;
  if (std::fwrite(data.data(), 1, data.size(), stdout) != data.size())
    stdoutError = errno ? errno : EIO;
}

void FlushOut() {
  if (stdoutError == 0 && std::fflush(stdout) != 0) stdoutError = errno ? errno : EIO;
}

// Flushes standard output; a write that failed makes the run a failure.
int FinishOutput(int status) {
  FlushOut();
  if (stdoutError == 0 && std::ferror(stdout)) stdoutError = EIO;
  if (stdoutError == 0) return status;
  Message("standard output: " + platform::ErrorText(stdoutError));
  return kExitFailure;
}

// --- reading ----------------------------------------------------------------

// Reads a whole input of at most `limit` bytes: a regular file's size is
// checked before anything is read, every read is bounded by the limit.
// "-" is standard input.
std::optional<std::string> ReadInput(const std::string& path, std::size_t limit) {
  const std::string name = Shown(path);
  const bool standardInput = path == "-";
  const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    FileProblem(name, platform::ErrorText(errno));
    return std::nullopt;
  }
  struct Closer {
    int fd;
    bool close;
    ~Closer() {
      if (close) ::close(fd);
    }
  } closer{fd, !standardInput};
  const auto tooLarge = [&] {
    FileProblem(name, "too large (the limit is " + std::to_string(limit) + " bytes)");
    return std::nullopt;
  };
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    FileProblem(name, platform::ErrorText(errno));
    return std::nullopt;
  }
  if (S_ISDIR(st.st_mode)) {
    FileProblem(name, platform::ErrorText(EISDIR));
    return std::nullopt;
  }
  std::string data;
  std::size_t expected = 0;  // a regular file's size and one byte
  if (S_ISREG(st.st_mode)) {
    if (static_cast<std::uintmax_t>(st.st_size) > limit) return tooLarge();
    // One byte more, so that the read that finds the end finds it in place.
    expected = static_cast<std::size_t>(st.st_size) + 1;
    if (expected < motion_compiler::kLargePage) {
      data.reserve(expected);
    } else {
      // A text of megabytes is taken in large pages, up to the one its end
      // falls in (the part before its first whole large page stays in small
      // ones); the room past its end is not filled.
      data.reserve(expected + motion_compiler::kLargePage);
      motion_compiler::AdviseLargePages(data.data(), data.capacity());
    }
  }
  for (;;) {
    // What room there is (a file's size and one byte first), else another
    // chunk; at most one byte past the limit: enough to know it was passed.
    const std::size_t room = data.size() < expected ? expected - data.size()
                             : data.capacity() > data.size() ? data.capacity() - data.size()
                                                             : kReadChunk;
    const std::size_t want = std::min(room, limit + 1 - data.size());
    const std::size_t old = data.size();
    data.resize(old + want);
    const ssize_t got = ::read(fd, data.data() + old, want);
    if (got < 0) {
      data.resize(old);
      if (errno == EINTR) continue;
      FileProblem(name, platform::ErrorText(errno));
      return std::nullopt;
    }
    data.resize(old + static_cast<std::size_t>(got));
    if (data.size() > limit) return tooLarge();
    if (got == 0) break;
  }
  // A UTF-8 byte-order mark at the start (editors write one) is no text of
  // the program or the JSON file.
  if (data.starts_with("\xEF\xBB\xBF")) data.erase(0, 3);
  return data;
}

// Loads the defaults file; null after the message, with `status` the exit
// status: a file that cannot be read 2, a malformed one 1 (a mistake in an
// input).
std::shared_ptr<axlion::CControlDefaults> LoadDefaults(const std::string& path, int& status) {
  status = kExitFailure;
  auto text = ReadInput(path, kMaxJsonBytes);
  if (!text) return nullptr;
  const auto read = axlion::json::ParseDefaults(*text);
  if (!read) {
    Message(read.Refused().Message(Shown(path)));
    status = kExitErrors;
  }
  return read.Value();
}

// --- writing ----------------------------------------------------------------

// Whether `output` may be written: "-" always; a file only when it is none
// of the inputs (by device and inode) and, if it exists, a regular file.
// Checked before anything is read or written.
bool OutputAllowed(const std::string& output, const std::vector<std::string>& inputs) {
  if (output == "-") return true;
  const std::string problem = platform::OutputPathProblem(output);
  if (!problem.empty()) return FileProblem(output, problem);
  const auto target = platform::IdentityOf(output);
  for (const auto& input : inputs) {
    bool same = false;
    if (input == "-") {
      struct stat st;
      same = target && ::fstat(STDIN_FILENO, &st) == 0 &&
             *target == platform::FileIdentity{st.st_dev, st.st_ino};
    } else {
      same = platform::SameFile(output, input);
    }
    if (same) return FileProblem(output, "is also an input (" + Shown(input) + "); give another output");
  }
  return true;
}

// -v: the file written is named once it is in place.
bool verbose = false;

// Writes an output whole: "-" to standard output, a file through a staged
// temporary renamed into place, so that a failed write never leaves a
// half-written file under the final name. A stop before the rename removes
// the temporary and keeps the earlier file (the run ends by the signal);
// once the file is in place the run is done, and a stop that comes after
// is held until it ends with its own status.
bool WriteOutput(const std::string& path, std::string_view data) {
  if (path == "-") {
    WriteOut(data);
    return true;
  }
  int error = 0;
  platform::StagedBatch batch;
  if (!platform::WriteWholeFile(path, data.data(), data.size(), &error))
    return FileProblem(path, platform::ErrorText(error));
  const sigset_t stops = platform::OutsideStopSignals();
  if (!batch.CommitAll()) return FileProblem(path, platform::ErrorText(batch.Error()));
  ::sigprocmask(SIG_BLOCK, &stops, nullptr);
  if (verbose) WriteOut("wrote " + path + "\n");
  return true;
}

// --- diagnostics ------------------------------------------------------------

// The word that begins at the 1-based column of `line`, as it is shown in a
// diagnostic: up to the next blank, TAB or carriage return, at most
// kMaxShownWord bytes, control characters shown as "?".
std::string WordAt(std::string_view line, long column) {
  std::string word;
  for (std::size_t p = static_cast<std::size_t>(column - 1); p < line.size(); ++p) {
    const char c = line[p];
    if (c == ' ' || c == '\t' || c == '\r') break;
    if (word.size() == kMaxShownWord) {
      word += "...";
      break;
    }
    word += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
  }
  return word;
}

// Writes the errors as FILE:LINE[:COL]: error N: text, LINE and COL in the
// text as given, each with its source line (the hosts' printer, which keeps
// the source handed over); they are written a block at a time, not a system
// call per piece.
void WriteErrors(const std::string& name, std::string given,
                 const motion_compiler::ErrorCollection& errors) {
  // Standard error follows what went to standard output before.
  FlushOut();
  if (errors.Count() == 0) return;
  const std::string& source = platform::diag::SetSource(name, std::move(given));
  platform::diag::BeginBatch();
  // The start of a line of the source, for the word of a malformed-word
  // error; the errors come in the order of their lines.
  std::size_t lineStart = 0;
  long lineNumber = 1;
  platform::diag::Diagnostic d;
  d.file = name;
  long textOf = -1;  // the error number whose text d.text holds, -1 for none
  for (const auto& e : errors) {
    d.line = e->m_SourceLine;
    d.column = e->m_Column > 0 ? e->m_Column : 0;
    d.number = e->m_ErrorNumber;
    // The text is put together again only when it changes: a program's
    // errors often repeat.
    const bool word = e->m_ErrorNumber == err::kMalformedWord && e->m_Column > 0;
    if (word || textOf != e->m_ErrorNumber) {
      d.text = ErrorText(e->m_ErrorNumber);
      textOf = word ? -1 : e->m_ErrorNumber;
    }
    if (word) {
      while (lineNumber < e->m_SourceLine && lineStart < source.size()) {
        const std::size_t feed = source.find('\n', lineStart);
        lineStart = feed == std::string::npos ? source.size() : feed + 1;
        ++lineNumber;
      }
      const std::size_t end = std::min(source.find('\n', lineStart), source.size());
      d.text += " '";
      d.text += WordAt(std::string_view(source).substr(lineStart, end - lineStart), e->m_Column);
      d.text += '\'';
    }
    platform::diag::Emit(d);
  }
  platform::diag::EndBatch();
}

// --- commands ---------------------------------------------------------------

struct Options {
  std::string command, defaults, output, input;
  motion_compiler::plot::Plane plane = motion_compiler::plot::Plane::kXY;
  int16_t comma = 0;
  bool pretty = false;
};

// The file a command writes: -o, or else the program's name with
// `extension` (not for standard input, never the program itself). 0, or the
// exit status of the usage mistake.
int OutputFile(const Options& o, const char* extension, const char* what, std::string& output) {
  output = o.output;
  if (!output.empty()) return 0;
  const std::string hint = std::string("give the ") + what + " with -o";
  if (o.input == "-") return UsageError(hint, o.command);
  output = std::filesystem::path(o.input).replace_extension(extension).string();
  if (output == o.input) return UsageError(hint, o.command);
  return 0;
}

// A check that ended in a run-time failure: the errors it found before the
// failure, in order, then the failure; a mistake of the input (the
// defaults).
int RunTimeFailure(const std::string& name, motion_compiler::CCompiler& compiler) {
  WriteErrors(name, compiler.TakeGivenText(), *compiler.mErrorCollection());
  ShowHeldMessages();
  FileProblem(name, compiler.RunTimeFailure());
  return kExitErrors;
}

// What a run reads: the defaults and its input (at most `limit` bytes),
// with the input's name as messages show it.
struct RunInputs {
  std::shared_ptr<axlion::CControlDefaults> defaults;
  std::string text;
  std::string name;
};

// Reads them, the defaults first; nothing after the message, with `status`
// the exit status.
std::optional<RunInputs> ReadRunInputs(const Options& o, std::size_t limit, int& status) {
  auto defaults = LoadDefaults(o.defaults, status);
  if (!defaults) return std::nullopt;
  auto text = ReadInput(o.input, limit);
  if (!text) {
    status = kExitFailure;
    return std::nullopt;
  }
  return RunInputs{std::move(defaults), std::move(*text), Shown(o.input)};
}

// Runs `compiler` over source with the run's defaults and comma handling
// into program, the compile or (compile false) the check, with the
// library's messages held; an event it raises is reported against the
// input and sets `missing`.
long RunCompiler(motion_compiler::CCompiler& compiler, const Options& o, const RunInputs& in,
                 std::string source, std::shared_ptr<axlion::CControlProgram> program, bool compile,
                 bool& missing) {
  compiler.Error.Subscribe([&in, &missing](long number, bool&) {
    FileProblem(in.name, EventText(number));
    missing = true;
  });
  compiler.mCommaHandle(o.comma);
  compiler.mObjControlDefaults(in.defaults);
  compiler.mObjControlProgram(std::move(program));
  compiler.Text(automation::Variant(std::move(source)));
  return Held(compiler,
              [&] { return compile ? compiler.CompileToCControl() : compiler.Pruefen(); });
}

int Check(const Options& o) {
  const bool compile = o.command == "compile";
  std::string output = o.output;
  if (compile)
    if (const int status = OutputFile(o, ".json", "program object file", output)) return status;
  if (compile && !OutputAllowed(output, {o.input, o.defaults})) return kExitFailure;

  int loaded = kExitOk;
  auto in = ReadRunInputs(o, kMaxProgramTextBytes, loaded);
  if (!in) return loaded;
  const std::string& name = in->name;

  motion_compiler::CCompiler compiler;
  bool missing = false;
  auto program = std::make_shared<axlion::CControlProgram>();
  const long count = RunCompiler(compiler, o, *in, std::move(in->text), program, compile, missing);
  if (missing) return kExitFailure;
  if (!compiler.RunTimeFailure().empty()) {
    // The check cannot go on with what the defaults say (a DIN group of
    // the G table outside 0 to 20): a mistake in an input. The errors it
    // found before come first, then the failure; the statements copied so
    // far are no program: nothing is written.
    return RunTimeFailure(name, compiler);
  }

  // check prints the normal form; compile writes the program object only.
  // The errors show the lines of the text as given, which the compiler
  // hands back.
  if (!compile) WriteOut(compiler.Text());
  WriteErrors(name, compiler.TakeGivenText(), *compiler.mErrorCollection());
  if (count != 0) {
    if (compile)
      FileProblem(output == "-" ? "standard output" : output,
                  "not written: " + std::to_string(count) + (count == 1 ? " error" : " errors") +
                      " found");
    return kExitErrors;
  }
  if (compile && !WriteOutput(output, axlion::json::WriteProgram(*program, o.pretty)))
    return kExitFailure;
  return kExitOk;
}

int ToText(const Options& o) {
  const std::string output = o.output.empty() ? "-" : o.output;
  if (!OutputAllowed(output, {o.input, o.defaults})) return kExitFailure;
  int loaded = kExitOk;
  auto in = ReadRunInputs(o, kMaxJsonBytes, loaded);
  if (!in) return loaded;
  const std::string& name = in->name;
  const auto read = axlion::json::ParseProgram(in->text);
  if (!read) {
    Message(read.Refused().Message(name));
    return kExitErrors;
  }
  const auto& program = read.Value();
  motion_compiler::CCompileToText toText;
  bool missing = false;
  toText.Error.Subscribe([&](long number, bool&) {
    FileProblem(name, EventText(number));
    missing = true;
  });
  toText.ControlProgram(program);
  toText.ObjIniFile(in->defaults);
  toText.Text(std::string());
  toText.CompileToText();
  if (missing) return kExitFailure;
  return WriteOutput(output, toText.Text().AsString()) ? kExitOk : kExitFailure;
}

// The path of a program as SVG, drawn up to the line of its first error
// (the statements of the lines before it, checked as they stand in the
// whole program); the errors are reported as check reports them.
int Plot(const Options& o) {
  std::string output;
  if (const int status = OutputFile(o, ".svg", "SVG file", output)) return status;
  if (!OutputAllowed(output, {o.input, o.defaults})) return kExitFailure;
  int loaded = kExitOk;
  auto in = ReadRunInputs(o, kMaxProgramTextBytes, loaded);
  if (!in) return loaded;
  const std::string& name = in->name;
  std::string& text = in->text;
  bool missing = false;
  motion_compiler::CCompiler whole;
  auto program = std::make_shared<axlion::CControlProgram>();
  const long count = RunCompiler(whole, o, *in, text, program, true, missing);
  if (missing) return kExitFailure;
  if (!whole.RunTimeFailure().empty()) return RunTimeFailure(name, whole);
  motion_compiler::plot::Stop stop;
  for (const auto& e : *whole.mErrorCollection())
    if (stop.line == 0 || e->m_SourceLine < stop.line) {
      stop.line = e->m_SourceLine;
      stop.number = e->m_ErrorNumber;
      stop.text = ErrorText(e->m_ErrorNumber);
    }
  if (stop.line > 0) {
    // The program up to the first error, checked again alone.
    std::size_t end = 0;
    for (long line = 1; line < stop.line && end < text.size(); ++line) {
      const std::size_t feed = text.find('\n', end);
      end = feed == std::string::npos ? text.size() : feed + 1;
    }
    motion_compiler::CCompiler before;
    program = std::make_shared<axlion::CControlProgram>();
    RunCompiler(before, o, *in, text.substr(0, end), program, true, missing);
    if (!before.RunTimeFailure().empty()) return RunTimeFailure(name, before);
    if (missing) return kExitFailure;
  }
  const auto path = motion_compiler::plot::Trace(*program, *in->defaults, o.plane);
  const std::string svg = motion_compiler::plot::WriteSvg(
      path, o.plane, std::filesystem::path(name).filename().string(), stop);
  WriteErrors(name, std::move(text), *whole.mErrorCollection());
  if (!WriteOutput(output, svg)) return kExitFailure;
  return count != 0 ? kExitErrors : kExitOk;
}

// --- command line -----------------------------------------------------------

// Codes of the long options without a short form.
enum LongOnly { kDefaults = 256, kComma, kPretty, kPlane };

struct Command {
  const char* name;
  const char* usage;
  const char* shortOptions;  // for getopt_long: ":" first, so a missing value shows
  std::vector<option> longOptions;
};

const Command* FindCommand(std::string_view name) {
  static const Command commands[] = {
      {"check", kUsageCheck, ":hv",
       {{"defaults", required_argument, nullptr, kDefaults},
        {"comma", required_argument, nullptr, kComma},
        {"verbose", no_argument, nullptr, 'v'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0}}},
      {"compile", kUsageCompile, ":ho:v",
       {{"defaults", required_argument, nullptr, kDefaults},
        {"comma", required_argument, nullptr, kComma},
        {"output", required_argument, nullptr, 'o'},
        {"pretty", no_argument, nullptr, kPretty},
        {"verbose", no_argument, nullptr, 'v'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0}}},
      {"totext", kUsageToText, ":ho:v",
       {{"defaults", required_argument, nullptr, kDefaults},
        {"output", required_argument, nullptr, 'o'},
        {"verbose", no_argument, nullptr, 'v'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0}}},
      {"plot", kUsagePlot, ":ho:v",
       {{"defaults", required_argument, nullptr, kDefaults},
        {"comma", required_argument, nullptr, kComma},
        {"plane", required_argument, nullptr, kPlane},
        {"output", required_argument, nullptr, 'o'},
        {"verbose", no_argument, nullptr, 'v'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0}}},
  };
  for (const auto& c : commands)
    if (name == c.name) return &c;
  return nullptr;
}

// The option getopt_long stopped at, as the user wrote it (without a value
// glued to it with "=").
std::string OptionAsWritten(char** argv, int index, int code, const std::vector<option>& options) {
  if (code >= kDefaults) {
    for (const auto& o : options)
      if (o.name && o.val == code) return std::string("--") + o.name;
  } else if (code > 0) {
    const std::string written = argv[index];
    if (written.rfind("--", 0) != 0) return std::string("-") + static_cast<char>(code);
  }
  std::string written = argv[index];
  const auto equals = written.find('=');
  return written.rfind("--", 0) == 0 && equals != std::string::npos ? written.substr(0, equals)
                                                                     : written;
}

int Run(int argc, char** argv) {
  // The host's own options stand before the command.
  static const option hostOptions[] = {{"help", no_argument, nullptr, 'h'},
                                       {"version", no_argument, nullptr, 'V'},
                                       {"verbose", no_argument, nullptr, 'v'},
                                       {nullptr, 0, nullptr, 0}};
  opterr = 0;
  optind = 1;
  for (int c; (c = getopt_long(argc, argv, "+:hVv", hostOptions, nullptr)) != -1;) {
    if (c == 'v') {
      verbose = true;
      continue;
    }
    if (c == 'h') {
      WriteOut(kUsageHost.data());
      return kExitOk;
    }
    if (c == 'V') {
      WriteOut(std::string(kProgram) + " " + PLC_VERSION + "\n");
      return kExitOk;
    }
    return UsageError("unknown option '" + OptionAsWritten(argv, optind - 1, optopt, {}) + "'", "");
  }
  if (optind >= argc) return UsageError("no command given", "");
  const Command* command = FindCommand(argv[optind]);
  if (!command) return UsageError("unknown command '" + std::string(argv[optind]) + "'", "");

  Options o;
  o.command = command->name;
  const int subArgc = argc - optind;
  char** subArgv = argv + optind;
  optind = 0;  // starts getopt afresh on the command's arguments
  for (int c, longIndex = -1; (c = getopt_long(subArgc, subArgv, command->shortOptions,
                                               command->longOptions.data(), &longIndex)) != -1;
       longIndex = -1) {
    // An empty value names nothing (never the shipped defaults): refused.
    if (const std::string empty =
            platform::EmptyValueProblem(command->longOptions.data(), longIndex, c, optarg);
        !empty.empty())
      return UsageError(empty, o.command);
    switch (c) {
      case 'h':
        WriteOut(command->usage);
        return kExitOk;
      case 'o':
        o.output = optarg;
        break;
      case 'v':
        verbose = true;
        break;
      case kDefaults:
        o.defaults = optarg;
        break;
      case kComma: {
        const std::string_view v(optarg);
        if (v != "0" && v != "1" && v != "2") return UsageError("--comma takes 0, 1 or 2", o.command);
        o.comma = static_cast<int16_t>(v[0] - '0');
        break;
      }
      case kPretty:
        o.pretty = true;
        break;
      case kPlane:
        if (!motion_compiler::plot::ParsePlane(optarg, o.plane))
          return UsageError("--plane takes XY, XZ or YZ", o.command);
        break;
      case ':':
        return UsageError("option '" +
                              OptionAsWritten(subArgv, optind - 1, optopt, command->longOptions) +
                              "' needs a value",
                          o.command);
      default: {
        const std::string written =
            OptionAsWritten(subArgv, optind - 1, optopt, command->longOptions);
        // A known long option given a value it does not take.
        if (optopt >= kDefaults) return UsageError("option '" + written + "' takes no value", o.command);
        return UsageError("unknown option '" + written + "'", o.command);
      }
    }
  }
  const int inputs = subArgc - optind;
  if (inputs == 0) return UsageError("no input file given", o.command);
  if (inputs > 1)
    return UsageError("more than one input file ('" + std::string(subArgv[optind + 1]) + "')",
                      o.command);
  o.input = subArgv[optind];
  if (o.input.empty()) return UsageError("an empty input file name names nothing", o.command);
  if (o.defaults.empty()) {
    // The shipped defaults, installed beside the data files.
    const std::string folder =
        platform::DataFolder(reinterpret_cast<const void*>(&Run), kShippedDefaults);
    if (folder.empty())
      return UsageError(std::string("no --defaults FILE given and no ") + kShippedDefaults +
                            " beside the data files",
                        o.command);
    o.defaults = folder + "/" + kShippedDefaults;
  }
  if (o.defaults == "-" && o.input == "-")
    return UsageError("the defaults and the input cannot both be standard input ('-')", o.command);
  if (o.command == "plot") return Plot(o);
  return o.command == "totext" ? ToText(o) : Check(o);
}

}  // namespace

int main(int argc, char** argv) {
  // A closed pipe or a file-size limit makes the write fail with EPIPE or
  // EFBIG, which is reported, instead of ending the host without a word.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  // A stop removes the temporary of an output being written.
  platform::RemoveTemporariesOnStop();
  platform::diag::Start(kProgram, PLC_VERSION);
  motion_compiler::SetMessageSink(ShowMessage);
  int status = kExitFailure;
  try {
    std::string error;
    if (!platform::diag::TakeOptions(argc, argv, error)) return FinishOutput(UsageError(error, ""));
    status = Run(argc, argv);
  } catch (const std::bad_alloc&) {
    Message("out of memory");
    status = kExitFailure;
  } catch (const std::exception& e) {
    Message(std::string("internal failure: ") + e.what());
    status = kExitFailure;
  }
  return FinishOutput(status);
}
