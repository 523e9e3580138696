// pvrc (host): the command-line host of script_compiler. Maps its commands
// and options (parsed with getopt_long) onto the exported Pvrc* API and
// prints each diagnostic on standard error as FILE:LINE:COL: KIND N: text
// (KIND "warning" for 7501 to 7512, "fatal error" for 8501 to 8521, else
// "error"), with the source line and a caret, through the hosts' shared
// printer (platform/diagnostics.h: also JSON lines and SARIF).
// Exit status: 0 done; 1 the input was refused (errors found); 2 a usage
// error, an input that cannot be read, an output that cannot be written or
// an internal failure; 128 + the signal's number when stopped by a signal
// (SIGINT, SIGTERM, SIGQUIT, SIGALRM, ...: platform/stopsignals.h) before
// every output was in place (earlier files are then kept; a signal that
// comes after the last output's rename leaves the status of the finished
// run). Standard output carries only a product written with "-o -" and
// the texts of --help and --version.
// Includes the exported API of the library and the platform stand-in's
// message module (the module handed to PvrcCreate).
#include <fcntl.h>
#include <getopt.h>
#include <malloc.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "api/exports.h"
#include "base/msgid.h"
#include "platform/diagnostics.h"
#include "platform/modulepath.h"
#include "platform/options.h"
#include "platform/pages.h"
#include "platform/stagedfile.h"
#include "platform/stopsignals.h"
#include "platform/stringmodule.h"
#include "platform/usage.h"

#ifndef PLC_VERSION
#define PLC_VERSION "0"
#endif

// The English message texts the host carries (pvrc_english.cpp, made from
// script_compiler.ENU by the build).
extern const char kPvrcEnglishTexts[];
extern const unsigned long kPvrcEnglishTextsSize;

