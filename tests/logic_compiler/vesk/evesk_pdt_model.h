// evesk_pdt_model.h - the tests' own reading of a newer-family block file
// (.pdt), written from its header layout and not from the library's
// code: the highest-used map (the name's length at offset 32, the name
// from 34, then the entry count and 6-byte entries: the selector, a byte,
// the last byte offset used, 32 bits) and the code between the block's
// start and end bytes (the header's length at offset 2).
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace vesk_test {

// The block file at path whole ("" when there is none).
inline std::string ReadPdt(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The highest-used map: selector to the last byte offset recorded (a word
// area's byte, a bit area's byte of the bit).
inline std::map<int, std::uint32_t> PdtHighestUsed(const std::string& pdt) {
  std::map<int, std::uint32_t> map;
  if (pdt.size() < 36) return map;
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(pdt[i]); };
  std::size_t p = 34 + (at(32) | at(33) << 8);
  if (p + 2 > pdt.size()) return map;
  const std::size_t count = at(p) | at(p + 1) << 8;
  p += 2;
  for (std::size_t i = 0; i < count && p + 6 <= pdt.size(); ++i, p += 6)
    map[at(p)] =
        at(p + 2) | at(p + 3) << 8 | at(p + 4) << 16 | static_cast<std::uint32_t>(at(p + 5)) << 24;
  return map;
}

}  // namespace vesk_test
