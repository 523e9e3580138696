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

  bool u8(uint8_t& v);
  bool u16(uint16_t& v);
  bool u32(uint32_t& v);
  bool bytes(size_t count, std::span<const std::byte>& out);
  bool text(size_t count, std::string& out);
  // Moves to an offset within the data (the end included).
  bool seek(size_t offset);

  size_t offset() const { return pos_; }
  size_t remaining() const { return data_.size() - pos_; }
  bool failed() const { return failed_; }

 private:
  bool take(size_t count, const std::byte*& at);
  std::span<const std::byte> data_;
  size_t pos_ = 0;
  bool failed_ = false;
};

}  // namespace pvrc
