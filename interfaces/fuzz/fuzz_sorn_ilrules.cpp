// Fuzz target of the IL rule table reader (platform stand-in): any bytes
// either load or are refused with a message; nothing else happens.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sorn/sorn_il.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  sorn::LoadILRulesText(std::string(reinterpret_cast<const char*>(data), size), "fuzz", &error);
  return 0;
}
