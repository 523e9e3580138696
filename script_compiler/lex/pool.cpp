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

uint8_t* Pool::bytes(std::size_t n) {
  struct Block {
    explicit Block(std::size_t n) : data(new uint8_t[n ? n : 1]()) {}
    std::unique_ptr<uint8_t[]> data;
  };
  return make<Block>(n)->data.get();
}

void Pool::clear() {
  auto& all = records();
  while (!all.empty()) all.pop_back();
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
