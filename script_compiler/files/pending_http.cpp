// script_compiler (library), file layer: stands in for the internet layer
// until it is built; that layer defines parv::http_file::open and this file
// goes. Every address is refused as a protocol this build does not support.
#include <cerrno>

#include "files/http_file.h"

namespace parv {

std::unique_ptr<http_file> http_file::open(const pvrc::TextString&, unsigned, uint32_t& error) {
  error = EPROTONOSUPPORT;
  return nullptr;
}

}  // namespace parv
