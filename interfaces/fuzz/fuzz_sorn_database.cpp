// Fuzz target of the instruction-database reader (platform stand-in): any
// bytes either load or are refused with a message naming the text; nothing
// else happens.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sorn/instructionset.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const platform::DataFileResult loaded =
      sorn::LoadDatabaseText(std::string(reinterpret_cast<const char*>(data), size), "fuzz");
  if (!loaded && (loaded.file != "fuzz" || loaded.text.empty())) std::abort();
  return 0;
}
