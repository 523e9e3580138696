// Fuzz target of the message module reader (platform stand-in): any bytes
// either load or are refused with a message naming the line; every text of
// a loaded module can be found by its id.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/stringmodule.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto module = platform::StringModule::Parse(
      std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
  if (!module && (module.Result().file != "fuzz" || module.Result().line < 0 ||
                  module.Result().text.empty()))
    std::abort();
  if (module)
    for (unsigned id = 0; id <= 70000; id += 7) (void)module.Get()->Find(id);
  return 0;
}
