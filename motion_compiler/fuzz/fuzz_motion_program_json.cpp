// motion_compiler fuzz target: any bytes as a program object file. A file is
// refused with a numbered problem of the file (never a failure of the
// reader) or read, written back and read again to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "axlion/axlionjson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using axlion::json::Problem;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto read = axlion::json::ParseProgram(text);
  if (!read) {
    const Problem number = read.Refused().number;
    if (number == Problem::kNone || number == Problem::kFailed) std::abort();
    return 0;
  }
  const std::string written = axlion::json::WriteProgram(*read.Value());
  const auto again = axlion::json::ParseProgram(written);
  if (!again || axlion::json::WriteProgram(*again.Value()) != written) std::abort();
  return 0;
}
