// logicc_cli.cpp - what every logicc subcommand shares (logicc_cli.h).
// Layer: host (logic_compiler/host).
#include "logicc_cli.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "base/ebin_errorreporter.h"
#include "base/ebin_format.h"
#include "base/ebin_ids.h"
#include "platform/diagnostics.h"
#include "platform/options.h"
#include "platform/pages.h"
#include "platform/stagedfile.h"
#include "sorn/tolv_errors.h"

namespace logicc {

bool g_verbose = false;

namespace {
const std::string kProgram = "logicc";  // the run's own diagnostics stand under its name
}  // namespace

void Error(const std::string& text) { platform::diag::EmitLine("logicc: error: " + text); }

void Diagnostic(const std::string& line) { platform::diag::EmitLine(line); }

int UsageError(const std::string& command, const std::string& text) {
  Error(text);
  platform::diag::EmitLine("Try 'logicc " + command + (command.empty() ? "" : " ") +
                           "--help' for more information.");
  return kExitUsage;
}

int FileError(const std::string& path, const std::string& reason) {
  // An empty name is no file the system could say anything of.
  if (path.empty()) Error("an empty file name names nothing");
  else Error(path + ": " + reason);
  return kExitUsage;
}

bool IsWriteFailure(long number) {
  return number == logic_compiler::ebin_ids::kErrorWriteFailed ||
         number == TOLV_OUTPUT_FILE_WRITE_FAILED || number == TOLV_OUTPUT_PATH_FAILED;
}

int BlockFileWriteError(const std::string& path, int error) {
  bool found = false;
  std::string text = sorn::ErrorText(logic_compiler::ebin_ids::kErrorWriteFailed, found);
  if (!text.empty() && text.back() == '.') text.pop_back();
  Diagnostic("logicc: error " + std::to_string(logic_compiler::ebin_ids::kErrorWriteFailed) + ": " +
             text + " " + path + ": " + platform::ErrorText(error) + ".");
  return kExitUsage;
}

void ItemPositions::Set(EProgramDataList* list, std::vector<blocktext::Position> lines) {
  list_ = list;
  lines_ = std::move(lines);
  byItem_.clear();
  walks_ = 0;
}

void ItemPositions::ForEach(
    const std::function<void(const void* item, const blocktext::Position&)>& f) const {
  if (!list_) return;
  std::size_t k = 0;
  for (POSITION pos = list_->GetHeadPosition(); pos && k < lines_.size(); ++k)
    f(list_->GetNext(pos), lines_[k]);
}

const blocktext::Position* ItemPositions::Find(const void* item) const {
  if (!item || !list_) return nullptr;
  // A run asks for a few (a compile's console lines): each is found by a
  // walk of the list; a run that asks for many makes the table once.
  constexpr unsigned kWalks = 8;
  if (byItem_.empty() && walks_ < kWalks) {
    ++walks_;
    std::size_t k = 0;
    for (POSITION pos = list_->GetHeadPosition(); pos && k < lines_.size(); ++k)
      if (list_->GetNext(pos) == item) return &lines_[k];
    return nullptr;
  }
  if (byItem_.empty() && !lines_.empty()) {
    byItem_.reserve(lines_.size());
    std::uint32_t k = 0;
    for (POSITION pos = list_->GetHeadPosition(); pos && k < lines_.size(); ++k)
      byItem_.emplace_back(list_->GetNext(pos), k);
    std::sort(byItem_.begin(), byItem_.end());
  }
  const auto it = std::lower_bound(byItem_.begin(), byItem_.end(),
                                   std::pair<const void*, std::uint32_t>(item, 0));
  return it != byItem_.end() && it->first == item ? &lines_[it->second] : nullptr;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

namespace {
// Ids of the long options without a short form.
constexpr int kOptionCpu = 0x100, kOptionKeepRefs = 0x101;
}  // namespace

std::vector<option> CommonOptionTable(bool keepRefs) {
  std::vector<option> table = {{"cpu", required_argument, nullptr, kOptionCpu},
                               {"output", required_argument, nullptr, 'o'}};
  if (keepRefs) table.push_back({"keep-refs", no_argument, nullptr, kOptionKeepRefs});
  return table;
}

bool HandleCommonOption(int id, const char* arg, CommonOptions& o) {
  switch (id) {
    case kOptionCpu:
      o.cpu = arg;
      return true;
    case 'o':
      o.out = arg;
      return true;
    case kOptionKeepRefs:
      o.keepRefs = true;
      return true;
    default:
      return false;
  }
}

int Parse(const CommandLine& line, int argc, char** argv, std::vector<std::string>& words) {
  constexpr int kHelp = 0x10000, kVerbose = 0x10001;
  std::vector<option> options = line.options;
  options.push_back({"help", no_argument, nullptr, kHelp});
  options.push_back({"verbose", no_argument, nullptr, kVerbose});
  options.push_back({nullptr, 0, nullptr, 0});
  // The one short option besides -h: -o for --output.
  std::string shorts = ":hv";  // ':' first: a missing argument is told apart
  for (const option& o : line.options)
    if (o.val == 'o') shorts += "o:";
  opterr = 0;
  optind = 0;  // glibc: a full restart of the scan
  words.clear();
  for (;;) {
    int longIndex = -1;
    const int c = getopt_long(argc, argv, shorts.c_str(), options.data(), &longIndex);
    if (c == -1) break;
    if (c == kHelp || c == 'h') {
      std::fputs(line.usage, stdout);
      return kExitOk;
    }
    if (c == kVerbose || c == 'v') {
      g_verbose = true;
      continue;
    }
    if (c == '?' || c == ':') {
      // A long option is named as written (up to its '='), a short one by
      // its letter.
      const std::string word = argv[optind - 1];
      const bool isLong = word.rfind("--", 0) == 0;
      const std::string what =
          isLong ? word.substr(0, word.find('=')) : std::string("-") + static_cast<char>(optopt);
      return UsageError(line.command, c == '?' ? "unknown option '" + what + "'"
                                               : "option '" + what + "' needs a value");
    }
    if (const std::string empty = platform::EmptyValueProblem(options.data(), longIndex, c, optarg);
        !empty.empty())
      return UsageError(line.command, empty);
    if (!line.handle(c, optarg)) return kExitUsage;
  }
  for (int i = optind; i < argc; ++i) words.emplace_back(argv[i]);
  return -1;
}

namespace {

// Reads what fd holds, at most limit bytes (one more is tried, to see that
// there is more).
bool ReadBounded(int fd, std::size_t limit, std::string& bytes, std::string& reason,
                 bool head = false) {
  bytes.clear();
  // Read straight into the string's room (a file's whole size when it was
  // reserved, else a step at a time): no buffer between, no copy.
  constexpr std::size_t kStep = 65536;
  for (;;) {
    const std::size_t have = bytes.size();
    const std::size_t room = bytes.capacity() > have ? bytes.capacity() - have : kStep;
    bytes.resize(have + room);
    const ssize_t n = ::read(fd, bytes.data() + have, room);
    const int error = errno;
    bytes.resize(have + (n > 0 ? static_cast<std::size_t>(n) : 0));
    if (n < 0) {
      if (error == EINTR) continue;
      reason = platform::ErrorText(error);
      return false;
    }
    if (n == 0) return true;
    if (bytes.size() > limit) {
      if (head) {
        bytes.resize(limit + 1);
        return true;
      }
      reason = "larger than " + std::to_string(limit) + " bytes";
      return false;
    }
  }
}

}  // namespace

bool CheckInputSize(const std::string& path, std::size_t limit, std::string& reason) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    reason = platform::ErrorText(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    reason = platform::ErrorText(EISDIR);
    return false;
  }
  if (S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) > limit) {
    reason = "larger than " + std::to_string(limit) + " bytes";
    return false;
  }
  return true;
}

