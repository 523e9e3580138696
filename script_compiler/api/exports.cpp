// script_compiler (library), API layer: the twelve exported functions. They
// are the only way into the library; no exception leaves them.
#include "api/exports.h"

#include <dlfcn.h>

#include <cstdio>
#include <exception>
#include <new>
#include <vector>

#include "api/inputs.h"
#include "base/flagged.h"
#include "base/heap.h"
#include "base/predefined.h"
#include "base/report.h"
#include "base/sourcefiles.h"
#include "base/state.h"
#include "compiler/compiler.h"
#include "files/exceptions.h"
#include "files/path.h"
#include "files/versioninfo.h"
#include "inet/inet_session.h"
#include "lex/lexer.h"
#include "link/linker.h"
#include "objfile/libarchive.h"
#include "objfile/objwriter.h"
#include "platform/stringmodule.h"

using namespace pvrc;

static_assert(PVRC_OBJECT_MAGIC == (uint32_t{objfile::Header::kSignature2} << 16 |
                                    objfile::Header::kSignature1),
              "the exported object magic is the header's signature");

namespace {

// The longest network deadline that can be set: a week.
constexpr intptr_t kMaxNetDeadlineSeconds = 7 * 24 * 3600;

TextString fullpath(const char* path) {
  TextString p(path);
  PathFull(p);
  return p;
}

TextString withextension(TextString path, const char16_t* extension) {
  PathExtension(path).replace(TextString(extension));
  return path;
}

// Reports an exception that reached an export: file errors as 8522 with
// their path, everything else as an internal error naming the export.
void reportexception(const char* exportname) {
  try {
    throw;
  } catch (const parv::file_exception& e) {
    Report::fileexception(e.path().narrow(), e.what());
  } catch (const Heap::Exhausted&) {
    // The heap reported 8506 when it refused the record.
  } catch (const std::bad_alloc&) {
    state().stop = true;
    Report::fatal(msg::kOutOfMemory);
  } catch (...) {
    Report::internal(exportname);
  }
}

// Marks a link or library build busy, as a compile is, so that PvrcStop
// reaches it; an outer busy state (a callback of a compile) stays.
class BusyScope {
 public:
  BusyScope() : outer_(state().busy.exchange(true)) {}
  ~BusyScope() {
    if (!outer_) state().busy = false;
  }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  bool outer_;
};

// The version of the message module (its file's "FileVersion" line), or of
// the library itself when the host gave none.
void refreshversiontext() {
  std::string file;
  if (const auto* m = static_cast<const platform::StringModule*>(state().messagemodule)) {
    file = m->Path();
  } else {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&PvrcQueryInfo), &info) || !info.dli_fname) return;
    file = info.dli_fname;
  }
  parv::version_info version;
  if (!version.load(TextString(file.c_str()))) return;
  auto v = version.fileversion();
  std::snprintf(state().versiontext, sizeof state().versiontext, "%d.%d.%d.%d", v[0], v[1], v[2],
                v[3]);
}

}  // namespace

