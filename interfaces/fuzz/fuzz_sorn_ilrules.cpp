// Fuzz target of the IL rule table reader (platform stand-in): any bytes
// either load or are refused with a message naming the text and a line;
// nothing else happens.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sorn/sorn_il.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const platform::DataFileResult loaded =
      sorn::LoadILRulesText(std::string(reinterpret_cast<const char*>(data), size), "fuzz");
  if (!loaded && (loaded.file != "fuzz" || loaded.line < 0 || loaded.text.empty())) std::abort();
  return 0;
}
