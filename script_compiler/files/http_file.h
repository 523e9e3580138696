// script_compiler (library), file layer: parv::http_file, the internet file
// that trinkle::file uses for "http://" and "https://" addresses. It adds to
// parv::inet_file the HTTP status check and the size, and gives
// trinkle::file its throwing forms: failures there are
// parv::internet_file_exception with the address shown without its user
// information.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/textstring.h"
#include "inet/inet_file.h"

namespace parv {

class http_file : public inet_file {
 public:
  using inet_file::inet_file;

  // Opens an address in a session of its own: agent "trinkle::file",
  // proxies from the environment; waitms bounds opening a request. Null
  // with error set when the address cannot be read (nothing is sent yet).
  static std::unique_ptr<http_file> open(const pvrc::TextString& url, unsigned waitms,
                                         uint32_t& error);

  // The forms trinkle::file uses; each throws internet_file_exception.
  // Bytes read (fewer only at the end of the resource).
  size_t read(void* buffer, size_t count);
  uint64_t size();

  // The form of the internet layer: -1 with the error set.
  int64_t querysize();

 protected:
  bool checkstatus() override;

 private:
  [[noreturn]] void raise() const;
};

}  // namespace parv
