// ebin_checksumcalc.cpp - checksum arithmetic of the older family's block files.
// Layer: library (logic_compiler), internal; pure arithmetic, no I/O.
#include "base/ebin_checksumcalc.h"

#include <bit>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace logic_compiler {
namespace {

std::uint16_t RotateLeftOne(std::uint16_t v) {
  return static_cast<std::uint16_t>((v << 1) | (v >> 15));
}

// v rotated left by k (1 to 15) bits.
template <unsigned k>
std::uint16_t RotateLeft(std::uint16_t v) {
  return static_cast<std::uint16_t>((v << k) | (v >> (16 - k)));
}

// Sixteen bytes at a time, while at least that many remain. The rotation
// distributes over the XOR, so eight words fold in at once: after them the
// word is R8(word ^ w0) ^ R7(w1) ^ ... ^ R1(w7) (Rk: rotated left k bits).
// The byte sum adds the bytes in 16-bit lanes of a 64-bit number, at most
// 32 steps of 4 x 255 each before the lanes are summed (no lane passes 16
// bits).
void AddBlocks(const std::uint8_t*& p, std::size_t& n, std::uint32_t& sum, std::uint16_t& word) {
  if constexpr (std::endian::native != std::endian::little) return;
#ifdef __SSE2__
  // With the processor's 128-bit instructions: the byte sum by sums of
  // absolute differences from zero, and the word kept in eight lanes
  // v0..v7, word = R8(v0) ^ R7(v1) ^ ... ^ R1(v7); a block of words w0..w7
  // makes each lane R8(v) ^ w (R8 swaps a lane's two bytes, and is its own
  // inverse: v0 starts as R8(word)).
  if (n >= 16) {
    const __m128i zero = _mm_setzero_si128();
    __m128i lanes = _mm_cvtsi32_si128(RotateLeft<8>(word));
    __m128i sums = zero;
    for (; n >= 16; p += 16, n -= 16) {
      const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      sums = _mm_add_epi64(sums, _mm_sad_epu8(w, zero));
      lanes = _mm_xor_si128(_mm_or_si128(_mm_slli_epi16(lanes, 8), _mm_srli_epi16(lanes, 8)), w);
    }
    std::uint64_t halves[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(halves), sums);
    sum += static_cast<std::uint32_t>(halves[0] + halves[1]);
    std::uint16_t v[8];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v), lanes);
    word = static_cast<std::uint16_t>(RotateLeft<8>(v[0]) ^ RotateLeft<7>(v[1]) ^
                                      RotateLeft<6>(v[2]) ^ RotateLeft<5>(v[3]) ^
                                      RotateLeft<4>(v[4]) ^ RotateLeft<3>(v[5]) ^
                                      RotateLeft<2>(v[6]) ^ RotateLeft<1>(v[7]));
  }
#else
  constexpr std::uint64_t kLowBytes = 0x00FF00FF00FF00FFull;
  constexpr std::size_t kStepsPerFold = 32;
  while (n >= 16) {
    std::uint64_t lanes = 0;
    for (std::size_t step = 0; step < kStepsPerFold && n >= 16; ++step, p += 16, n -= 16) {
      std::uint64_t lo, hi;
      std::memcpy(&lo, p, 8);
      std::memcpy(&hi, p + 8, 8);
      lanes += (lo & kLowBytes) + ((lo >> 8) & kLowBytes) + (hi & kLowBytes) +
               ((hi >> 8) & kLowBytes);
      std::uint16_t w[8];
      std::memcpy(w, p, 16);
      word = static_cast<std::uint16_t>(
          RotateLeft<8>(static_cast<std::uint16_t>(word ^ w[0])) ^ RotateLeft<7>(w[1]) ^
          RotateLeft<6>(w[2]) ^ RotateLeft<5>(w[3]) ^ RotateLeft<4>(w[4]) ^ RotateLeft<3>(w[5]) ^
          RotateLeft<2>(w[6]) ^ RotateLeft<1>(w[7]));
    }
    sum += static_cast<std::uint32_t>(lanes + (lanes >> 16) + (lanes >> 32) + (lanes >> 48));
  }
#endif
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
  AddBlocks(p, n, sum, word);
  // The whole words left, two bytes a step.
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

}  // namespace logic_compiler
