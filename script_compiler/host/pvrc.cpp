// pvrc (host): the command-line host of script_compiler. Maps its commands
// and options onto the exported Pvrc* API, prints each diagnostic on one line
// and exits 0 without errors, 1 with errors and 2 for a usage error.
// Includes only the exported API of the library.
#include <signal.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "api/exports.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitErrors = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "usage:\n"
    "  pvrc compile [-I DIR;DIR...] [-D NAME[=TEXT]]... [-g] [--no-checksum]\n"
    "               [--max-errors N] [--max-warnings N] [-W LEVEL] [--flagged INI]\n"
    "               [--code-page N] [-o OBJECT] SOURCE...\n"
    "  pvrc link [-g] [--inline-debug] -o OUTPUT INPUT...\n"
    "  pvrc lib -o LIBRARY INPUT...\n";

int usage(const char* problem) {
  if (problem) std::fprintf(stderr, "pvrc: %s\n", problem);
  std::fputs(kUsage, stderr);
  return kExitUsage;
}

const char* kind(int id) {
  if (id >= 7501 && id <= 7512) return "warning";
  if (id >= 8501 && id <= 8521) return "fatal error";
  return "error";
}

int onmessage(void*, intptr_t, int id, const char* file, const char* text, int line, int column,
              int) {
  if (file && *file)
    std::printf("%s:%d:%d: %s %04d: %s\n", file, line, column, kind(id), id, text ? text : "");
  else
    std::printf("pvrc: %s %04d: %s\n", kind(id), id, text ? text : "");
  std::fflush(stdout);
  return 0;
}

int onprogress(void*, intptr_t, int, int) { return 0; }

// Set by Ctrl-C: the running compile stops and no further source starts.
volatile sig_atomic_t g_interrupted = 0;

void oninterrupt(int) {
  g_interrupted = 1;
  PvrcStop();
}

bool number(const char* text, long max, long& out) {
  if (!text || !*text) return false;
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || v < 0 || v > max) return false;
  out = v;
  return true;
}

// Walks the arguments of one command: options with a value take the next
// argument, or the rest of the same one for the one-letter forms (-IDIR).
class Args {
 public:
  Args(int argc, char** argv) : argc_(argc), argv_(argv) {}
  bool done() const { return i_ >= argc_; }
  const char* peek() const { return argv_[i_]; }
  const char* next() { return i_ < argc_ ? argv_[i_++] : nullptr; }
  // Matches a flag of the form NAME VALUE (or -XVALUE for one-letter NAME).
  bool value(const char* name, const char*& out) {
    const char* a = argv_[i_];
    size_t n = std::strlen(name);
    if (std::strcmp(a, name) == 0) {
      ++i_;
      out = i_ < argc_ ? argv_[i_++] : nullptr;
      return true;
    }
    if (n == 2 && std::strncmp(a, name, 2) == 0 && a[2] != '\0') {
      ++i_;
      out = a + 2;
      return true;
    }
    return false;
  }
  bool flag(const char* name) {
    if (std::strcmp(argv_[i_], name) != 0) return false;
    ++i_;
    return true;
  }

 private:
  int argc_;
  char** argv_;
  int i_ = 0;
};

