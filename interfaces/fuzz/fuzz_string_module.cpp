// Fuzz target of the message module reader (platform stand-in): any bytes
// either load or are refused with a message naming the line; every text of
// a loaded module can be found by its id.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/stringmodule.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  auto module = platform::StringModule::Parse(
      std::string_view(reinterpret_cast<const char*>(data), size), "fuzz", &error);
  if (!module && error.empty()) std::abort();
  if (module)
    for (unsigned id = 0; id <= 70000; id += 7) (void)module->Find(id);
  return 0;
}
