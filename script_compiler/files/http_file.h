// script_compiler (library), file layer: the internet file that trinkle::file
// uses for "http://" and "https://" addresses. The internet layer provides
// open(); until it is built, files/pending_http.cpp refuses every address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "files/textstring.h"

namespace parv {

class http_file {
 public:
  virtual ~http_file() = default;
  // Bytes read (0 at the end); failures throw internet_file_exception.
  virtual size_t read(void* buffer, size_t count) = 0;
  // origin: 0 begin, 1 current, 2 end. Returns the new position.
  virtual uint64_t seek(int64_t distance, int origin) = 0;
  virtual uint64_t size() = 0;

  // Opens an address; null with error set when that fails.
  static std::unique_ptr<http_file> open(const pvrc::TextString& url, unsigned waitms,
                                         uint32_t& error);
};

}  // namespace parv
