// script_compiler (library), base layer: the flagged functions, script
// functions whose calls draw warning 7512 with a text the host gives in an
// ini file (sections "function0", "function1", ... with keys "function" and
// "warning").
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace pvrc {

struct FlaggedFunctionsTestAccess;

namespace FlaggedFunctions {

// Limits of the ini values, as the buffers the host's files were made for.
inline constexpr size_t kMaxFunctionName = 1023;
inline constexpr size_t kMaxWarningText = 4095;

// Reads the ini file and adds its entries; a missing file adds nothing.
// Always succeeds.
bool load(const char* path);
// The template of a function, or null when it is not listed.
const std::string* find(std::string_view function);

// The template with "%s" replaced by the name and "%%" by "%"; every other
// character, "%" included, stays as it is.
std::string format(std::string_view templ, std::string_view name);

// The functions listed and their templates (flagged.cpp); the tests reach
// them through FlaggedFunctionsTestAccess.
class Table {
  friend struct ::pvrc::FlaggedFunctionsTestAccess;
  friend bool load(const char* path);
  friend const std::string* find(std::string_view function);

  static std::map<std::string, std::string, std::less<>>& entries();
};

}  // namespace FlaggedFunctions
}  // namespace pvrc
