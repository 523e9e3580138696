// script_compiler fuzz target: any bytes as an object library. The directory
// reader refuses with its exception or yields members inside the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <span>
#include <vector>

#include "objfile/libarchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<pvrc::LibraryMember> members;
  try {
    pvrc::LibraryArchive::parsedirectory(
        std::span<const std::byte>(reinterpret_cast<const std::byte*>(data), size),
        pvrc::TextString("fuzz.obl"), members);
  } catch (const std::exception&) {
    return 0;
  }
  for (const auto& m : members)
    if (m.offset > size || m.size > size - m.offset) std::abort();
  return 0;
}
