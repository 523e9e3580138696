// script_compiler (library), file layer: a checked little-endian reader over
// (data, size) for object and library files. A read past the end fails and
// leaves the reader failed; nothing is read outside the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace pvrc {

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::byte> data) : data_(data) {}

  // The readers of numbers are inline: a module's tables are read a few
  // bytes at a time.
  bool u8(uint8_t& v) {
    const std::byte* p;
    if (!take(1, p)) return false;
    v = static_cast<uint8_t>(p[0]);
    return true;
  }
  bool u16(uint16_t& v) {
    const std::byte* p;
    if (!take(2, p)) return false;
    v = static_cast<uint16_t>(static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8);
    return true;
  }
  bool u32(uint32_t& v) {
    const std::byte* p;
    if (!take(4, p)) return false;
    v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
        static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    return true;
  }
  bool text(size_t count, std::string& out);
  // Moves to an offset within the data (the end included).
  bool seek(size_t offset) {
    if (failed_ || offset > data_.size()) {
      failed_ = true;
      return false;
    }
    pos_ = offset;
    return true;
  }

  size_t offset() const { return pos_; }
  size_t remaining() const { return data_.size() - pos_; }
  bool failed() const { return failed_; }

 private:
  bool take(size_t count, const std::byte*& at) {
    if (failed_ || count > data_.size() - pos_) {
      failed_ = true;
      return false;
    }
    at = data_.data() + pos_;
    pos_ += count;
    return true;
  }
  std::span<const std::byte> data_;
  size_t pos_ = 0;
  bool failed_ = false;
};

}  // namespace pvrc