namespace {

constexpr const char* kProgram = "pvrc";

// The version pvrc declares (the library reads it for _PARVSCRIPT_VER of
// the scripts it compiles): an ELF note of our own, owner "PLC", type 1,
// the project's version as four 16-bit words, written when pvrc is built.
constexpr uint16_t versionpart(const char* text, int index) {
  unsigned value = 0;
  for (int part = 0; *text; ++text) {
    if (*text == '.') {
      if (++part > index) break;
      continue;
    }
    if (part == index && *text >= '0' && *text <= '9') value = value * 10 + unsigned(*text - '0');
  }
  return static_cast<uint16_t>(value);
}
struct VersionNote {
  uint32_t namesize, descsize, type;
  char name[4];
  uint16_t version[4];
};
[[gnu::used, gnu::section(".note.plc.version"), gnu::aligned(4)]] const VersionNote kVersionNote = {
    4, 8, 1, {'P', 'L', 'C', '\0'},
    {versionpart(PLC_VERSION, 0), versionpart(PLC_VERSION, 1), versionpart(PLC_VERSION, 2),
     versionpart(PLC_VERSION, 3)}};
static_assert(versionpart("1.20.3", 1) == 20 && versionpart("1.20.3", 3) == 0);

constexpr int kExitOk = 0;
constexpr int kExitRefused = 1;
constexpr int kExitFailure = 2;
constexpr int kExitSignalBase = 128;
// The heap a command fills in large pages (platform::HeapInLargePages):
// near the most one block of the heap takes (blocks of 32 MB and more are
// mapped apart, see main), not a guess of a run's needs.
constexpr size_t kLargePageHeapBytes = size_t{28} << 20;
// Local inputs of at least this many bytes in all: what the command makes
// lands in large pages (see largeinputs).
constexpr uint64_t kLargePageInputBytes = 64 << 10;
// The longest network deadline PvrcSetInfo takes: a week, in seconds.
constexpr long kMaxNetDeadline = 7L * 24 * 3600;

// Where "-" as the source reads from; messages show it as "<stdin>".
constexpr const char* kStdinPath = "/dev/stdin";
// The message modules beside the library: "script_compiler.<code>".
constexpr const char* kModuleBase = "script_compiler.";
// Messages that are no refusal of the input but a failure to read or
// write a file, to find memory, or of the compiler itself (exit 2).
constexpr int kFailureMessages[] = {pvrc::msg::kFileIo,           pvrc::msg::kCannotOpenSource,
                                    pvrc::msg::kCannotOpenObject, pvrc::msg::kOutOfMemory,
                                    pvrc::msg::kFileException,    pvrc::msg::kInternal};

constexpr auto kMainUsage = platform::usage::Join(
    "usage: pvrc [--help] [--version] [--verbose] COMMAND [OPTION]... ARGUMENT...\n"
    "Compiles and links setup scripts.\n"
    "\n"
    "commands:\n"
    "  compile   compile script sources into object files (.obs)\n"
    "  link      link objects and libraries into a script file (.pvx) and its map (.map)\n"
    "  lib       pack object files into an object library (.obl)\n"
    "\n"
    "diagnostics (before or after the command):\n",
    platform::usage::kDiagnosticsOptions,
    "\n"
    "--verbose (-v, also after the command) names each file written.\n"
    "'pvrc COMMAND --help' describes a command.\n",
    platform::usage::kExitStatus);

const char kCompileUsage[] =
    "usage: pvrc compile [OPTION]... SOURCE...\n"
    "Compiles each SOURCE into an object file: SOURCE with the extension .obs,\n"
    "or the file -o names. SOURCE '-' reads standard input (and needs -o).\n"
    "\n"
    "  -o, --output=OBJECT        the object file of the one SOURCE ('-': standard output)\n"
    "  -I, --include=DIR[;DIR]... folders searched for #include files\n"
    "  -D, --define=NAME[=TEXT]   predefines a macro\n"
    "  -g, --debug                collects debug information\n"
    "      --no-checksum          writes the object without its checksum\n"
    "      --max-errors=N         stops at N errors (0 to 65535, 0: no limit; default 20)\n"
    "      --max-warnings=N       stops at N warnings (0 to 65535, 0: no limit)\n"
    "  -W, --warning-level=N      0 no warnings (default), 1 flagged calls, 2 most, 3 all\n"
    "      --flagged=INI          the ini file of flagged functions\n"
    "      --code-page=N          code page of the sources (65001, UTF-8, by default)\n"
    "  -MD                        also writes a make rule of the object and every file\n"
    "                             the compile read (OBJECT with the extension .d)\n"
    "  -MF FILE                   with -MD: the rule's file (- standard output)\n"
    "  -MP                        with -MD: a rule without prerequisites for each\n"
    "                             include file, so that make goes on when one is gone\n"
    "  -v, --verbose              names each file written\n"
    "  -h, --help                 shows this text\n";

const char kLinkUsage[] =
    "usage: pvrc link [OPTION]... -o OUTPUT INPUT...\n"
    "Links object files and libraries (INPUTs ending in .obl) into the script file\n"
    "OUTPUT and its map file (OUTPUT with the extension .map). An INPUT may be an\n"
    "http:// or https:// address.\n"
    "\n"
    "  -o, --output=OUTPUT     the linked script file ('-': standard output, no map file)\n"
    "  -g, --debug             writes debug information (OUTPUT with the extension .dbg)\n"
    "      --inline-debug      with -g: the debug information inside OUTPUT\n"
    "      --net-deadline=S    seconds one internet INPUT may take (default 600; 0: none)\n"
    "  -v, --verbose           names each file written\n"
    "  -h, --help              shows this text\n";

const char kLibUsage[] =
    "usage: pvrc lib [OPTION]... -o LIBRARY OBJECT...\n"
    "Packs object files into the object library LIBRARY.\n"
    "\n"
    "  -o, --output=LIBRARY    the library ('-': standard output)\n"
    "      --net-deadline=S    seconds one internet OBJECT may take (default 600; 0: none)\n"
    "  -v, --verbose           names each file written\n"
    "  -h, --help              shows this text\n";

// ---- state of the run ----

// The signal that stopped the run (0 none).
volatile sig_atomic_t g_signal = 0;
// The worst outcome the library's messages have shown so far.
int g_worst = kExitOk;
// Whether "-" is the source (its messages then say "<stdin>").
bool g_stdinsource = false;
// Standard output failed: the error number of the first failed write.
int g_stdouterror = 0;
// -v: each file written is named once the run put it in place.
bool g_verbose = false;
// A product goes to standard output: what -v tells goes to standard error.
bool g_productonstdout = false;

void onsignal(int signal) {
  if (!g_signal) g_signal = signal;
  PvrcStop();
}

bool contains(const int* begin, const int* end, int id) { return std::find(begin, end, id) != end; }

// What a command makes from large inputs (the sources and objects read, the
// records of a link, the object being written) lands in large pages: here
// the first touch of a small page costs as much as thousands of
// instructions, a large one about what twenty small ones do, and room never
// touched costs nothing. Small inputs keep small pages (a few of them cost
// less than one large one). Only the local files' sizes count.
void largeinputs(const std::vector<std::string>& inputs) {
  uint64_t bytes = 0;
  struct stat st;
  for (const std::string& in : inputs)
    if (stat(in.c_str(), &st) == 0 && S_ISREG(st.st_mode)) bytes += static_cast<uint64_t>(st.st_size);
  if (bytes >= kLargePageInputBytes) platform::HeapInLargePages(kLargePageHeapBytes);
}

// ---- messages ----

int usageerror(const std::string& what, const char* command) {
  platform::diag::EmitLine(std::string(kProgram) + ": error: " + what);
  if (command)
    platform::diag::EmitLine(std::string("Try '") + kProgram + " " + command +
                             " --help' for more information.");
  else
    platform::diag::EmitLine(std::string("Try '") + kProgram + " --help' for more information.");
  return kExitFailure;
}

void fileerror(const std::string& path, const std::string& reason) {
  platform::diag::EmitLine(std::string(kProgram) + ": error: " + path + ": " + reason);
}

void filewarning(const std::string& path, const std::string& reason) {
  platform::diag::EmitLine(std::string(kProgram) + ": warning: " + path + ": " + reason);
}

// A path as it is shown: relative to the current folder when it lies
// below it (the library hands absolute paths), "<stdin>" for standard
// input. The bytes are shown as they are.
std::string display(const char* file) {
  std::string path = file ? file : "";
  if (g_stdinsource && path == kStdinPath) return "<stdin>";
  static const std::string cwd = [] {
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) + "/" : std::string();
  }();
  if (!cwd.empty() && cwd != "//" && path.size() > cwd.size() && path.compare(0, cwd.size(), cwd) == 0)
    return path.substr(cwd.size());
  return path;
}

// The kind of a message of the library: 7501 to 7512 are warnings, 8501 to
// 8521 fatal errors (they end the compile), the others errors.
platform::diag::Kind messagekind(int id) {
  if (id >= pvrc::msg::kFirstWarning && id <= pvrc::msg::kLastWarning)
    return platform::diag::Kind::kWarning;
  if (id >= pvrc::msg::kFirstFatal && id <= pvrc::msg::kLastFatal)
    return platform::diag::Kind::kFatal;
  return platform::diag::Kind::kError;
}

int onmessage(void*, intptr_t, int id, const char* file, const char* text, int line, int column,
              int) {
  platform::diag::Diagnostic d;
  d.kind = messagekind(id);
  d.number = id;
  d.text = text ? text : "";
  // The network deadline is the user's --net-deadline here.
  if (const size_t at = d.text.find(pvrc::msg::kNetDeadlineSetting); at != std::string::npos)
    d.text.replace(at, std::strlen(pvrc::msg::kNetDeadlineSetting), "--net-deadline");
  d.file = display(file);
  if (!d.file.empty() && line > 0) {
    d.line = line;
    d.column = column > 0 ? column : 0;
  }
  // A message of an include file: the #includes that read it.
  if (const auto* chain =
          reinterpret_cast<const PvrcIncludedFrom*>(PvrcQueryInfo(nullptr, PVRC_INFO_INCLUDED_FROM)))
    for (; chain->file; ++chain) d.includedFrom.push_back({display(chain->file), chain->line});
  platform::diag::Emit(d);
  if (d.kind != platform::diag::Kind::kWarning) {
    bool failure = contains(std::begin(kFailureMessages), std::end(kFailureMessages), id);
    g_worst = std::max(g_worst, failure ? kExitFailure : kExitRefused);
  }
  return 0;
}

