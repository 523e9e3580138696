// motion_compiler fuzz target: any bytes as a program object file. A file is
// refused with a message or read, written back and read again to the same
// text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "axlion/AxlionJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto program = axlion::json::ParseProgram(text, "fuzz.json", error);
  if (!program) {
    if (error.empty()) std::abort();
    return 0;
  }
  const std::string written = axlion::json::WriteProgram(*program);
  auto again = axlion::json::ParseProgram(written, "again.json", error);
  if (!again || axlion::json::WriteProgram(*again) != written) std::abort();
  return 0;
}
