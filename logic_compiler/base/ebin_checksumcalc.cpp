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
  for (std::uint8_t b : bytes) {
    sum_ = static_cast<std::uint8_t>(sum_ + b);
    if (!pending_) {
      pendingLow_ = b;
      pending_ = true;
      continue;
    }
    const auto w = static_cast<std::uint16_t>(pendingLow_ | (b << 8));
    word_ = RotateLeftOne(static_cast<std::uint16_t>(word_ ^ w));
    pending_ = false;
  }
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