int onprogress(void*, intptr_t, int, int) { return 0; }

// The message module of the user's language, from beside the library:
// the library's own texts are Chinese, so a Chinese locale keeps them
// unless a module of its code is there; every other locale takes its own
// module or the English one, and the English texts the host carries when
// no module is found (a host moved without its data files).
platform::StringModule* messagemodule() {
  // Never destroyed: taking its texts apart at exit cost a small compile
  // some 7% of its instructions.
  static platform::StringModule* module = nullptr;
  std::vector<std::string> codes = platform::LanguageCodes(platform::MessageLocale());
  bool chinese = !codes.empty() && codes.back().rfind("CH", 0) == 0;
  if (!chinese) codes.emplace_back("ENU");
  // The host's own file, links resolved: it finds the modules beside itself
  // in the build tree, in the library folder once installed.
  std::string folder = platform::ModulePath(reinterpret_cast<const void*>(&PvrcCreate));
  folder = folder.substr(0, folder.find_last_of('/') + 1);
  const std::string folders[] = {folder, folder + PLC_DATA_FROM_BIN + "/"};
  for (const std::string& code : folder.empty() ? std::vector<std::string>{} : codes) {
    std::string path = folders[0] + kModuleBase + code;
    if (access(path.c_str(), F_OK) != 0) path = folders[1] + kModuleBase + code;
    if (access(path.c_str(), F_OK) != 0) continue;
    platform::DataFileRead<platform::StringModule> loaded = platform::StringModule::Load(path);
    module = loaded.Take().release();
    if (module) return module;
    filewarning(loaded.Result().Message(), "message module not used");
  }
  if (chinese) return nullptr;
  module = platform::StringModule::Parse(std::string_view(kPvrcEnglishTexts, kPvrcEnglishTextsSize),
                                         "pvrc's English texts")
               .Take()
               .release();
  return module;
}

bool startcompiler() {
  if (!PvrcCreate(messagemodule(), nullptr)) {
    platform::diag::EmitLine(std::string(kProgram) +
                             ": error: the compiler cannot be created (out of memory)");
    return false;
  }
  PvrcSetPfn(nullptr, PVRC_PFN_MESSAGE, reinterpret_cast<void*>(&onmessage));
  PvrcSetPfn(nullptr, PVRC_PFN_PROGRESS, reinterpret_cast<void*>(&onprogress));
  return true;
}

// ---- standard streams ----

// A folder of our own for outputs that go to standard output: the library
// writes a file there, which is then copied out. Removed with its files.
class ScratchFolder {
 public:
  ~ScratchFolder() {
    if (path_.empty()) return;
    for (const std::string& f : files_) unlink((path_ + "/" + f).c_str());
    rmdir(path_.c_str());
  }
  // A path in the folder (made on first use); "" when it cannot be made
  // (after the message).
  std::string file(const std::string& name) {
    if (path_.empty()) {
      const char* tmp = std::getenv("TMPDIR");
      std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/pvrc.XXXXXX";
      if (!mkdtemp(pattern.data())) {
        fileerror("standard output", std::string("no temporary folder: ") + std::strerror(errno));
        return {};
      }
      path_ = pattern;
    }
    files_.push_back(name);
    return path_ + "/" + name;
  }
  // Names of the derived files the library may add beside an output.
  void also(const std::string& name) { files_.push_back(name); }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

bool writestdout(const void* data, size_t size) {
  if (size && std::fwrite(data, 1, size, stdout) != size) {
    if (!g_stdouterror) g_stdouterror = errno ? errno : EIO;
    return false;
  }
  return true;
}

// Copies a finished output file to standard output.
bool copytostdout(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    fileerror(path, std::strerror(errno));
    return false;
  }
  char buffer[65536];
  bool ok = true;
  while (size_t n = std::fread(buffer, 1, sizeof buffer, f))
    if (!(ok = writestdout(buffer, n))) break;
  if (ok && std::ferror(f)) {
    fileerror(path, std::strerror(errno));
    ok = false;
  }
  std::fclose(f);
  return ok;
}

// The file a path names, to tell after a run whether the run replaced it
// (a replaced file is a new one: its temporary existed beside the old).
struct Identity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
};

Identity identity(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return {};
  return {true, st.st_dev, st.st_ino};
}

bool replaced(const Identity& before, const std::string& path) {
  Identity now = identity(path);
  return now.exists && (!before.exists || now.device != before.device || now.inode != before.inode);
}

// Ends the run: standard output must have taken everything. A stop by a
// signal gives 128 + its number unless the run had already done all of its
// work (done: every output in place), since the status says what became of
// the files.
int finish(int status, bool done = false) {
  if (std::fflush(stdout) != 0 && !g_stdouterror) g_stdouterror = errno ? errno : EIO;
  if (std::ferror(stdout) && !g_stdouterror) g_stdouterror = EIO;
  if (g_stdouterror) {
    fileerror("standard output", std::strerror(g_stdouterror));
    status = std::max(status, kExitFailure);
  }
  if (g_signal && !done) return kExitSignalBase + g_signal;
  return status;
}

// A line of -v: on standard output, or on standard error when standard
// output carries the product.
void verbose(const std::string& line) {
  if (g_productonstdout) {
    platform::diag::EmitLine(line);
    return;
  }
  const std::string text = line + "\n";
  writestdout(text.data(), text.size());
}

int printtext(const char* text) {
  writestdout(text, std::strlen(text));
  return finish(kExitOk, true);
}

// ---- options ----

enum LongOnly {
  kOptNoChecksum = 256,
  kOptMaxErrors,
  kOptMaxWarnings,
  kOptFlagged,
  kOptCodePage,
  kOptInlineDebug,
  kOptNetDeadline,
  kOptVersion,
  kOptDepend,
  kOptDependFile,
  kOptPhony,
};

