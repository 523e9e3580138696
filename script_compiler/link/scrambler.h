// script_compiler (library), linker layer: OutputScrambler, through which
// the whole linked file passes before it is left on disk. Per byte at running
// position p: add p modulo the modulus, rotate left, XOR with the key; the
// reader of a linked file undoes the three steps in reverse order. Includes
// nothing of the library.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pvrc::link {

struct OutputScramblerTestAccess;

class OutputScrambler {
 public:
  // Chosen once; every writer and reader of linked files uses these.
  static constexpr uint32_t kModulus = 251;
  static constexpr unsigned kRotation = 3;
  static constexpr uint8_t kKey = 0xA5;

  // Transforms the buffer in place and advances the running position.
  void scramble(uint8_t* buffer, size_t length);

 private:
  friend struct OutputScramblerTestAccess;
  uint32_t position_ = 0;
};

}  // namespace pvrc::link