namespace {

// ReadInput and ReadInputHead: head reads at most limit bytes of a file of
// any size, else a regular file larger than limit is refused unread.
bool ReadInputBounded(const std::string& path, std::size_t limit, std::string& bytes,
                      std::string& reason, bool head) {
  try {
    if (path == "-") return ReadBounded(STDIN_FILENO, limit, bytes, reason, head);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      reason = platform::ErrorText(errno);
      return false;
    }
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) {
      reason = platform::ErrorText(errno);
    } else if (S_ISDIR(st.st_mode)) {
      reason = platform::ErrorText(EISDIR);
      ok = false;
    } else if (!head && S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) > limit) {
      reason = "larger than " + std::to_string(limit) + " bytes";
      ok = false;
    } else {
      if (!head && S_ISREG(st.st_mode)) {
        // Room for the whole file, its pages made at once: one more byte,
        // so that the read that finds its end needs no more room.
        const auto size = static_cast<std::size_t>(st.st_size) + 1;
        bytes.reserve(size);
        platform::MakePagesPresent(bytes.data(), size);
      }
      ok = ReadBounded(fd, limit, bytes, reason, head);
    }
    ::close(fd);
    return ok;
  } catch (const std::bad_alloc&) {
    reason = platform::ErrorText(ENOMEM);
    return false;
  }
}

}  // namespace