bool number(const char* text, long max, long& out) {
  if (!text || !*text) return false;
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || v < 0 || v > max) return false;
  out = v;
  return true;
}

// Runs getopt_long over argv (argv[0] is the command) and hands each
// option to take; false (after the message) on a usage error.
template <typename Take>
int parse(int argc, char** argv, const char* shortopts, const option* longopts,
          const char* command, Take take) {
  optind = 0;  // a fresh scan for each command
  opterr = 0;
  for (;;) {
    int index = -1;
    int c = getopt_long(argc, argv, shortopts, longopts, &index);
    if (c == -1) return -1;
    const char* given = argv[optind - 1];
    if (c == '?') {
      std::string name = optopt ? std::string("-") + static_cast<char>(optopt) : given;
      name = name.substr(0, name.find('='));
      return usageerror("unknown option '" + name + "'", command);
    }
    if (c == ':') {
      std::string name = optopt && optopt < 256 && std::strncmp(given, "--", 2) != 0
                             ? std::string("-") + static_cast<char>(optopt)
                             : std::string(given).substr(0, std::string(given).find('='));
      return usageerror("option '" + name + "' needs a value", command);
    }
    // An empty value names nothing: refused on every option (gcc's
    // dependency option -MF named as gcc spells it).
    if (optarg && !*optarg)
      return usageerror(platform::EmptyValueText(index < 0 ? std::string("-") + static_cast<char>(c)
                                                 : (c == kOptDependFile ? "-" : "--") +
                                                       std::string(longopts[index].name)),
                        command);
    int status = take(c, optarg);
    if (status >= 0) return status;
  }
}

// The object name of a source: its name with the extension ".obs".
std::string objectname(const std::string& source) {
  size_t slash = source.find_last_of('/');
  size_t dot = source.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
      dot == (slash == std::string::npos ? 0 : slash + 1))
    return source + ".obs";
  return source.substr(0, dot) + ".obs";
}

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& s : items) {
    if (!out.empty()) out += ';';
    out += s;
  }
  return out;
}

bool isaddress(const std::string& path) {
  auto starts = [&](const char* prefix) {
    return strncasecmp(path.c_str(), prefix, std::strlen(prefix)) == 0;
  };
  return starts("http://") || starts("https://");
}

// A file name in a make rule as make reads it back: blanks, '#' and ':'
// escaped with '\\' (and the backslashes right before them doubled, as gcc
// writes them), '$' doubled.
std::string makeword(const std::string& name) {
  std::string out;
  size_t backslashes = 0;  // right before the character
  for (char c : name) {
    if (c == ' ' || c == '\t' || c == '#' || c == ':') {
      out.append(backslashes + 1, '\\');
    }
    if (c == '$') out += '$';
    out += c;
    backslashes = c == '\\' ? backslashes + 1 : 0;
  }
  return out;
}

// The make rule of a compile whose rule file is "-": written on standard
// output once the object is in place.
std::string g_ruleonstdout;

// Writes the make rule of an object: "OBJECT: SOURCE INCLUDE...", the
// files the compile read as the library names them (shown as the
// diagnostics show them); with phony, as gcc's -MP, a rule without
// prerequisites for each include file after it, so that make takes a file
// that is gone as made instead of stopping. False after the message.
bool writedepfile(const std::string& depfile, const std::string& object, bool phony) {
  const char* names = reinterpret_cast<const char*>(PvrcQueryInfo(nullptr, PVRC_INFO_SOURCE_FILES));
  std::string rule = makeword(object) + ":";
  std::string includes;
  std::set<std::string> phonies;  // a file included twice gets one rule
  bool main = true;  // the first name is the source compiled
  for (const char* p = names; p && *p; main = false) {
    const char* end = std::strchr(p, '\n');
    if (!end) break;
    std::string name(p, end);
    p = end + 1;
    if (name == kStdinPath) continue;  // standard input is no file to depend on
    if (name.find_first_of("\r") != std::string::npos) {
      fileerror(depfile, "not written: a file name holds a line break");
      return false;
    }
    const std::string word = makeword(display(name.c_str()));
    rule += " \\\n  " + word;
    if (phony && !main && phonies.insert(word).second) includes += "\n" + word + ":\n";
  }
  rule += "\n" + includes;
  if (depfile == "-") {
    g_ruleonstdout += rule;
    return true;
  }
  int error = 0;
  if (!platform::WriteWholeFile(depfile, rule.data(), rule.size(), &error)) {
    fileerror(depfile, platform::ErrorText(error));
    return false;
  }
  return true;
}

// A path with its extension replaced (or added): the names of the files
// written beside an output.
std::string withextension(const std::string& path, const char* extension) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + extension;
  return path.substr(0, dot) + extension;
}

// The dependency file of an object: its name with the extension ".d".
std::string depname(const std::string& object) { return withextension(object, ".d"); }

// ---- commands ----

// The code pages a source may be written in: UTF-8, the double-byte pages
// whose lead bytes the lexer knows, and single-byte pages (one byte, one
// character).
constexpr const char* kCodePages =
    "65001, 932, 936, 949, 950, 437, 850, 852, 866, 874, 1250 to 1258, 28591 to 28605";
bool knowncodepage(long page) {
  for (long known : {65001L, 932L, 936L, 949L, 950L, 437L, 850L, 852L, 866L, 874L})
    if (page == known) return true;
  return (page >= 1250 && page <= 1258) || (page >= 28591 && page <= 28605);
}

// The options of "pvrc compile".
struct CompileOptions {
  std::string includepath, flagged, object, depfile;
  bool depend = false;
  bool phony = false;
  bool haveobject = false;
  std::vector<std::string> defines;
  uint32_t flags = 0;
  long maxerrors = -1, maxwarnings = -1, level = -1, codepage = -1;
  bool help = false;
};

