// checksum_test.cpp - block checksum pair and additive checksum: worked values,
// odd lengths and chunking.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/ebin_checksumcalc.h"

namespace {

std::vector<std::uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

struct PairCase {
  std::vector<std::uint8_t> data;
  std::uint8_t byte;
  std::uint16_t word;
};

TEST(BlockChecksum, WorkedValues) {
  const PairCase cases[] = {
      {Bytes("abc"), 0x5A, 0x8943},
      {Bytes("abcd"), 0xF6, 0x4143},
      {{}, 0x80, 0x0000},              // empty range: 128 - 0, word unchanged
      {{0x63}, 0x80 - 0x63, 0x00C6},   // one byte: rotate-left of the byte
  };
  for (const auto& c : cases) {
    std::uint8_t byte = 0;
    std::uint16_t word = 0;
    logic_compiler::ComputeBlockChecksum(c.data, byte, word);
    EXPECT_EQ(byte, c.byte);
    EXPECT_EQ(word, c.word);
  }
}

TEST(BlockChecksum, StartsFromTheGivenValues) {
  std::uint8_t byte = 0x10;
  std::uint16_t word = 0x1234;
  logic_compiler::ComputeBlockChecksum({}, byte, word);
  EXPECT_EQ(byte, 0x70);
  EXPECT_EQ(word, 0x1234);
}

TEST(BlockChecksum, ChunkingDoesNotChangeTheResult) {
  std::vector<std::uint8_t> data;
  for (int i = 0; i < 257; ++i) data.push_back(static_cast<std::uint8_t>(i * 37 + 5));
  std::uint8_t wholeByte = 0;
  std::uint16_t wholeWord = 0;
  logic_compiler::ComputeBlockChecksum(data, wholeByte, wholeWord);
  for (std::size_t cut : {1u, 2u, 3u, 7u, 100u}) {
    logic_compiler::BlockChecksum sum(0, 0);
    std::span<const std::uint8_t> rest(data);
    while (!rest.empty()) {
      const auto n = std::min(cut, rest.size());
      sum.Add(rest.first(n));
      rest = rest.subspan(n);
    }
    std::uint8_t byte;
    std::uint16_t word;
    sum.Finish(byte, word);
    EXPECT_EQ(byte, wholeByte) << "cut " << cut;
    EXPECT_EQ(word, wholeWord) << "cut " << cut;
  }
}

// The pair as its definition reads, a byte at a time: the byte sum, and the
// rotate-left XOR over little-endian words (an odd last byte with a high
// byte of 0).
void ReferencePair(const std::vector<std::uint8_t>& data, std::uint8_t& byte,
                   std::uint16_t& word) {
  auto rotate = [](std::uint16_t v) { return static_cast<std::uint16_t>((v << 1) | (v >> 15)); };
  for (std::size_t i = 0; i < data.size(); ++i) byte = static_cast<std::uint8_t>(byte + data[i]);
  for (std::size_t i = 0; i < data.size(); i += 2) {
    const std::uint16_t high = i + 1 < data.size() ? data[i + 1] : 0;
    word = rotate(static_cast<std::uint16_t>(word ^ (data[i] | (high << 8))));
  }
  byte = static_cast<std::uint8_t>(128u - byte);
}

TEST(BlockChecksum, MatchesTheDefinitionOverRandomRangesAndChunks) {
  std::uint32_t seed = 7;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int round = 0; round < 200; ++round) {
    std::vector<std::uint8_t> data(next(600));
    for (auto& b : data) b = static_cast<std::uint8_t>(next(256));
    const auto startByte = static_cast<std::uint8_t>(next(256));
    const auto startWord = static_cast<std::uint16_t>(next(65536));
    std::uint8_t wantByte = startByte;
    std::uint16_t wantWord = startWord;
    ReferencePair(data, wantByte, wantWord);
    logic_compiler::BlockChecksum sum(startByte, startWord);
    std::span<const std::uint8_t> rest(data);
    while (!rest.empty()) {
      const std::size_t n = std::min<std::size_t>(1 + next(9), rest.size());
      sum.Add(rest.first(n));
      rest = rest.subspan(n);
    }
    std::uint8_t byte = 0;
    std::uint16_t word = 0;
    sum.Finish(byte, word);
    ASSERT_EQ(byte, wantByte) << "round " << round;
    ASSERT_EQ(word, wantWord) << "round " << round;
    // The whole range at once (sixteen bytes a step while they last), from
    // an odd first chunk too.
    const std::size_t first = next(3);
    logic_compiler::BlockChecksum whole(startByte, startWord);
    whole.Add(std::span<const std::uint8_t>(data).first(std::min(first, data.size())));
    whole.Add(std::span<const std::uint8_t>(data).subspan(std::min(first, data.size())));
    whole.Finish(byte, word);
    ASSERT_EQ(byte, wantByte) << "round " << round << ", whole";
    ASSERT_EQ(word, wantWord) << "round " << round << ", whole";
  }
}

TEST(BlockChecksum, MatchesTheDefinitionOverALargeRange) {
  // Past many folds of the byte sum's lanes, every byte 0xFF among them.
  for (std::uint8_t fill : {0x00, 0x5A, 0xFF}) {
    std::vector<std::uint8_t> data(70001, fill);
    for (std::size_t i = 0; i < data.size(); i += 97) data[i] = static_cast<std::uint8_t>(i);
    std::uint8_t wantByte = 3, byte = 3;
    std::uint16_t wantWord = 0x8001, word = 0x8001;
    ReferencePair(data, wantByte, wantWord);
    logic_compiler::ComputeBlockChecksum(data, byte, word);
    EXPECT_EQ(byte, wantByte) << int(fill);
    EXPECT_EQ(word, wantWord) << int(fill);
  }
}

// The additive checksum of one whole range.
std::uint8_t Additive(std::span<const std::uint8_t> bytes, std::uint8_t seed, bool seedForm) {
  logic_compiler::AdditiveChecksum sum(seed, seedForm);
  sum.Add(bytes);
  return sum.Result();
}

TEST(AdditiveChecksum, WorkedValues) {
  struct Case { std::uint8_t seed; bool seedForm; std::uint8_t result; };
  const Case cases[] = {{0, true, 0x5A}, {0, false, 0xDA}, {0x10, true, 0x4A}, {0x10, false, 0xEA}};
  for (const auto& c : cases)
    EXPECT_EQ(Additive(Bytes("abc"), c.seed, c.seedForm), c.result)
        << int(c.seed) << " " << c.seedForm;
  // No bytes: 128 - seed with the flag set, the seed itself without.
  EXPECT_EQ(Additive({}, 0x10, true), 0x70);
  EXPECT_EQ(Additive({}, 0x10, false), 0x10);
}

}  // namespace
