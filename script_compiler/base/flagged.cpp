// script_compiler (library), base layer: the flagged-function list.
#include "base/flagged.h"

#include <string>

#include "base/inifile.h"

namespace pvrc::FlaggedFunctions {

// Keeps one process-wide map from function name to warning template: load fills it from the ini
// file, find looks a name up, and format puts the name into the template found.
std::map<std::string, std::string, std::less<>>& Table::entries() {
  static std::map<std::string, std::string, std::less<>> t;
  return t;
}

bool load(const char* path) {
  IniFile ini = IniFile::load(path);
  for (unsigned n = 0;; ++n) {
    std::string section = "function" + std::to_string(n);
    std::string name = ini.get(section, "function", kMaxFunctionName).value_or("");
    // The first missing or empty name ends the list, so with function0 and function2 only
    // function0 is read.
    if (name.empty()) break;
    std::string warning = ini.get(section, "warning", kMaxWarningText).value_or("");
    // A name listed again, here or by a later load, takes the newer text.
    Table::entries()[name] = warning;
  }
  return true;
}

const std::string* find(std::string_view function) {
  auto& t = Table::entries();
  auto it = t.find(function);
  return it == t.end() ? nullptr : &it->second;
}

std::string format(std::string_view templ, std::string_view name) {
  std::string out;
  out.reserve(templ.size() + name.size());
  for (size_t i = 0; i < templ.size(); ++i) {
    // A "%" that ends the template has no partner and is copied: "%s 5%" with "Foo" gives "Foo
    // 5%".
    if (templ[i] == '%' && i + 1 < templ.size()) {
      if (templ[i + 1] == 's') {
        out += name;
        ++i;
        continue;
      }
      if (templ[i + 1] == '%') {
        out += '%';
        ++i;
        continue;
      }
    }
    out += templ[i];
  }
  return out;
}

}  // namespace pvrc::FlaggedFunctions