// gcc's spellings of the dependency options (one dash, two letters) are
// read as the long options they stand for; "-MFFILE" is "--MF=FILE".
// respelled holds the new words (argv points into it).
void respelldependencyoptions(int argc, char** argv, std::vector<std::string>& respelled) {
  respelled.reserve(static_cast<size_t>(argc));  // the words stay where they are
  std::vector<char*> args(argv, argv + argc);
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") break;
    if (a == "-MD" || a == "-MF" || a == "-MP") respelled.push_back("-" + a);
    else if (a.rfind("-MF", 0) == 0) respelled.push_back("--MF=" + a.substr(3));
    else continue;
    args[i] = respelled.back().data();
  }
  for (int i = 1; i < argc; ++i) argv[i] = args[i];
}

// Reads the options of compile into o; an exit status when the command ends
// here, else -1.
int compileoptions(int argc, char** argv, CompileOptions& o) {
  static const option longopts[] = {
      {"output", required_argument, nullptr, 'o'},
      {"include", required_argument, nullptr, 'I'},
      {"define", required_argument, nullptr, 'D'},
      {"debug", no_argument, nullptr, 'g'},
      {"no-checksum", no_argument, nullptr, kOptNoChecksum},
      {"max-errors", required_argument, nullptr, kOptMaxErrors},
      {"max-warnings", required_argument, nullptr, kOptMaxWarnings},
      {"warning-level", required_argument, nullptr, 'W'},
      {"flagged", required_argument, nullptr, kOptFlagged},
      {"code-page", required_argument, nullptr, kOptCodePage},
      {"MD", no_argument, nullptr, kOptDepend},
      {"MF", required_argument, nullptr, kOptDependFile},
      {"MP", no_argument, nullptr, kOptPhony},
      {"verbose", no_argument, nullptr, 'v'},
      {"help", no_argument, nullptr, 'h'},
      {nullptr, 0, nullptr, 0},
  };
  return parse(argc, argv, ":o:I:D:gW:hv", longopts, "compile", [&](int c, const char* v) {
    switch (c) {
      case 'v':
        g_verbose = true;
        break;
      case 'o':
        o.object = v;
        o.haveobject = true;
        break;
      case 'I':
        if (!o.includepath.empty()) o.includepath += ';';
        o.includepath += v;
        break;
      case 'D':
        // "NAME" or "NAME=TEXT": a definition without a name defines nothing.
        if (std::string_view(v).substr(0, std::string_view(v).find('=')).empty())
          return usageerror(std::string("option '-D': the name in '") + v + "' is empty",
                            "compile");
        o.defines.emplace_back(v);
        break;
      case 'g':
        o.flags |= PVRC_FLAG_DEBUG;
        break;
      case kOptNoChecksum:
        o.flags |= PVRC_FLAG_NO_CHECKSUM;
        break;
      case kOptMaxErrors:
        if (!number(v, 65535, o.maxerrors))
          return usageerror("--max-errors needs a number from 0 to 65535", "compile");
        break;
      case kOptMaxWarnings:
        if (!number(v, 65535, o.maxwarnings))
          return usageerror("--max-warnings needs a number from 0 to 65535", "compile");
        break;
      case 'W':
        if (!number(v, 3, o.level))
          return usageerror("-W needs a warning level from 0 to 3", "compile");
        break;
      case kOptFlagged:
        o.flagged = v;
        break;
      case kOptCodePage:
        if (!number(v, 65535, o.codepage) || !knowncodepage(o.codepage))
          return usageerror(std::string("--code-page: ") + v + " is no code page pvrc reads (" +
                                kCodePages + ")",
                            "compile");
        break;
      case kOptDepend:
        o.depend = true;
        break;
      case kOptPhony:
        o.phony = true;
        break;
      case kOptDependFile:
        o.depfile = v;
        break;
      case 'h':
        o.help = true;
        break;
    }
    return -1;
  });
}

// The sources against the options ("-" becomes standard input); an exit
// status when they do not go together, else -1.
int checksources(CompileOptions& o, std::vector<std::string>& sources) {
  if (sources.empty()) return usageerror("no source file", "compile");
  if (o.haveobject && sources.size() > 1)
    return usageerror("-o names the object of one source", "compile");
  if (!o.depfile.empty() && !o.depend) return usageerror("-MF needs -MD", "compile");
  if (o.phony && !o.depend) return usageerror("-MP needs -MD", "compile");
  if (!o.depfile.empty() && sources.size() > 1)
    return usageerror("-MF names the rule file of one source", "compile");
  if (o.depend && o.depfile.empty() && o.haveobject && o.object == "-")
    return usageerror("-MD with -o - needs -MF FILE", "compile");
  if (o.depfile == "-" && o.haveobject && o.object == "-")
    return usageerror("-o - and -MF - cannot both write standard output", "compile");
  for (std::string& source : sources) {
    if (source.empty()) return usageerror("an empty source file name names nothing", "compile");
    if (source != "-") continue;
    if (sources.size() > 1 || !o.haveobject)
      return usageerror("a source read from standard input needs -o and no other source",
                        "compile");
    source = kStdinPath;
    g_stdinsource = true;
  }
  return -1;
}

// Settings that name nothing there are kept, but said.
void warnsettings(const CompileOptions& o) {
  struct stat st;
  if (!o.flagged.empty() && stat(o.flagged.c_str(), &st) != 0)
    filewarning(o.flagged, std::string(std::strerror(errno)) + " (no flagged functions)");
  const std::string& includepath = o.includepath;
  for (size_t at = 0; at <= includepath.size() && !includepath.empty();) {
    size_t end = std::min(includepath.find(';', at), includepath.size());
    std::string dir = includepath.substr(at, end - at);
    if (!dir.empty() && stat(dir.c_str(), &st) != 0)
      filewarning(dir, std::string(std::strerror(errno)) + " (include folder not searched)");
    else if (!dir.empty() && !S_ISDIR(st.st_mode))
      filewarning(dir, "not a folder (include folder not searched)");
    at = end + 1;
  }
}

