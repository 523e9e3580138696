// address_tables_test.cpp - base tables and the pure decoders of both
// generations: area boundaries and the edge values of the address spaces.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "ebin_addresstables.h"

namespace {

using namespace logic_compiler::address;

// Checks the address arithmetic of both generations. A table pair is filled for one generation,
// and the decoders then turn addresses into an area and a reference using those bases alone. Area
// references count from 1 while constants decode to their plain offset, and an address below the
// lowest base gives area 0 with reference 0xFFFF.
struct Tables {
  std::array<std::uint32_t, kBitBaseSlots> bit{};
  std::array<std::uint32_t, kWordBaseSlots> word{};
  explicit Tables(bool gen3) {
    FillBitBases(gen3, bit);
    FillWordBases(gen3, word);
  }
};

TEST(AddressTables, BasesOfBothGenerations) {
  const Tables g3(true), g2(false);
  EXPECT_EQ(g3.bit[kSlotM], 0xA0000u);
  EXPECT_EQ(g3.bit[kSlotS], 0xD0180u);
  EXPECT_EQ(g3.bit[kSlotR], 0u);
  EXPECT_EQ(g3.word[kSlotConstant], 0x100000u);
  EXPECT_EQ(g3.word[kSlotS], 0xD0030u);
  // Here 0 is a real base, since generation 2's bit address 0x000 decodes to %I1.
  EXPECT_EQ(g2.bit[kSlotI], 0u);
  // 0xF80 is 3968 bits, so the loop below expects the %S word base 3968 / 8 = 0x1F0 bytes past
  // that of %I.
  EXPECT_EQ(g2.bit[kSlotS], 0xF80u);
  EXPECT_EQ(g2.word[kSlotR], 0x10u);
  EXPECT_EQ(g2.word[kSlotAI], 0x5410u);
  EXPECT_EQ(g2.word[kSlotConstant], 0x10000u);
  // Generation 2's word bases follow its bit bases at one byte per 8 bits.
  for (int s : {kSlotQ, kSlotM, kSlotT, kSlotG, kSlotSA, kSlotSB, kSlotSC, kSlotS})
    EXPECT_EQ(g2.word[s] - g2.word[kSlotI], g2.bit[s] / 8) << s;
}

TEST(AddressTables, SlotOfArea) {
  EXPECT_EQ(SlotOfArea(kAreaI), kSlotI);
  EXPECT_EQ(SlotOfArea(kAreaSC), kSlotSC);
  EXPECT_EQ(SlotOfArea(kAreaConstant), kSlotConstant);
  EXPECT_EQ(SlotOfArea(0), -1);
  // A single set bit is not enough; it must belong to a known area.
  EXPECT_EQ(SlotOfArea(4096), -1);
  // Areas are bit flags, and a union of two has no slot of its own.
  EXPECT_EQ(SlotOfArea(kAreaI | kAreaQ), -1);
}

struct DecodeCase {
  bool gen3;
  std::uint32_t address;
  std::uint32_t area;
  std::uint32_t reference;
};

// The reference is the distance from the area's base plus 1: 0xA0010 - 0xA0000 = 16 gives %M17.
TEST(AddressTables, DecodeBit) {
  const DecodeCase cases[] = {
      {true, 0xD0080, kAreaSB, 1},     // %SB base
      {true, 0xD007F, kAreaSA, 128},   // one below it: the last %SA bit
      {true, 0xA0010, kAreaM, 17},
      {true, 0xC0000, kAreaG, 1},
      {true, 0xD0180 + 31, kAreaS, 32},
      {true, 0x7FFFF, 0, 0xFFFF},      // below %I
      {false, 0x000, kAreaI, 1},
      {false, 0x1FF, kAreaI, 512},
      {false, 0x400, kAreaM, 1},
      {false, 0xFFF, kAreaS, 128},
  };
  for (const auto& c : cases) {
    const Tables t(c.gen3);
    const auto d = DecodeBitAddress(t.bit, c.address);
    EXPECT_EQ(d.area, c.area) << std::hex << c.address;
    EXPECT_EQ(d.reference, c.reference) << std::hex << c.address;
  }
}

TEST(AddressTables, DecodeWord) {
  const DecodeCase cases[] = {
      {false, 0x8010, kAreaI, 1},
      {false, 0x8011, kAreaI, 9},
      {false, 0x5410, kAreaAI, 1},
      {false, 0x5010, kAreaAQ, 1},
      {false, 0x0010, kAreaR, 1},
      {false, 0x00D6, kAreaR, 100},
      {false, 0x000F, 0, 0xFFFF},      // one below %R
      {false, 0x10000 + 0xFFFF, kAreaConstant, 0xFFFF},
      {false, 0x8110, kAreaT, 1},
      {false, 0x8130, kAreaG, 1},
      {true, 0x20000, kAreaAQ, 1},
      {true, 0x1FFFF, kAreaAI, 0x8000},   // out of range: the caller refuses it
      {true, 0x00000, kAreaR, 1},
      {true, 0xA0002, kAreaM, 17},
      {true, 0xD0030, kAreaS, 1},
      {true, 0x100005, kAreaConstant, 5},
  };
  for (const auto& c : cases) {
    const Tables t(c.gen3);
    const auto d = DecodeWordAddress(t.word, c.address);
    EXPECT_EQ(d.area, c.area) << std::hex << c.address;
    EXPECT_EQ(d.reference, c.reference) << std::hex << c.address;
  }
}

}  // namespace