bool ReadInput(const std::string& path, std::size_t limit, std::string& bytes,
               std::string& reason) {
  return ReadInputBounded(path, limit, bytes, reason, false);
}

bool ReadInputHead(const std::string& path, std::size_t limit, std::string& bytes,
                   std::string& reason) {
  return ReadInputBounded(path, limit, bytes, reason, true);
}

bool CheckOutputs(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs) {
  // Each path's file is looked up once: a run of many blocks compares every
  // input with every output, and every output with the others.
  using Identity = std::optional<platform::FileIdentity>;
  auto identities = [](const std::vector<std::string>& paths) {
    std::vector<Identity> ids;
    ids.reserve(paths.size());
    for (const std::string& p : paths) ids.push_back(p == "-" ? Identity() : platform::IdentityOf(p));
    return ids;
  };
  const std::vector<Identity> in = identities(inputs), out = identities(outputs);
  auto same = [](const Identity& a, const Identity& b) { return a && b && *a == *b; };
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (outputs[i] == "-") continue;  // standard output
    for (std::size_t k = 0; k < inputs.size(); ++k) {
      if (same(in[k], out[i])) {
        Error(outputs[i] + ": is also an input of this run (" + inputs[k] + "); nothing written");
        return false;
      }
    }
    const std::string problem = platform::OutputPathProblem(outputs[i]);
    if (!problem.empty()) {
      Error(outputs[i] + ": " + problem + "; nothing written");
      return false;
    }
  }
  // Two outputs of one run that are one file would replace each other:
  // the same existing file, or the same name in the same folder for a file
  // still to be made ("D.Txt" and "./D.Txt").
  struct Place {
    Identity folder;
    std::string name;
  };
  std::vector<Place> places(outputs.size());
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (out[i] || outputs[i] == "-") continue;
    const std::string resolved = platform::ResolveOutputPath(outputs[i]);
    const std::size_t slash = resolved.rfind('/');
    places[i].folder = platform::IdentityOf(slash == std::string::npos ? "."
                                            : slash == 0             ? "/"
                                                                     : resolved.substr(0, slash));
    places[i].name = slash == std::string::npos ? resolved : resolved.substr(slash + 1);
  }
  const auto samePlace = [&](std::size_t i, std::size_t j) {
    return places[i].folder && places[j].folder && *places[i].folder == *places[j].folder &&
           places[i].name == places[j].name;
  };
  for (std::size_t i = 0; i < outputs.size(); ++i)
    for (std::size_t j = i + 1; j < outputs.size(); ++j)
      if (outputs[i] != "-" &&
          (outputs[i] == outputs[j] || same(out[i], out[j]) || samePlace(i, j))) {
        Error(outputs[j] + ": written twice by this run; nothing written");
        return false;
      }
  return true;
}

namespace {

// The bytes of the end label of a block's returns at `at` of the block
// file, or 0: an IL return (ILRET, also in a ladder block) jumps to a label
// the compile places with the end instruction, after the last rung, behind
// the hint record (code 30) that names it.
std::size_t ReturnLabelLength(std::string_view pdt, std::size_t at, bool generation2) {
  namespace bf = logic_compiler::blockfile;
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(pdt[at + k]); };
  constexpr unsigned kReturnLabelHint = kHintConversionLabel;
  if (generation2) {
    // Hint: lead, code, constant area, lead, value high, value low; label:
    // extension record 5, value low, value high.
    constexpr std::size_t kLength = 6 + 3;
    if (pdt.size() < at + kLength || byte(0) != bf::gen2::kHintLead ||
        byte(1) != kReturnLabelHint || byte(3) != bf::gen2::kHintLead ||
        byte(6) != bf::gen2::kExtensionBase + bf::gen2::kExtLabel || byte(7) != byte(5) ||
        byte(8) != byte(4))
      return 0;
    return kLength;
  }
  // Hint: 0x08, code, constant area, value low, value high; label: 0x0805,
  // value low, value high, 0.
  constexpr std::size_t kLength = 5 + 5;
  if (pdt.size() < at + kLength || byte(0) != 0x08 || byte(1) != kReturnLabelHint ||
      byte(5) != 0x08 || byte(6) != 0x05 || byte(7) != byte(3) || byte(8) != byte(4) ||
      byte(9) != 0)
    return 0;
  return kLength;
}

}  // namespace

