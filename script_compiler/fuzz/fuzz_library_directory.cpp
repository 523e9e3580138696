// script_compiler fuzz target: any bytes as an object library. The directory
// reader refuses with its failure or yields members inside the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <span>
#include <utility>
#include <vector>

#include "objfile/libarchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<pvrc::LibraryMember> read;
  try {
    auto members = pvrc::LibraryArchive::parsedirectory(
        std::span<const std::byte>(reinterpret_cast<const std::byte*>(data), size),
        pvrc::TextString("fuzz.obl"));
    if (!members) {
      if (members.failure().text.empty()) std::abort();  // a refusal names its fault
      return 0;
    }
    read = std::move(members.value());
  } catch (const std::exception&) {
    return 0;  // a name the text class refuses, or no memory
  }
  for (const auto& m : read)
    if (m.offset > size || m.size > size - m.offset) std::abort();
  return 0;
}
