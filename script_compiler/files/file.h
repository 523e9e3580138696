// script_compiler (library), file layer: trinkle::file, the one class for
// byte-level reading of the library, linker and output layers (files are
// written through platform::StagedFile). Local paths are POSIX files;
// "http://" and "https://" addresses are internet files (read only). Copies share the open file; the last copy closes it. Failures
// throw parv::file_exception (parv::internet_file_exception for addresses).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/textstring.h"
#include "files/http_file.h"

namespace trinkle {

class file {
 public:
  enum access : unsigned { read_access = 1, write_access = 2 };
  enum class creation {
    existing,       // open an existing file only
    always,         // create, or truncate an existing file
    newonly         // create; fail when the file exists
  };

  // How long an internet file waits for data before it fails.
  static constexpr unsigned kInternetWaitMs = 30000;

  file() = default;
  ~file();
  file(const file&) = default;
  file& operator=(const file&) = default;

  // Releases what the object held, then opens. Returns 0 or the error code;
  // callers throw parv::file_exception(code, path) for a non-zero result.
  // Addresses can only be read.
  uint32_t open(const pvrc::TextString& path, unsigned access, creation how,
                unsigned mode = 0644);

  // Reads up to count bytes (fewer only at the end of the file); a count of
  // -1 reads one byte.
  size_t read(void* buffer, int64_t count);
  uint64_t size();
  // Releases this object's share; the last share closes the file.
  void close();

  bool isinternet() const;

 private:
  friend struct fileTestAccess;
  struct Shared;
  [[noreturn]] void fail(uint32_t code) const;
  std::shared_ptr<Shared> shared_;
  pvrc::TextString path_;
};

}  // namespace trinkle