std::string RungMapMismatch(std::string_view nob, std::string_view pdt) {
  namespace bf = logic_compiler::blockfile;
  const auto word = [](std::string_view b, std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(b[at])) |
           static_cast<unsigned>(static_cast<unsigned char>(b[at + 1])) << 8;
  };
  static constexpr char kLead[] = {0, 0, '\xFF', 1};
  if (nob.size() < bf::kNobHeaderSize || nob.substr(0, 4) != std::string_view(kLead, 4) ||
      nob.substr(4, 4) != bf::kMagic)
    return "it is no rung map";
  const unsigned count = word(nob, bf::kNobRungCountPositions[0]);
  for (const std::uint32_t at : bf::kNobRungCountPositions)
    if (word(nob, at) != count) return "its rung counts differ";
  if (nob.size() != bf::kNobHeaderSize + std::size_t{bf::kNobRecordSize} * count)
    return "it holds " + std::to_string((nob.size() - bf::kNobHeaderSize) / bf::kNobRecordSize) +
           " records for " + std::to_string(count) + " rungs";
  // The block file's code ends at the total size of its header (the
  // preamble not counted), which is the file's size less the preamble.
  if (pdt.size() < bf::kCodeStart || pdt.substr(bf::kPreambleMagicAt, 4) != bf::kMagic)
    return "the block file is none of the older family";
  const std::size_t total = word(pdt, bf::kPreambleSize + bf::kHdrTotalSize);
  if (total + bf::kPreambleSize != pdt.size()) return "the block file's size differs from its header's";
  // The first rung starts where the code does, or after the code a block
  // holds before its first rung (which the recompile refuses, saying so).
  std::size_t next = bf::kHeaderSize;
  if (count > 0 && word(nob, bf::kNobHeaderSize) > next) next = word(nob, bf::kNobHeaderSize);
  for (unsigned r = 0; r < count; ++r) {
    const std::size_t at = bf::kNobHeaderSize + std::size_t{bf::kNobRecordSize} * r;
    if (word(nob, at + 6) != bf::kRungRecordTag) return "its record " + std::to_string(r + 1) + " is damaged";
    if (word(nob, at) != next)
      return "its rung " + std::to_string(r + 1) + " starts at " + std::to_string(word(nob, at)) +
             ", not where the rung before ends (" + std::to_string(next) + ")";
    next += word(nob, at + 2);
  }
  // After the last rung: the end instruction and nothing else, three
  // bytes in generation 2's code (code kind 0), four in generation 3's,
  // its last byte the id of a main block's end (16) or another's (23);
  // the end label of the block's returns, where it has one, lies before
  // it.
  constexpr std::size_t kCodeKindAt = bf::kPreambleSize + 24;
  constexpr unsigned kEndOfMain = 16, kEndOfOther = 23;
  const bool generation2 = pdt[kCodeKindAt] == 0;
  const std::size_t endLength =
      (generation2 ? 3 : 4) + ReturnLabelLength(pdt, bf::kPreambleSize + next, generation2);
  const auto last = static_cast<unsigned char>(pdt[pdt.size() - 1]);
  if (next + endLength != total || (last != kEndOfMain && last != kEndOfOther))
    return "its rungs end at " + std::to_string(next) + ", and the block file's code at " +
           std::to_string(total) + " with its end instruction";
  return "";
}

bool MakeOutputFolder(const std::string& dir) {
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    Error(dir + ": " + platform::ErrorText(ENOTDIR));
    return false;
  }
  // Each missing folder of the path, from the top: a run that fails takes
  // them away again (the record of logicc's main).
  if (int error = 0; !platform::MakeFolders(dir, &error)) {
    Error(dir + ": " + platform::ErrorText(error));
    return false;
  }
  return true;
}

std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::string cwd(4096, '\0');
  while (!::getcwd(cwd.data(), cwd.size())) {
    if (errno != ERANGE) return path;
    cwd.resize(cwd.size() * 2);
  }
  cwd.resize(std::strlen(cwd.c_str()));
  if (path.empty() || path == ".") return cwd;
  return cwd + (cwd.back() == '/' ? "" : "/") + path;
}

