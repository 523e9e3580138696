// Script compiler (library), preprocessor and lexer layer: the front end's
// record pool and counted strings.
#include "lex/pool.h"

#include <algorithm>
#include <cstring>

namespace pvrc::lex {

std::vector<std::unique_ptr<Pool::Holder>>& Pool::records() {
  static std::vector<std::unique_ptr<Holder>> all;
  return all;
}

std::size_t& Pool::charged() {
  static std::size_t bytes = 0;
  return bytes;
}

void Pool::charge(std::size_t bytes) {
  if (!Heap::charge(bytes)) throw Heap::Exhausted();
  charged() += bytes;
}

uint8_t* Pool::bytes(std::size_t n) {
  struct Block {
    explicit Block(std::size_t n) : data(new uint8_t[n ? n : 1]()) {}
    std::unique_ptr<uint8_t[]> data;
  };
  charge(n);
  return make<Block>(n)->data.get();
}

void Pool::clear() {
  auto& all = records();
  while (!all.empty()) all.pop_back();
  Heap::release(charged());
  charged() = 0;
}

const uint8_t* Counted::make(const char* text, std::size_t length) {
  length = std::min(length, kMaxLength);
  uint8_t* s = Pool::bytes(length + 2);
  s[0] = static_cast<uint8_t>(length);
  if (length) std::memcpy(s + 1, text, length);
  s[length + 1] = 0;
  return s;
}

}  // namespace pvrc::lex
