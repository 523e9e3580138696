// script_compiler (library), object layer: the object library archive
// (".obl"): a header, a directory of members and the member object files
// stored byte for byte. LibraryArchive builds one for PvrcCreateLib and reads
// the directory of one for the linker.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"
#include "base/textstring.h"

namespace pvrc {

// Library file layout (little-endian):
//   u32 signature "pOdA", u32 version 1, u32 member count,
//   directory: per member u16 name length, name bytes, u32 offset, u32 size,
//   the members one after another in directory order.
inline constexpr uint32_t kLibrarySignature = 0x41644F70;
inline constexpr uint32_t kLibraryVersion = 1;
inline constexpr size_t kLibraryHeaderSize = 12;
inline constexpr size_t kLibraryEntryFixedSize = 10;  // name length, offset, size

// The text thrown for a file that is not a library.
inline constexpr const char* kNotALibFile = "Not a lib file";

struct LibraryMember {
  TextString name;
  uint32_t offset = 0;
  uint32_t size = 0;
};

class LibraryArchive {
 public:
  // Appends a member path (absolute).
  void add(const TextString& path);

  // Writes the library through a platform::StagedFile (a temporary beside
  // the output, renamed into place when whole), so that a failure leaves an
  // earlier library as it was. Refuses an output that is also an input or
  // is no regular file. Failures throw parv::file_exception naming the file
  // and the system's reason; a stop (PvrcStop) writes nothing and gives
  // false.
  bool write(const TextString& output);

  // Reads the header and directory of the library's bytes: the members, or
  // the failure 8522 naming the library with the fault: kNotALibFile for a
  // file of another format, the place for a truncated directory or one
  // whose members lie outside the file.
  static Result<std::vector<LibraryMember>> parsedirectory(std::span<const std::byte> bytes,
                                                           const TextString& library);

  static bool checkheader(std::span<const std::byte> header);

 private:
  std::vector<TextString> paths_;
};

}  // namespace pvrc