bool LoadDatabase() {
  if (sorn::DatabaseReady()) return true;
  Error("the instruction database could not be loaded (" + sorn::DefaultDatabasePath() + ")");
  return false;
}

HCpuDefinition* FindCpu(const std::string& command, const std::string& name) {
  if (name.empty()) {
    UsageError(command, "no --cpu given (logicc cpus lists the CPU definitions)");
    return nullptr;
  }
  if (!LoadDatabase()) return nullptr;
  HCpuDefinition* cpu = SornGetCpuDefinition(name.c_str());
  if (!cpu) {
    for (HCpuDefinition* c : SornAllCpuDefinitions())
      if (Upper(c->GetName().GetString()) == Upper(name)) cpu = c;
  }
  if (!cpu) {
    UsageError(command, "--cpu: unknown CPU definition '" + name +
                            "' (logicc cpus lists the CPU definitions)");
    return nullptr;
  }
  if (!cpu->GetInstructionSet()) {
    Error("CPU '" + name + "' names an instruction set that is not loaded");
    return nullptr;
  }
  return cpu;
}

void NoteOptionsWithoutMeaning(EBlockDoc& block, HCpuDefinition& cpu, const std::string& shown,
                               const char* how) {
  constexpr int kSchedulingPlcType = 2;
  const int plcType = cpu.GetPlcType();
  const std::string on = std::string(" for CPU ") + cpu.GetName().GetString() + " (PLC type " +
                         std::to_string(plcType) + ")";
  const std::string scheduled = std::string(how) + "scheduled'";
  const std::string periodic = std::string(how) + "periodic'";
  if (block.GetHeader()->Schedule()->GetScheduleObj()->IsScheduled()) {
    if (plcType != kSchedulingPlcType)
      Diagnostic(shown + ": note: " + scheduled + " means nothing" + on +
                 ": only a subroutine of a CPU of PLC type 2 is scheduled; compiled without it");
    else if (block.IsMainBlock())
      Diagnostic(shown + ": note: " + scheduled + " means nothing for a main block: only a " +
                 "subroutine is scheduled; compiled without it");
  }
  if (block.ProjectHasPeriodicSubroutine() && plcType == kSchedulingPlcType)
    Diagnostic(shown + ": note: " + periodic + " means nothing" + on +
               ": its block files mark no periodic subroutine; compiled without it");
}

int Finish(int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    const int error = errno ? errno : EIO;
    Error("standard output: " + platform::ErrorText(error));
    return status == kExitOk || status == kExitRefused ? kExitUsage : status;
  }
  return status;
}

Console::Console()
    : previous_(sorn::SetConsoleSink([this](const std::string& text, int tab, int code) {
        lines_.push_back({text, tab, code});
        where_.push_back(locator_ ? locator_() : std::string());
      })) {
  logic_compiler::SetDebugSink([this](const std::string& text) {
    if (debug_.empty() && locator_) debugWhere_ = locator_();
    debug_.push_back(text);
  });
}

Console::~Console() {
  sorn::SetConsoleSink(previous_);
  logic_compiler::SetDebugSink(nullptr);
}

bool Console::Numbered() const {
  for (const auto& l : lines_)
    if (l.code >= 0) return true;
  return false;
}

bool Console::WriteFailed() const {
  for (const auto& l : lines_)
    if (IsWriteFailure(l.code)) return true;
  return false;
}

bool Console::Refused() const {
  return Numbered() ||
         (!lines_.empty() && debug_.empty() && EBin_ErrorReporter::iNumberOfErrors > 0);
}

void Console::Show(const std::string& what, bool failed) const {
  const bool unnumberedErrors = failed && !Numbered() && Refused();
  // Beside a file the system refused, the library's other lines (the
  // block's size) are notes on the run.
  const char* plain = unnumberedErrors ? "error: " : failed && WriteFailed() ? "note: " : "";
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const auto& l = lines_[i];
    const std::string& at = IsWriteFailure(l.code) ? kProgram : where_[i].empty() ? what : where_[i];
    if (!failed) {
      // A run that went well is quiet: its console lines with --verbose.
      if (g_verbose) std::printf("%s\n", l.text.c_str());
    } else if (l.code >= 0) {
      Diagnostic(at + ": error " + std::to_string(l.code) + ": " + l.text);
    } else {
      Diagnostic(at + ": " + plain + l.text);
    }
  }
  if (g_verbose)
    for (const auto& d : debug_) platform::diag::EmitLines(what + ": debug: " + d);
}

}  // namespace logicc
