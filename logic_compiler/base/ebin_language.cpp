// logic_compiler (library): the language resource module: loading with the
// locale fall-backs, the version check, and checked formatting.
#include "base/ebin_language.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/diagnostics.h"
#include "platform/modulepath.h"
#include "platform/stringmodule.h"
#include "sorn/sorn.h"

namespace logic_compiler {
namespace {

// Limits of a module file, each with its reason.
constexpr std::size_t kMaxModuleBytes = 1u << 20;  // a few hundred messages at most
// One message per line. (The block text, IL text and block-description
// readers cap their lines at the same number, each for its own input.)
constexpr std::size_t kMaxLineBytes = 4096;
constexpr unsigned kMaxMessageId = 65535;          // string resource ids are 16-bit
constexpr std::size_t kMaxVersionChars = 79;       // version strings are cut to 79 characters
constexpr const char* kDefaultLanguage = "ENU";

// A plain pointer, not a static owner: the library's unload runs among the
// static destructors and frees the module through SetCurrentLanguageModule.
LanguageModule*& Current() {
  static LanguageModule* module = nullptr;
  return module;
}

std::string CutUtf8(const std::string& s, std::size_t maxChars) {
  std::size_t chars = 0, i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t len = c < 0x80         ? 1
                      : (c >> 5) == 6  ? 2
                      : (c >> 4) == 14 ? 3
                      : (c >> 3) == 30 ? 4
                                       : 1;
    if (chars == maxChars || i + len > s.size()) break;
    i += len;
    ++chars;
  }
  return s.substr(0, i);
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char e = s[++i];
      out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
    } else {
      out += s[i];
    }
  }
  return out;
}

void Show(const std::string& text, const char* caption, UINT flags, int show) {
  if (show)
    MessageBoxA(nullptr, text.c_str(), caption ? caption : "", flags);
  else
    platform::diag::EmitLines(text);
}

// Appends text and a line end to the version log: opened only when it
// exists, never created or truncated. True when written.
bool AppendToVersionLog(const std::string& text) {
  const char* path = std::getenv("LOGIC_COMPILER_VERSION_LOG");
  if (!path || !*path) return false;
  int fd = ::open(path, O_RDWR | O_APPEND | O_CLOEXEC);
  if (fd < 0) return false;
  std::string line = text + "\n";
  ssize_t n = ::write(fd, line.data(), line.size());
  ::close(fd);
  return n > 0;
}

}  // namespace

platform::DataFileRead<LanguageModule> LanguageModule::Load(const std::string& path) {
  using platform::DataFileResult;
  // A fault of the whole file, or of its line lineNo.
  int lineNo = 0;
  auto fail = [&](const std::string& what) {
    return DataFileResult::Refused(path, DataFileResult::kNoLine, what);
  };
  auto failAt = [&](const std::string& what) {
    return DataFileResult::Refused(path, lineNo, what);
  };
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    const int code = errno;
    return fail("cannot open the language module (" + std::string(std::strerror(code)) + ")");
  }
  auto module = std::make_unique<LanguageModule>();
  module->path_ = path;
  std::string raw;
  std::size_t total = 0;
  while (std::getline(in, raw)) {
    ++lineNo;
    total += raw.size() + 1;
    if (total > kMaxModuleBytes)
      return fail("file too large (limit is " + std::to_string(kMaxModuleBytes) + " bytes)");
    if (raw.size() > kMaxLineBytes)
      return failAt("line too long (limit is " + std::to_string(kMaxLineBytes) + " bytes)");
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    if (raw.empty() || raw[0] == '#') continue;
    if (raw.find('\0') != std::string::npos) return failAt("line holds a zero byte");
    std::size_t tab = raw.find('\t');
    if (tab == std::string::npos) return failAt("expected <id><TAB><text>");
    std::string key = raw.substr(0, tab);
    std::string text = Unescape(raw.substr(tab + 1));
    if (key == "FileVersion") {
      module->version_ = CutUtf8(text, kMaxVersionChars);
      continue;
    }
    char* end = nullptr;
    errno = 0;
    unsigned long id = std::strtoul(key.c_str(), &end, 10);
    if (key.empty() || errno != 0 || !end || *end != '\0' || id > kMaxMessageId)
      return failAt("'" + key + "' is not a message id (0 to " + std::to_string(kMaxMessageId) +
                    ")");
    if (!module->texts_.emplace(static_cast<unsigned>(id), text).second)
      return failAt("message " + key + " is defined twice");
  }
  if (in.bad()) return fail("read error");
  return module;
}

