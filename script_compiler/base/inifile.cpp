// script_compiler (library), base layer: the ini reader.
#include "base/inifile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "base/report.h"

namespace pvrc {
namespace {

// An ini file larger than this is not a flagged-function list; it is read no
// further than this.
constexpr std::streamsize kMaxIniSize = 16 * 1024 * 1024;

std::string_view trim(std::string_view s) {
  const char* blanks = " \t\r\n\v\f";
  size_t b = s.find_first_not_of(blanks);
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(blanks);
  return s.substr(b, e - b + 1);
}

bool samenocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return false;
  }
  return true;
}

}  // namespace

IniFile IniFile::parse(std::string_view text) {
  IniFile ini;
  std::string section;
  bool insection = false;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = trim(text.substr(0, nl));
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      size_t close = line.find(']');
      if (close == std::string_view::npos) continue;
      section = std::string(trim(line.substr(1, close - 1)));
      insection = true;
      continue;
    }
    size_t eq = line.find('=');
    if (!insection || eq == std::string_view::npos) continue;
    ini.entries_.push_back(
        {section, std::string(trim(line.substr(0, eq))), std::string(trim(line.substr(eq + 1)))});
  }
  return ini;
}

IniFile IniFile::load(const char* path) {
  if (!path) return {};
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  // What is there, up to the limit: the size is asked first, and the text
  // grows with what is read (a file that grows while read stops there).
  std::error_code ec;
  uintmax_t size = std::filesystem::file_size(path, ec);
  std::string text;
  if (!ec) text.reserve(static_cast<size_t>(std::min<uintmax_t>(size, kMaxIniSize)));
  char buffer[4096];
  while (text.size() < static_cast<size_t>(kMaxIniSize) && in.read(buffer, sizeof buffer).gcount() > 0) {
    size_t room = static_cast<size_t>(kMaxIniSize) - text.size();
    text.append(buffer, std::min(room, static_cast<size_t>(in.gcount())));
  }
  return parse(text);
}

std::optional<std::string> IniFile::get(std::string_view section, std::string_view key,
                                        size_t maxbytes) const {
  for (const Entry& e : entries_) {
    if (samenocase(e.section, section) && samenocase(e.key, key)) {
      std::string v = e.value;
      Report::cututf8(v, maxbytes);
      return v;
    }
  }
  return std::nullopt;
}

}  // namespace pvrc
