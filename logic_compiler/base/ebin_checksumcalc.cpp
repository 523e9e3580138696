// ebin_checksumcalc.cpp - checksum arithmetic of the older family's block files.
// Layer: library (logic_compiler), internal; pure arithmetic, no I/O.
#include "base/ebin_checksumcalc.h"

namespace logic_compiler {
namespace {

std::uint16_t RotateLeftOne(std::uint16_t v) {
  return static_cast<std::uint16_t>((v << 1) | (v >> 15));
}

}  // namespace

void BlockChecksum::Add(std::span<const std::uint8_t> bytes) {
  const std::uint8_t* p = bytes.data();
  std::size_t n = bytes.size();
  if (n == 0) return;
  // The byte sum is kept mod 256: a wider running sum wraps at a multiple
  // of 256, so its low byte is the same.
  std::uint32_t sum = sum_;
  std::uint16_t word = word_;
  if (pending_) {  // the high byte of the word begun in the chunk before
    sum += p[0];
    word = RotateLeftOne(static_cast<std::uint16_t>(word ^ (pendingLow_ | (p[0] << 8))));
    pending_ = false;
    ++p;
    --n;
  }
  // Whole words, two bytes a step.
  for (; n >= 2; p += 2, n -= 2) {
    sum += static_cast<std::uint32_t>(p[0]) + p[1];
    word = RotateLeftOne(static_cast<std::uint16_t>(word ^ (p[0] | (p[1] << 8))));
  }
  if (n) {
    sum += p[0];
    pendingLow_ = p[0];
    pending_ = true;
  }
  sum_ = static_cast<std::uint8_t>(sum);
  word_ = word;
}

void BlockChecksum::Finish(std::uint8_t& byte, std::uint16_t& word) const {
  std::uint16_t w = word_;
  if (pending_) w = RotateLeftOne(static_cast<std::uint16_t>(w ^ pendingLow_));
  byte = static_cast<std::uint8_t>(128u - sum_);
  word = w;
}

AdditiveChecksum::AdditiveChecksum(std::uint8_t seed, bool seedForm)
    : running_(seedForm ? seed : static_cast<std::uint8_t>(128u - seed)) {}

void AdditiveChecksum::Add(std::span<const std::uint8_t> bytes) {
  for (std::uint8_t b : bytes) running_ = static_cast<std::uint8_t>(running_ + b);
}

void ComputeBlockChecksum(std::span<const std::uint8_t> bytes, std::uint8_t& byte,
                          std::uint16_t& word) {
  BlockChecksum sum(byte, word);
  sum.Add(bytes);
  sum.Finish(byte, word);
}

std::uint8_t ComputeAdditive(std::span<const std::uint8_t> bytes, std::uint8_t seed,
                             bool seedForm) {
  AdditiveChecksum sum(seed, seedForm);
  sum.Add(bytes);
  return sum.Result();
}

}  // namespace logic_compiler
