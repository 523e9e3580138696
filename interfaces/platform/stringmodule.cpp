// stringmodule.cpp - platform stand-in: a module of message texts.
#include "platform/stringmodule.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "platform/stagedfile.h"

namespace platform {
namespace {

std::string Unescape(std::string_view s) {
  std::size_t i = s.find('\\');
  if (i == std::string_view::npos) return std::string(s);  // most texts have no escape
  std::string out;
  out.reserve(s.size());
  out.assign(s.data(), i);
  for (; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char e = s[++i];
      out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Reads a whole file of at most limit bytes; the size is checked before
// anything is read.
bool ReadBounded(const std::string& path, std::size_t limit, std::string& out,
                 std::string& why) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    why = ErrorText(errno);
    return false;
  }
  // The checks go through the open descriptor, not the path, so the file examined is the one that
  // is read even if the path is replaced meanwhile.
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    why = ErrorText(errno);
    ::close(fd);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    why = S_ISDIR(st.st_mode) ? "is a directory" : "is not a regular file";
    ::close(fd);
    return false;
  }
  if (static_cast<std::uint64_t>(st.st_size) > limit) {
    why = "file too large (" + std::to_string(st.st_size) + " bytes; the limit is " +
          std::to_string(limit) + ")";
    ::close(fd);
    return false;
  }
  // The size seen by fstat fixes how much is read: bytes appended later are not picked up, so the
  // limit holds for a growing file too.
  out.assign(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  while (got < out.size()) {
    const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = ErrorText(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;  // the file shrank while it was read
    got += static_cast<std::size_t>(n);
  }
  // Cuts off the zero bytes left at the end when the file turned out shorter than its reported
  // size.
  out.resize(got);
  ::close(fd);
  return true;
}

// ORDER LOCALE: language and territory to the three-letter code; the first
// row of a language is the one its own code names.
struct LocaleRow {
  const char* language;
  const char* territory;
  const char* code;
};
// LanguageCodes compares these exactly, after lowering the language and raising the territory, so
// rows must keep that case. Row order matters within a language: "zh" alone gives CHT because its
// TW row comes first.
constexpr LocaleRow kLocales[] = {
    {"en", "US", "ENU"}, {"en", "GB", "ENG"}, {"en", "AU", "ENA"}, {"en", "CA", "ENC"},
    {"en", "NZ", "ENZ"}, {"en", "IE", "ENI"}, {"de", "DE", "DEU"}, {"de", "CH", "DES"},
    {"de", "AT", "DEA"}, {"de", "LU", "DEL"}, {"fr", "FR", "FRA"}, {"fr", "BE", "FRB"},
    {"fr", "CA", "FRC"}, {"fr", "CH", "FRS"}, {"fr", "LU", "FRL"}, {"it", "IT", "ITA"},
    {"it", "CH", "ITS"}, {"es", "ES", "ESN"}, {"es", "MX", "ESM"}, {"pt", "BR", "PTB"},
    {"pt", "PT", "PTG"}, {"nl", "NL", "NLD"}, {"nl", "BE", "NLB"}, {"sv", "SE", "SVE"},
    {"sv", "FI", "SVF"}, {"da", "DK", "DAN"}, {"nb", "NO", "NOR"}, {"fi", "FI", "FIN"},
    {"pl", "PL", "PLK"}, {"cs", "CZ", "CSY"}, {"hu", "HU", "HUN"}, {"ru", "RU", "RUS"},
    {"tr", "TR", "TRK"}, {"el", "GR", "ELL"}, {"ja", "JP", "JPN"}, {"ko", "KR", "KOR"},
    {"zh", "TW", "CHT"}, {"zh", "CN", "CHS"}, {"zh", "HK", "ZHH"}, {"zh", "SG", "ZHI"},
};

}  // namespace

DataFileRead<StringModule> StringModule::Load(const std::string& path) {
  std::string text, why;
  if (!ReadBounded(path, kMaxFileBytes, text, why))
    return DataFileResult::Refused(path, DataFileResult::kNoLine, why);
  return Parse(text, path);
}

// Gives either a complete module or a refusal at the first problem. Lines count from 1, skipped
// ones included; 0 goes with problems that belong to no single line.
DataFileRead<StringModule> StringModule::Parse(std::string_view text, const std::string& name) {
  auto fail = [&](std::size_t line, const std::string& what) {
    return DataFileResult::Refused(name, static_cast<long>(line), what);
  };
  if (text.size() > kMaxFileBytes)
    return fail(0, "file too large (the limit is " + std::to_string(kMaxFileBytes) + " bytes)");
  auto module = std::make_unique<StringModule>();
  module->path_ = name;
  // One entry per newline, plus one for a last line without it, is an upper bound, since comments
  // and blank lines add no entry.
  module->texts_.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  std::size_t lineno = 0;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    ++lineno;
    if (line.size() > kMaxLineBytes)
      return fail(lineno, "line too long (the limit is " + std::to_string(kMaxLineBytes) +
                              " bytes)");
    // Accepts CRLF line ends. The length check above still counts the carriage return.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    // Find hands texts out as C strings, which would end early at an embedded zero.
    if (line.find('\0') != std::string_view::npos) return fail(lineno, "line holds a zero byte");
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return fail(lineno, "expected <id><TAB><text>");
    const std::string_view key = line.substr(0, tab);
    // The module's version line ("FileVersion<TAB>1.0.0.0") is no message;
    // the version reader of the file takes it.
    if (key == "FileVersion") continue;
    unsigned id = 0;
    // Five digits at most keep id at 99999 or below, so the sum cannot overflow before the kMaxId
    // check. Leading zeros pass: "00042" and "42" are the same id and collide as duplicates.
    bool digits = !key.empty() && key.size() <= 5;
    for (char c : key) {
      if (c < '0' || c > '9') digits = false;
      if (digits) id = id * 10 + static_cast<unsigned>(c - '0');
    }
    if (!digits || id > kMaxId)
      return fail(lineno, "'" + std::string(key) + "' is not a message id (0 to " +
                              std::to_string(kMaxId) + ")");
    // Only the first tab separates; later ones stay in the text. Unescaping comes after the split,
    // so a written \t is never taken for the separator.
    module->texts_.emplace_back(id, Unescape(line.substr(tab + 1)));
  }
  auto& t = module->texts_;
  const auto byId = [](const auto& a, const auto& b) { return a.first < b.first; };
  // Find's binary search and the duplicate check below both need ascending ids; a file already in
  // order skips the sort.
  if (!std::is_sorted(t.begin(), t.end(), byId)) std::stable_sort(t.begin(), t.end(), byId);
  for (std::size_t i = 1; i < t.size(); ++i)
    if (t[i - 1].first == t[i].first)
      return fail(0, "message " + std::to_string(t[i].first) + " is defined twice");
  return module;
}

// The pointer refers to the module's own string, so it must not outlive the module. An unknown id
// gives nullptr, while a message with an empty text gives "".
const char* StringModule::Find(unsigned id) const {
  auto it = std::lower_bound(texts_.begin(), texts_.end(), id,
                             [](const auto& e, unsigned v) { return e.first < v; });
  if (it == texts_.end() || it->first != id) return nullptr;
  return it->second.c_str();
}

// Lists the codes to try, best match first: "de_AT.UTF-8" gives DEA, then DEU; "de_DE" gives just
// DEU; an unlisted territory falls back to the language's first row; an unlisted language gives an
// empty list.
std::vector<std::string> LanguageCodes(const std::string& locale) {
  std::string loc = locale;
  if (loc.empty() || loc == "C" || loc == "POSIX" || loc.rfind("C.", 0) == 0) loc = "en_US";
  // Drops the encoding and modifier; with neither present, find_first_of returns npos and the
  // whole string stays.
  loc = loc.substr(0, loc.find_first_of(".@"));
  const std::size_t underscore = loc.find('_');
  std::string language = loc.substr(0, underscore);
  std::string territory = underscore == std::string::npos ? "" : loc.substr(underscore + 1);
  for (char& c : language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : territory) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (language == "no" || language == "nn") language = "nb";  // Norwegian's two written forms
  std::vector<std::string> codes;
  const LocaleRow* first = nullptr;
  for (const LocaleRow& row : kLocales) {
    if (language != row.language) continue;
    if (!first) first = &row;
    if (territory == row.territory) codes.emplace_back(row.code);
  }
  // The language's main code goes last as the fallback, unless the territory match already was
  // that row.
  if (first && (codes.empty() || codes.front() != first->code)) codes.emplace_back(first->code);
  return codes;
}

// Follows the POSIX precedence, where a variable set to an empty string counts as unset. The final
// "C" is turned into en_US by LanguageCodes.
std::string MessageLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) return v;
  }
  return "C";
}

}  // namespace platform