bool LanguageModule::Lookup(unsigned id, std::string& text, int maxChars) const {
  auto it = texts_.find(id);
  if (it == texts_.end()) return false;
  text = CutUtf8(it->second, maxChars > 0 ? static_cast<std::size_t>(maxChars) : 0);
  return true;
}

std::string LocaleAbbreviation(const std::string& posixLocale, bool primaryOnly) {
  // The locale's own code first, its language's default last.
  const std::vector<std::string> codes = platform::LanguageCodes(posixLocale);
  if (codes.empty()) return "";
  return primaryOnly ? codes.back() : codes.front();
}

std::string UserLocaleAbbreviation() {
  return LocaleAbbreviation(platform::MessageLocale(), false);
}

std::string PrimaryLanguageAbbreviation() {
  return LocaleAbbreviation(platform::MessageLocale(), true);
}

LanguageModule* OpenLanguageModule(const char* libraryPath, const char* baseName,
                                   const char* caption, int show) {
  std::string lib = libraryPath ? libraryPath : "";
  std::size_t sep = lib.find_last_of("/\\");
  std::string dir = sep == std::string::npos ? std::string() : lib.substr(0, sep + 1);
  std::string base = dir + (baseName ? baseName : "");
  const std::string codes[] = {UserLocaleAbbreviation(), PrimaryLanguageAbbreviation(),
                               kDefaultLanguage};
  LanguageModule* module = nullptr;
  std::string candidate;
  for (std::size_t i = 0; i < std::size(codes); ++i) {
    const std::string& code = codes[i];
    candidate = base + "." + code;
    // An unknown locale, or a code already tried, is no new candidate.
    if (code.empty() || (i > 0 && code == codes[i - 1]) || (i > 1 && code == codes[0])) continue;
    platform::DataFileRead<LanguageModule> loaded = LanguageModule::Load(candidate);
    module = loaded.Take().release();
    if (module) break;
    // A missing candidate is the ordinary fall-back; anything else is told.
    if (::access(candidate.c_str(), F_OK) == 0)
      Show(loaded.Result().Message(), caption, MB_ICONEXCLAMATION, show);
  }
  if (!module) {
    if (show) {
      CString text;
      text.Format("Unable to load language file %s.\nPlease re-install the software.",
                  candidate.c_str());
      MessageBoxA(nullptr, text, caption ? caption : "", MB_ICONHAND);
    }
    return nullptr;
  }
  std::string libVersion = CutUtf8(kLibraryFileVersion, kMaxVersionChars);
  if (CString(libVersion).CompareNoCase(module->FileVersion().c_str()) != 0) {
    // The file that carries the library's code (the library, or the program
    // built with it), not the name the module was looked up by, which
    // need not exist.
    std::string carrier = platform::ModulePath(reinterpret_cast<const void*>(&OpenLanguageModule));
    if (carrier.empty()) carrier = "the logic compiler library";
    lib = carrier;
    CString text;
    text.Format(
        "Language file is a different version.\n\n%s:\t%s\n%s:\t%s\n\nPlease re-install the "
        "software.",
        lib.c_str(), libVersion.c_str(), module->Path().c_str(), module->FileVersion().c_str());
    if (!AppendToVersionLog(text.str()) && show)
      MessageBoxA(nullptr, text, caption ? caption : "", MB_ICONEXCLAMATION);
  }
  return module;
}

LanguageModule* CurrentLanguageModule() { return Current(); }

void SetCurrentLanguageModule(LanguageModule* module) {
  if (Current() != module) delete Current();
  Current() = module;
}

bool LoadModuleString(unsigned id, CString& text) {
  std::string s;
  if (!Current() || !Current()->Lookup(id, s, kMaxMessageChars)) {
    text.Empty();
    return false;
  }
  text = s.c_str();
  return true;
}

// The one check of texts used as formats lives with the error texts.
bool FormatMatches(const char* format, const char* kinds) {
  return SornFormatMatches(format, kinds);
}

CString FormatModuleMessage(unsigned id, const char* fallback, const char* kinds, ...) {
  CString format;
  if (!LoadModuleString(id, format) || !FormatMatches(format, kinds))
    format = fallback ? fallback : "";
  CString out;
  va_list args;
  va_start(args, kinds);
  out.FormatV(format, args);
  va_end(args);
  return out;
}

}  // namespace logic_compiler
