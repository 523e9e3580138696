// script_compiler (library), file layer: the checked byte reader.
#include "files/bytereader.h"

namespace pvrc {

bool ByteReader::take(size_t count, const std::byte*& at) {
  if (failed_ || count > data_.size() - pos_) {
    failed_ = true;
    return false;
  }
  at = data_.data() + pos_;
  pos_ += count;
  return true;
}

bool ByteReader::u8(uint8_t& v) {
  const std::byte* p;
  if (!take(1, p)) return false;
  v = static_cast<uint8_t>(p[0]);
  return true;
}

bool ByteReader::u16(uint16_t& v) {
  const std::byte* p;
  if (!take(2, p)) return false;
  v = static_cast<uint16_t>(static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8);
  return true;
}

bool ByteReader::u32(uint32_t& v) {
  const std::byte* p;
  if (!take(4, p)) return false;
  v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
      static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  return true;
}

bool ByteReader::bytes(size_t count, std::span<const std::byte>& out) {
  const std::byte* p;
  if (!take(count, p)) return false;
  out = {p, count};
  return true;
}

bool ByteReader::text(size_t count, std::string& out) {
  const std::byte* p;
  if (!take(count, p)) return false;
  out.assign(reinterpret_cast<const char*>(p), count);
  return true;
}

bool ByteReader::seek(size_t offset) {
  if (failed_ || offset > data_.size()) {
    failed_ = true;
    return false;
  }
  pos_ = offset;
  return true;
}

}  // namespace pvrc
