// ebin_checksumcalc.h - checksum arithmetic of the older family's block files.
// Layer: library (logic_compiler), internal; no platform headers, no I/O.
//
// Two checksums are stamped into block files, rung maps and project archives:
//  - the block pair: a byte (128 minus the byte sum) and a word (rotate-left
//    XOR over the range read as little-endian words, an odd last byte folded
//    in with a high byte of 0);
//  - the additive byte checksum, seeded.
// The compile helper feeds these from a file reader; they only do arithmetic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace logic_compiler {

// Running block checksum pair. Feed any number of chunks; a byte left over
// from an odd chunk is paired with the first byte of the next one, so the
// result does not depend on how the range is cut.
class BlockChecksum {
 public:
  // The pair starts from these values (every caller in the system uses 0).
  BlockChecksum(std::uint8_t byte, std::uint16_t word) : sum_(byte), word_(word) {}

  void Add(std::span<const std::uint8_t> bytes);

  // Folds a pending odd byte and applies the final "128 minus" to the byte.
  void Finish(std::uint8_t& byte, std::uint16_t& word) const;

 private:
  std::uint8_t sum_;
  std::uint16_t word_;
  bool pending_ = false;
  std::uint8_t pendingLow_ = 0;
};

// Additive checksum: starting value is the seed when seedForm is nonzero,
// else 128 - seed; every byte is added; the result is 128 - total (mod 256).
class AdditiveChecksum {
 public:
  AdditiveChecksum(std::uint8_t seed, bool seedForm);
  void Add(std::span<const std::uint8_t> bytes);
  std::uint8_t Result() const { return static_cast<std::uint8_t>(128u - running_); }

 private:
  std::uint8_t running_;
};

// The block pair over a whole range in one call, starting from byte and word.
void ComputeBlockChecksum(std::span<const std::uint8_t> bytes, std::uint8_t& byte,
                          std::uint16_t& word);

}  // namespace logic_compiler