// The settings and definitions handed to the library; kExitOk, or
// kExitFailure when a definition was refused.
int applysettings(const CompileOptions& o) {
  if (!o.includepath.empty())
    PvrcSetInfo(nullptr, PVRC_INFO_INCLUDE_PATH, reinterpret_cast<intptr_t>(o.includepath.c_str()));
  if (o.maxerrors >= 0) PvrcSetInfo(nullptr, PVRC_INFO_MAX_ERRORS, o.maxerrors);
  if (o.maxwarnings >= 0) PvrcSetInfo(nullptr, PVRC_INFO_MAX_WARNINGS, o.maxwarnings);
  if (o.level >= 0) PvrcSetInfo(nullptr, PVRC_INFO_WARNING_LEVEL, o.level);
  if (o.codepage >= 0) PvrcSetInfo(nullptr, PVRC_INFO_CODE_PAGE, o.codepage);
  if (!o.flagged.empty())
    PvrcSetInfo(nullptr, PVRC_INFO_FLAGGED_INI, reinterpret_cast<intptr_t>(o.flagged.c_str()));
  int status = kExitOk;
  for (const std::string& d : o.defines) {
    if (!PvrcDefineSym(nullptr, d.c_str())) {
      platform::diag::EmitLine(std::string(kProgram) + ": error: cannot define '" + d +
                               "' (defined already)");
      status = kExitFailure;
    }
  }
  return status;
}

// The files one source of a compile writes: its object and, with -MD, its
// make rule.
struct SourceOutputs {
  std::string source, object, rulefile;
};

// Where a path lands when written, for telling whether two outputs are one
// file before either exists: links of the last component followed, the
// folder as the system names it.
std::string outputkey(const std::string& path) {
  const std::string resolved = platform::ResolveOutputPath(path);
  const size_t slash = resolved.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : resolved.substr(0, slash + 1);
  char* real = realpath(folder.c_str(), nullptr);
  if (!real) return resolved;
  std::string key = std::string(real) + "/" + resolved.substr(slash == std::string::npos ? 0 : slash + 1);
  std::free(real);
  return key;
}

// The outputs of a compile against each other and against the sources
// named, before anything is read or written: each rule file a file that can
// be written, no output the same file as another or as a source (an object and
// its own source are the library's to refuse, with its message). The exit
// status of the refusal, else -1.
int checkoutputs(const std::vector<SourceOutputs>& runs, bool tostdout) {
  struct Output {
    std::string path, key, of;
  };
  std::vector<Output> outputs;
  for (const SourceOutputs& r : runs) {
    if (!tostdout) outputs.push_back({r.object, outputkey(r.object), r.source});
    if (!r.rulefile.empty() && r.rulefile != "-")
      outputs.push_back({r.rulefile, outputkey(r.rulefile), r.source});
  }
  for (size_t i = 0; i < outputs.size(); ++i) {
    const Output& out = outputs[i];
    // An object that cannot be written is the library's to name (8504).
    const bool rule = std::any_of(runs.begin(), runs.end(),
                                  [&](const SourceOutputs& r) { return r.rulefile == out.path; });
    if (std::string problem = rule ? platform::OutputPathProblem(out.path) : std::string();
        !problem.empty()) {
      fileerror(out.path, problem + "; nothing written");
      return kExitFailure;
    }
    for (size_t k = 0; k < i; ++k)
      if (outputs[k].key == out.key || platform::SameFile(outputs[k].path, out.path)) {
        fileerror(out.path, "written twice by this run (for " + display(outputs[k].of.c_str()) +
                                " and " + display(out.of.c_str()) + "); nothing written");
        return kExitFailure;
      }
    for (const SourceOutputs& r : runs) {
      if (r.source == kStdinPath || (out.path == r.object && out.of == r.source)) continue;
      if (platform::SameFile(out.path, r.source)) {
        fileerror(out.path, "would replace the source " + display(r.source.c_str()) +
                                " (an output is never an input); nothing written");
        return kExitFailure;
      }
    }
  }
  return -1;
}

// The files the last compile read (its source and include files).
std::vector<std::string> filesread() {
  std::vector<std::string> files;
  const char* names = reinterpret_cast<const char*>(PvrcQueryInfo(nullptr, PVRC_INFO_SOURCE_FILES));
  for (const char* p = names; p && *p;) {
    const char* end = std::strchr(p, '\n');
    if (!end) break;
    if (std::string name(p, end); name != kStdinPath) files.push_back(std::move(name));
    p = end + 1;
  }
  return files;
}

// Compiles one source to its object (the scratch file standing for standard
// output when tostdout) and stages its rule file; the exit status of this
// source. The object and rule file are put in place by the run's batch.
int compileone(const CompileOptions& o, const SourceOutputs& run, bool tostdout,
               std::vector<std::string>& read) {
  g_worst = kExitOk;
  int ok = PvrcCompile(nullptr, run.source.c_str(), run.object.c_str(), o.flags);
  // PvrcCompile returns 1 whatever the number of errors: count them.
  int result = g_worst;
  if (!ok) result = std::max(result, kExitFailure);
  if (PvrcGetErrorCount() != 0) result = std::max(result, kExitRefused);
  std::vector<std::string> files = filesread();
  read.insert(read.end(), files.begin(), files.end());
  if (result == kExitOk && o.depend && !g_signal &&
      !writedepfile(run.rulefile, tostdout ? std::string("-") : run.object, o.phony))
    result = kExitFailure;
  return result;
}

// The outputs staged against every file the run's compiles read (include
// files too): none may replace one. False after the message.
bool outputsareinputs(const std::vector<SourceOutputs>& runs, bool tostdout,
                      const std::vector<std::string>& read) {
  for (const SourceOutputs& r : runs)
    for (const std::string* out : {&r.object, &r.rulefile}) {
      if (out->empty() || (tostdout && out == &r.object)) continue;
      for (const std::string& input : read)
        if (platform::SameFile(*out, input)) {
          fileerror(*out, "would replace " + display(input.c_str()) +
                              ", which this run read (an output is never an input); nothing "
                              "written");
          return true;
        }
    }
  return false;
}

