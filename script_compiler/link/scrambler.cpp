// script_compiler (library), linker layer: OutputScrambler.
#include "link/scrambler.h"

namespace pvrc::link {
namespace {

static_assert(OutputScrambler::kRotation > 0 && OutputScrambler::kRotation < 8);

uint8_t rotl(uint8_t v, unsigned n) { return static_cast<uint8_t>((v << n) | (v >> (8 - n))); }
uint8_t rotr(uint8_t v, unsigned n) { return static_cast<uint8_t>((v >> n) | (v << (8 - n))); }

}  // namespace

void OutputScrambler::scramble(uint8_t* buffer, size_t length) {
  for (size_t i = 0; i < length; ++i, ++position_) {
    auto v = static_cast<uint8_t>(buffer[i] + position_ % kModulus);
    buffer[i] = static_cast<uint8_t>(rotl(v, kRotation) ^ kKey);
  }
}

void OutputScrambler::descramble(uint8_t* buffer, size_t length) {
  for (size_t i = 0; i < length; ++i, ++position_) {
    uint8_t v = rotr(static_cast<uint8_t>(buffer[i] ^ kKey), kRotation);
    buffer[i] = static_cast<uint8_t>(v - position_ % kModulus);
  }
}

}  // namespace pvrc::link
