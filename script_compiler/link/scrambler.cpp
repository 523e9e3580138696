// script_compiler (library), linker layer: OutputScrambler.
#include "link/scrambler.h"

#include <algorithm>

namespace pvrc::link {
namespace {

static_assert(OutputScrambler::kRotation > 0 && OutputScrambler::kRotation < 8);

uint8_t rotl(uint8_t v, unsigned n) { return static_cast<uint8_t>((v << n) | (v >> (8 - n))); }

}  // namespace

void OutputScrambler::scramble(uint8_t* buffer, size_t length) {
  // In runs over which position_ % kModulus goes up one a byte (it falls
  // back to 0 at kModulus, and where position_ wraps), which the compiler
  // does many bytes at a time.
  while (length > 0) {
    const uint32_t step = position_ % kModulus;
    size_t run = std::min<size_t>(length, kModulus - step);
    run = static_cast<size_t>(std::min<uint64_t>(run, (uint64_t{1} << 32) - position_));
    for (size_t i = 0; i < run; ++i) {
      auto v = static_cast<uint8_t>(buffer[i] + static_cast<uint8_t>(step + i));
      buffer[i] = static_cast<uint8_t>(rotl(v, kRotation) ^ kKey);
    }
    buffer += run;
    length -= run;
    position_ += static_cast<uint32_t>(run);
  }
}

}  // namespace pvrc::link
