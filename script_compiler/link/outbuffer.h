// script_compiler (library), linker layer: OutBuffer, the little-endian byte
// sink in which the linked file, the debug file and the map file are built
// before they are written out whole. Includes nothing of the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace pvrc::link {

class OutBuffer {
 public:
  void u8(uint8_t v) { bytes_.push_back(v); }
  void u16(uint16_t v) {
    u8(static_cast<uint8_t>(v));
    u8(static_cast<uint8_t>(v >> 8));
  }
  void u32(uint32_t v) {
    u16(static_cast<uint16_t>(v));
    u16(static_cast<uint16_t>(v >> 16));
  }
  void bytes(std::span<const std::byte> b) {
    const auto* p = reinterpret_cast<const uint8_t*>(b.data());
    bytes_.insert(bytes_.end(), p, p + b.size());
  }
  void text(std::string_view s) { bytes_.insert(bytes_.end(), s.begin(), s.end()); }
  void zeros(size_t n) { bytes_.insert(bytes_.end(), n, 0); }
  void patch16(size_t at, uint16_t v) {
    bytes_[at] = static_cast<uint8_t>(v);
    bytes_[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  void patch32(size_t at, uint32_t v) {
    patch16(at, static_cast<uint16_t>(v));
    patch16(at + 2, static_cast<uint16_t>(v >> 16));
  }

  size_t size() const { return bytes_.size(); }
  std::vector<uint8_t>& data() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace pvrc::link