extern "C" {

void* PvrcCreate(void* message_module, void*) {
  CompilerState& s = state();
  if (s.busy) return nullptr;
  if (!Heap::create()) return nullptr;
  s.settings.maxerrors = 20;
  s.settings.maxwarnings = 0xFFFF;
  s.settings.includepath = nullptr;
  if (message_module) s.messagemodule = message_module;
  return handle();
}

int PvrcSetInfo(void*, int type, intptr_t value) {
  Settings& s = state().settings;
  switch (type) {
    case PVRC_INFO_COOKIE:
      s.cookie = value;
      return 1;
    case PVRC_INFO_MAX_WARNINGS:
      s.maxwarnings = static_cast<uint16_t>(value);
      return 1;
    case PVRC_INFO_MAX_ERRORS:
      s.maxerrors = static_cast<uint16_t>(value);
      return 1;
    case PVRC_INFO_INCLUDE_PATH:
      s.includepath = reinterpret_cast<const char*>(value);
      return 1;
    case PVRC_INFO_WARNING_LEVEL:
      s.warninglevel = static_cast<uint16_t>(value);
      return 1;
    case PVRC_INFO_FLAGGED_INI:
      try {
        FlaggedFunctions::load(reinterpret_cast<const char*>(value));
      } catch (...) {
        // Out of memory while reading the list: the entries read so far stay.
      }
      return 1;
    case PVRC_INFO_CODE_PAGE:
      s.codepage = static_cast<unsigned>(value);
      return 1;
    case PVRC_INFO_NET_DEADLINE:
      if (value < 0 || value > kMaxNetDeadlineSeconds) return 0;
      parv::inetsettings().deadlinems = static_cast<unsigned>(value) * 1000u;
      return 1;
    default:
      return 0;
  }
}

intptr_t PvrcQueryInfo(void*, int type) {
  const Settings& s = state().settings;
  switch (type) {
    case PVRC_INFO_COOKIE:
      return s.cookie;
    case PVRC_INFO_MAX_WARNINGS:
      return s.maxwarnings;
    case PVRC_INFO_MAX_ERRORS:
      return s.maxerrors;
    case PVRC_INFO_INCLUDE_PATH:
      return reinterpret_cast<intptr_t>(s.includepath);
    case PVRC_INFO_VERSION:
      try {
        refreshversiontext();
      } catch (...) {
      }
      return reinterpret_cast<intptr_t>(state().versiontext);
    case PVRC_INFO_WARNING_LEVEL:
      return s.warninglevel;
    case PVRC_INFO_CODE_PAGE:
      return static_cast<intptr_t>(s.codepage);
    case PVRC_INFO_NET_DEADLINE:
      return static_cast<intptr_t>(parv::inetsettings().deadlinems / 1000u);
    case PVRC_INFO_SOURCE_FILES: {
      static std::string names;
      names.clear();
      for (size_t i = 0; i < SourceFiles::count(); ++i) {
        names += SourceFiles::name(i);
        names += '\n';
      }
      return reinterpret_cast<intptr_t>(names.c_str());
    }
    case PVRC_INFO_INCLUDED_FROM: {
      // Room for the longest chain, made once: the walk allocates nothing.
      static std::vector<PvrcIncludedFrom> chain;
      try {
        chain.reserve(SourceFiles::kMaxFiles + 1);
      } catch (const std::bad_alloc&) {
        return 0;
      }
      chain.clear();
      // Each includer has a smaller index than the file it included: the
      // walk ends.
      size_t includer = 0;
      unsigned line = 0;
      for (int at = state().messagefile;
           at >= 0 && SourceFiles::includedfrom(static_cast<size_t>(at), includer, line);
           at = static_cast<int>(includer))
        chain.push_back({SourceFiles::name(includer), static_cast<int>(line)});
      chain.push_back({nullptr, 0});
      return reinterpret_cast<intptr_t>(chain.data());
    }
    default:
      return 0;
  }
}

int PvrcSetPfn(void*, int id, void* function) {
  CompilerState& s = state();
  if (id == PVRC_PFN_PROGRESS) {
    s.progress = reinterpret_cast<ProgressCallback>(function);
    return 1;
  }
  if (id == PVRC_PFN_MESSAGE) {
    s.message = reinterpret_cast<MessageCallback>(function);
    return 1;
  }
  return 0;
}

int PvrcDefineSym(void*, const char* definition) {
  if (!definition) return 0;
  try {
    Predefined::Macro macro = Predefined::split(definition);
    if (macro.name.empty() || Predefined::find(macro.name)) return 0;
    if (!lex::Preprocessor::bindhost(macro)) return 0;
    Predefined::add(std::move(macro));
    return 1;
  } catch (...) {
    return 0;
  }
}

int PvrcCompile(void*, const char* source, const char* object, uint32_t flags) {
  CompilerState& s = state();
  if (s.busy.exchange(true)) return 0;
  s.stop = false;
  // Each compile may report its own unexpected end of source.
  s.endreported = false;
  s.errors = 0;
  s.flags = flags;
  parv::inetsettings().stop = &s.stop;
  int result = 1;
  try {
    TextString src = fullpath(source);
    TextString obj = fullpath(object);
    TextString dbg = withextension(obj, u".dbg");
    compiler::compilefile(src, obj, dbg, flags);
  } catch (...) {
    reportexception("PvrcCompile");
    result = 0;
  }
  s.busy = false;
  return result;
}

int PvrcLink(void*, const char* inputs, const char* output, uint32_t flags) {
  CompilerState& s = state();
  s.flags = flags;
  // A stop left by an earlier compile must not swallow the link's errors.
  s.stop = false;
  s.linkerrorbase = s.errors;
  parv::inetsettings().stop = &s.stop;
  BusyScope busy;
  try {
    std::vector<TextString> objects, libraries;
    for (TextString& path : Inputs::split(inputs))
      (Inputs::islibrary(path) ? libraries : objects).push_back(std::move(path));
    TextString out = fullpath(output);
    bool debug = (flags & kFlagDebug) != 0;
    TextString dbg = withextension(out, u".dbg");
    const TextString* debugpath = debug && !(flags & kFlagInlineDebug) ? &dbg : nullptr;
    return link::linkfiles(objects, libraries, out, debug, debugpath);
  } catch (...) {
    reportexception("PvrcLink");
    return 0;
  }
}

int PvrcCreateLib(void*, const char* inputs, const char* output, intptr_t) {
  state().stop = false;
  parv::inetsettings().stop = &state().stop;
  BusyScope busy;
  try {
    LibraryArchive archive;
    for (const TextString& path : Inputs::split(inputs)) archive.add(path);
    // A stopped build wrote nothing: 0, as for a failure.
    return archive.write(fullpath(output)) ? 1 : 0;
  } catch (...) {
    reportexception("PvrcCreateLib");
    return 0;
  }
}

int PvrcStop(void) {
  CompilerState& s = state();
  if (!s.busy) return 0;
  s.stop = true;
  s.endreported = true;
  return 1;
}

uint32_t PvrcGetErrorCount(void) { return state().errors; }

uint32_t PvrcGetWarnCount(void) { return state().warnings; }

int PvrcDestroy(void*) {
  bool existed = Heap::exists();
  // Everything that points into the heap goes with it.
  Heap::destroy();
  Predefined::clear();
  SourceFiles::clear();
  return existed ? 0 : 1;
}

}  // extern "C"
