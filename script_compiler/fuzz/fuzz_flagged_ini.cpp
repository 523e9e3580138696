// script_compiler (fuzz target): any bytes as the flagged-function ini file.
// The reader never fails; the values it gives are cut to the sizes asked
// for and the function list it yields ends at the first section without a
// "function" value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/flagged.h"
#include "base/inifile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pvrc::IniFile ini =
      pvrc::IniFile::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  for (unsigned n = 0; n < 64; ++n) {
    std::string section = "function" + std::to_string(n);
    auto name = ini.get(section, "function", pvrc::FlaggedFunctions::kMaxFunctionName);
    auto warning = ini.get(section, "warning", pvrc::FlaggedFunctions::kMaxWarningText);
    if (name && name->size() > pvrc::FlaggedFunctions::kMaxFunctionName) std::abort();
    if (warning && warning->size() > pvrc::FlaggedFunctions::kMaxWarningText) std::abort();
    if (name)
      (void)pvrc::FlaggedFunctions::format(warning.value_or(""), *name);
  }
  return 0;
}