int compile(int argc, char** argv) {
  CompileOptions o;
  std::vector<std::string> respelled;
  respelldependencyoptions(argc, argv, respelled);
  int status = compileoptions(argc, argv, o);
  if (status >= 0) return status;
  if (o.help) return printtext(kCompileUsage);
  std::vector<std::string> sources(argv + optind, argv + argc);
  status = checksources(o, sources);
  if (status >= 0) return status;
  bool tostdout = o.haveobject && o.object == "-";
  // -MF -: the rule goes to standard output (as gcc writes it).
  g_productonstdout = tostdout || o.depfile == "-";
  std::vector<SourceOutputs> runs;
  for (const std::string& source : sources) {
    SourceOutputs r{source, o.haveobject ? o.object : objectname(source), {}};
    if (o.depend) r.rulefile = !o.depfile.empty() ? o.depfile : depname(r.object);
    runs.push_back(std::move(r));
  }
  status = checkoutputs(runs, tostdout);
  if (status >= 0) return status;
  warnsettings(o);
  largeinputs(sources);

  if (!startcompiler()) return finish(kExitFailure);
  status = applysettings(o);
  ScratchFolder scratch;
  if (tostdout) {
    runs[0].object = scratch.file("stdout.obs");
    if (runs[0].object.empty()) status = kExitFailure;
  }
  // The objects and rule files of every source are one set: put in place
  // together once every compile has run, or not at all.
  std::vector<int> results(runs.size(), kExitFailure);
  std::vector<std::string> read;
  bool done = false;
  {
    platform::StagedBatch batch;
    if (status == kExitOk) {
      for (size_t i = 0; i < runs.size() && !g_signal; ++i) {
        results[i] = compileone(o, runs[i], tostdout, read);
        status = std::max(status, results[i]);
      }
    }
    if (g_signal) {
      done = false;
    } else if (batch.Count() != 0 && outputsareinputs(runs, tostdout, read)) {
      status = kExitFailure;
    } else if (!batch.CommitAll()) {
      fileerror(display(batch.FailedTarget().c_str()), platform::ErrorText(batch.Error()));
      status = kExitFailure;
    } else {
      done = std::all_of(results.begin(), results.end(), [](int r) { return r == kExitOk; });
      if (g_verbose)
        for (size_t i = 0; i < runs.size(); ++i)
          if (results[i] == kExitOk) {
            if (!tostdout) verbose("wrote " + runs[i].object);
            if (!runs[i].rulefile.empty() && runs[i].rulefile != "-")
              verbose("wrote " + runs[i].rulefile);
          }
    }
  }
  if (done && tostdout && !copytostdout(runs[0].object)) {
    status = kExitFailure;
    done = false;
  }
  if (done && !g_ruleonstdout.empty() &&
      !writestdout(g_ruleonstdout.data(), g_ruleonstdout.size())) {
    status = kExitFailure;
    done = false;
  }
  PvrcDestroy(nullptr);
  return finish(status, done);
}

// What link and lib share: the output, the network deadline and --help.
struct BuildOptions {
  std::string output;
  long deadline = -1;
  bool help = false;

  // Takes an option of these; -1 when taken or not one of these, else the
  // exit status of a usage error.
  int take(int c, const char* v, const char* command) {
    if (c == 'o') output = v;
    if (c == 'h') help = true;
    if (c == 'v') g_verbose = true;
    if (c == kOptNetDeadline && !number(v, kMaxNetDeadline, deadline))
      return usageerror("--net-deadline needs a number of seconds (0 to 604800)", command);
    return -1;
  }
};

// Runs a link or library build (build(output) calls the library) onto the
// output, or through the scratch folder onto standard output for "-", and
// judges it: refused is the status of a failure the messages did not show.
// written: the files a build that went well put in place (for -v).
template <typename Build>
int buildoutput(BuildOptions& o, const char* extension, int refused,
                const std::vector<std::string>& written, Build build) {
  ScratchFolder scratch;
  bool tostdout = o.output == "-";
  if (tostdout) {
    o.output = scratch.file(std::string("stdout") + extension);
    scratch.also("stdout.map");  // the map file of a link
    if (o.output.empty()) return finish(kExitFailure);
  }
  if (!startcompiler()) return finish(kExitFailure);
  if (o.deadline >= 0) PvrcSetInfo(nullptr, PVRC_INFO_NET_DEADLINE, o.deadline);
  Identity before = identity(o.output);
  g_worst = kExitOk;
  int ok = 0;
  int status = kExitOk;
  {
    // What the library writes in one file (a library build) is put in place
    // as a set of one, as a link's files are by the linker: a stop that
    // comes while it is renamed finds the run over.
    platform::StagedBatch batch;
    ok = build(o.output.c_str());
    status = g_worst;
    if (ok && !g_signal && batch.Count() != 0 && !batch.CommitAll()) {
      fileerror(display(batch.FailedTarget().c_str()), platform::ErrorText(batch.Error()));
      status = kExitFailure;
    }
  }
  if (!ok) status = std::max(status, refused);
  // Done: in place, or copied whole to standard output.
  bool done = status == kExitOk && !tostdout && replaced(before, o.output);
  if (status == kExitOk && tostdout && !g_signal) {
    done = copytostdout(o.output);
    if (!done) status = kExitFailure;
  }
  if (done && g_verbose)
    for (const std::string& file : written) verbose("wrote " + file);
  PvrcDestroy(nullptr);
  return finish(status, done);
}

// The inputs of link or lib, each one whole name: the library takes them
// as one list parted at ';', so a name holding ';' cannot be handed over
// as it is (it would be read as two), and an empty name names nothing.
int checkinputs(const std::vector<std::string>& inputs, const char* command) {
  if (inputs.empty()) return usageerror("no input file", command);
  for (const std::string& in : inputs) {
    if (in.empty()) return usageerror("an empty input file name names nothing", command);
    if (in.find(';') != std::string::npos)
      return usageerror("'" + in + "': a file name holding ';' cannot be an input (rename it)",
                        command);
  }
  return -1;
}