// The object name of a source: its name with the extension ".obs".
std::string objectname(const std::string& source) {
  size_t slash = source.find_last_of("/\\");
  size_t dot = source.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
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

int compile(Args& args) {
  std::string includepath, flagged, object;
  std::vector<std::string> defines, sources;
  uint32_t flags = 0;
  long maxerrors = -1, maxwarnings = -1, level = -1, codepage = -1;
  while (!args.done()) {
    const char* v = nullptr;
    if (args.value("-I", v)) {
      if (!v) return usage("-I needs a directory list");
      if (!includepath.empty()) includepath += ';';
      includepath += v;
    } else if (args.value("-D", v)) {
      if (!v || !*v) return usage("-D needs NAME[=TEXT]");
      defines.push_back(v);
    } else if (args.flag("-g")) {
      flags |= PVRC_FLAG_DEBUG;
    } else if (args.flag("--no-checksum")) {
      flags |= PVRC_FLAG_NO_CHECKSUM;
    } else if (args.value("--max-errors", v)) {
      if (!number(v, 65535, maxerrors)) return usage("--max-errors needs a number 0..65535");
    } else if (args.value("--max-warnings", v)) {
      if (!number(v, 65535, maxwarnings)) return usage("--max-warnings needs a number 0..65535");
    } else if (args.value("-W", v)) {
      if (!number(v, 65535, level)) return usage("-W needs a warning level");
    } else if (args.value("--flagged", v)) {
      if (!v) return usage("--flagged needs an ini file");
      flagged = v;
    } else if (args.value("--code-page", v)) {
      if (!number(v, 65535, codepage)) return usage("--code-page needs a number");
    } else if (args.value("-o", v)) {
      if (!v) return usage("-o needs an object file");
      object = v;
    } else if (args.peek()[0] == '-' && args.peek()[1] != '\0') {
      return usage((std::string("unknown option ") + args.peek()).c_str());
    } else {
      sources.push_back(args.next());
    }
  }
  if (sources.empty()) return usage("no source file");
  if (!object.empty() && sources.size() > 1) return usage("-o names the object of one source");

  if (!PvrcCreate(nullptr, nullptr)) {
    std::fprintf(stderr, "pvrc: cannot create the compiler\n");
    return kExitErrors;
  }
  PvrcSetPfn(nullptr, PVRC_PFN_MESSAGE, reinterpret_cast<void*>(&onmessage));
  PvrcSetPfn(nullptr, PVRC_PFN_PROGRESS, reinterpret_cast<void*>(&onprogress));
  if (!includepath.empty())
    PvrcSetInfo(nullptr, PVRC_INFO_INCLUDE_PATH, reinterpret_cast<intptr_t>(includepath.c_str()));
  if (maxerrors >= 0) PvrcSetInfo(nullptr, PVRC_INFO_MAX_ERRORS, maxerrors);
  if (maxwarnings >= 0) PvrcSetInfo(nullptr, PVRC_INFO_MAX_WARNINGS, maxwarnings);
  if (level >= 0) PvrcSetInfo(nullptr, PVRC_INFO_WARNING_LEVEL, level);
  if (codepage >= 0) PvrcSetInfo(nullptr, PVRC_INFO_CODE_PAGE, codepage);
  if (!flagged.empty())
    PvrcSetInfo(nullptr, PVRC_INFO_FLAGGED_INI, reinterpret_cast<intptr_t>(flagged.c_str()));
  int status = kExitOk;
  for (const std::string& d : defines) {
    if (!PvrcDefineSym(nullptr, d.c_str())) {
      std::fprintf(stderr, "pvrc: cannot define %s (defined already)\n", d.c_str());
      status = kExitUsage;
    }
  }
  if (status == kExitOk) {
    for (const std::string& source : sources) {
      if (g_interrupted) {
        status = kExitErrors;
        break;
      }
      std::string out = object.empty() ? objectname(source) : object;
      int ok = PvrcCompile(nullptr, source.c_str(), out.c_str(), flags);
      // PvrcCompile returns 1 whatever the number of errors: count them.
      if (!ok || PvrcGetErrorCount() != 0) status = kExitErrors;
    }
  }
  PvrcDestroy(nullptr);
  return status;
}

int link(Args& args) {
  std::string output;
  std::vector<std::string> inputs;
  uint32_t flags = 0;
  while (!args.done()) {
    const char* v = nullptr;
    if (args.flag("-g")) {
      flags |= PVRC_FLAG_DEBUG;
    } else if (args.flag("--inline-debug")) {
      flags |= PVRC_FLAG_INLINE_DEBUG;
    } else if (args.value("-o", v)) {
      if (!v) return usage("-o needs an output file");
      output = v;
    } else if (args.peek()[0] == '-' && args.peek()[1] != '\0') {
      return usage((std::string("unknown option ") + args.peek()).c_str());
    } else {
      inputs.push_back(args.next());
    }
  }
  if (output.empty()) return usage("link needs -o OUTPUT");
  if (inputs.empty()) return usage("no input file");
  if (!PvrcCreate(nullptr, nullptr)) return kExitErrors;
  PvrcSetPfn(nullptr, PVRC_PFN_MESSAGE, reinterpret_cast<void*>(&onmessage));
  PvrcSetPfn(nullptr, PVRC_PFN_PROGRESS, reinterpret_cast<void*>(&onprogress));
  uint32_t before = PvrcGetErrorCount();
  int ok = PvrcLink(nullptr, joined(inputs).c_str(), output.c_str(), flags);
  int status = (!ok || PvrcGetErrorCount() != before) ? kExitErrors : kExitOk;
  PvrcDestroy(nullptr);
  return status;
}

int lib(Args& args) {
  std::string output;
  std::vector<std::string> inputs;
  while (!args.done()) {
    const char* v = nullptr;
    if (args.value("-o", v)) {
      if (!v) return usage("-o needs a library file");
      output = v;
    } else if (args.peek()[0] == '-' && args.peek()[1] != '\0') {
      return usage((std::string("unknown option ") + args.peek()).c_str());
    } else {
      inputs.push_back(args.next());
    }
  }
  if (output.empty()) return usage("lib needs -o LIBRARY");
  if (inputs.empty()) return usage("no input file");
  if (!PvrcCreate(nullptr, nullptr)) return kExitErrors;
  PvrcSetPfn(nullptr, PVRC_PFN_MESSAGE, reinterpret_cast<void*>(&onmessage));
  uint32_t before = PvrcGetErrorCount();
  int ok = PvrcCreateLib(nullptr, joined(inputs).c_str(), output.c_str(), 0);
  int status = (!ok || PvrcGetErrorCount() != before) ? kExitErrors : kExitOk;
  PvrcDestroy(nullptr);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage(nullptr);
  std::string command = argv[1];
  if (command == "--help" || command == "-h") {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  struct sigaction sa {};
  sa.sa_handler = oninterrupt;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);

  Args args(argc - 2, argv + 2);
  if (command == "compile") return compile(args);
  if (command == "link") return link(args);
  if (command == "lib") return lib(args);
  return usage(("unknown command " + command).c_str());
}
