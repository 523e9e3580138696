// script_compiler (library), file layer: the checked byte reader.
#include "files/bytereader.h"

namespace pvrc {

bool ByteReader::text(size_t count, std::string& out) {
  const std::byte* p;
  if (!take(count, p)) return false;
  out.assign(reinterpret_cast<const char*>(p), count);
  return true;
}

}  // namespace pvrc