int link(int argc, char** argv) {
  static const option longopts[] = {
      {"output", required_argument, nullptr, 'o'},
      {"debug", no_argument, nullptr, 'g'},
      {"inline-debug", no_argument, nullptr, kOptInlineDebug},
      {"net-deadline", required_argument, nullptr, kOptNetDeadline},
      {"verbose", no_argument, nullptr, 'v'},
      {"help", no_argument, nullptr, 'h'},
      {nullptr, 0, nullptr, 0},
  };
  BuildOptions o;
  uint32_t flags = 0;
  int status = parse(argc, argv, ":o:ghv", longopts, "link", [&](int c, const char* v) {
    if (c == 'g') flags |= PVRC_FLAG_DEBUG;
    if (c == kOptInlineDebug) flags |= PVRC_FLAG_INLINE_DEBUG;
    return o.take(c, v, "link");
  });
  if (status >= 0) return status;
  if (o.help) return printtext(kLinkUsage);
  std::vector<std::string> inputs(argv + optind, argv + argc);
  if (o.output.empty()) return usageerror("link needs -o OUTPUT", "link");
  if (int bad = checkinputs(inputs, "link"); bad >= 0) return bad;
  if (o.output == "-" && (flags & PVRC_FLAG_DEBUG) && !(flags & PVRC_FLAG_INLINE_DEBUG))
    return usageerror("-o - with -g needs --inline-debug (a debug file needs a name)", "link");
  largeinputs(inputs);
  std::string list = joined(inputs);
  std::vector<std::string> written;
  if (o.output == "-") {
    g_productonstdout = true;
  } else {
    written = {o.output, withextension(o.output, ".map")};
    if ((flags & PVRC_FLAG_DEBUG) && !(flags & PVRC_FLAG_INLINE_DEBUG))
      written.push_back(withextension(o.output, ".dbg"));
  }
  return buildoutput(o, ".pvx", kExitRefused, written, [&](const char* output) {
    return PvrcLink(nullptr, list.c_str(), output, flags);
  });
}

// A local input of lib that is no object file: refused before the library
// is built (an address is read and checked by the library).
bool isobject(const std::string& path) {
  // Only a regular file is looked into: a pipe's bytes can be read once.
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;  // the library names the file and the reason
  unsigned char b[4] = {};
  ssize_t n = read(fd, b, sizeof b);
  close(fd);
  uint32_t magic = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
  return n == 4 && magic == PVRC_OBJECT_MAGIC;
}

int lib(int argc, char** argv) {
  static const option longopts[] = {
      {"output", required_argument, nullptr, 'o'},
      {"net-deadline", required_argument, nullptr, kOptNetDeadline},
      {"verbose", no_argument, nullptr, 'v'},
      {"help", no_argument, nullptr, 'h'},
      {nullptr, 0, nullptr, 0},
  };
  BuildOptions o;
  int status = parse(argc, argv, ":o:hv", longopts, "lib",
                     [&](int c, const char* v) { return o.take(c, v, "lib"); });
  if (status >= 0) return status;
  if (o.help) return printtext(kLibUsage);
  std::vector<std::string> inputs(argv + optind, argv + argc);
  if (o.output.empty()) return usageerror("lib needs -o LIBRARY", "lib");
  if (int bad = checkinputs(inputs, "lib"); bad >= 0) return bad;
  bool refused = false;
  for (const std::string& in : inputs) {
    if (!isaddress(in) && !isobject(in)) {
      fileerror(in, "not an object file (an object library holds only objects)");
      refused = true;
    }
  }
  if (refused) return finish(kExitRefused);
  largeinputs(inputs);
  std::string list = joined(inputs);
  g_productonstdout = o.output == "-";
  std::vector<std::string> written;
  if (!g_productonstdout) written.push_back(o.output);
  return buildoutput(o, ".obl", kExitFailure, written, [&](const char* output) {
    return PvrcCreateLib(nullptr, list.c_str(), output, 0);
  });
}

void installsignals() {
  // A closed pipe or a file-size limit fails the write with EPIPE or EFBIG,
  // which is reported, instead of ending the host without a word.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  // A stop from outside ends the run at the library's next step, which
  // removes its temporaries itself; a fault of the code removes them before
  // it ends the process.
  platform::RemoveTemporariesOnStop();
  platform::InstallOutsideStopHandler(onsignal);
}

int run(int argc, char** argv) {
  static const option longopts[] = {
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, kOptVersion},
      {"verbose", no_argument, nullptr, 'v'},
      {nullptr, 0, nullptr, 0},
  };
  int what = 0;
  // "+": the options of pvrc itself end at the command.
  int status = parse(argc, argv, "+:hv", longopts, nullptr, [&](int c, const char*) {
    if (c == 'v') g_verbose = true;
    else what = c;
    return -1;
  });
  if (status >= 0) return status;
  if (what == 'h') return printtext(kMainUsage.data());
  if (what == kOptVersion) return printtext("pvrc " PLC_VERSION "\n");
  if (optind >= argc) return usageerror("no command given", nullptr);
  std::string command = argv[optind];
  int subargc = argc - optind;
  char** subargv = argv + optind;
  if (command == "compile") return compile(subargc, subargv);
  if (command == "link") return link(subargc, subargv);
  if (command == "lib") return lib(subargc, subargv);
  return usageerror("unknown command '" + command + "'", nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  // Buffers of up to 32 MB (an object's bytes, tables of the link) come from
  // the heap and serve the next module when freed, rather than being mapped
  // and unmapped one by one (a third of a link's time), and the heap is not
  // given back to the system while the run lasts (its peak is the same).
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  installsignals();
  platform::diag::Start(kProgram, PLC_VERSION);
  try {
    std::string error;
    if (!platform::diag::TakeOptions(argc, argv, error)) return usageerror(error, nullptr);
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    platform::diag::EmitLine(std::string(kProgram) + ": error: out of memory");
  } catch (const std::exception& e) {
    platform::diag::EmitLine(std::string(kProgram) + ": error: internal failure: " + e.what());
  }
  return kExitFailure;
}
