// address_tables_test.cpp - the helper's base tables of both generations and
// the pure decoders over them: area boundaries and edge values.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "base/compilehelper_test_access.h"
#include "base/ebin_addresstables.h"
#include "base/ebin_compilehelper.h"
#include "sorn/instructionset.h"

namespace {

using namespace logic_compiler::address;

// The base tables as an initialised helper of the generation holds them.
struct Tables {
  std::array<std::uint32_t, kBitBaseSlots> bit{};
  std::array<std::uint32_t, kWordBaseSlots> word{};
  explicit Tables(bool gen3) {
    EBin_Compile_Helper helper(SornGetCpuDefinitionForPlcType(gen3 ? 1 : 0)->GetInstructionSet(),
                               gen3 ? 1 : 0);
    EXPECT_EQ(helper.Initialize(1), 1);
    std::copy_n(EBin_Compile_HelperTestAccess::BitBases(helper), kBitBaseSlots, bit.begin());
    std::copy_n(EBin_Compile_HelperTestAccess::WordBases(helper), kWordBaseSlots, word.begin());
  }
};

TEST(AddressTables, BasesOfBothGenerations) {
  const Tables g3(true), g2(false);
  EXPECT_EQ(g3.bit[kSlotM], 0xA0000u);
  EXPECT_EQ(g3.bit[kSlotS], 0xD0180u);
  EXPECT_EQ(g3.bit[kSlotR], 0u);
  EXPECT_EQ(g3.word[kSlotConstant], 0x100000u);
  EXPECT_EQ(g3.word[kSlotS], 0xD0030u);
  EXPECT_EQ(g2.bit[kSlotI], 0u);
  EXPECT_EQ(g2.bit[kSlotS], 0xF80u);
  EXPECT_EQ(g2.word[kSlotR], 0x10u);
  EXPECT_EQ(g2.word[kSlotAI], 0x5410u);
  EXPECT_EQ(g2.word[kSlotConstant], 0x10000u);
  // Generation 2's word bases follow its bit bases at one byte per 8 bits.
  for (int s : {kSlotQ, kSlotM, kSlotT, kSlotG, kSlotSA, kSlotSB, kSlotSC, kSlotS})
    EXPECT_EQ(g2.word[s] - g2.word[kSlotI], g2.bit[s] / 8) << s;
}

TEST(AddressTables, SlotOfArea) {
  EXPECT_EQ(SlotOfArea(MOX_I), kSlotI);
  EXPECT_EQ(SlotOfArea(MOX_SC), kSlotSC);
  EXPECT_EQ(SlotOfArea(MOX_CONST), kSlotConstant);
  EXPECT_EQ(SlotOfArea(0), -1);
  EXPECT_EQ(SlotOfArea(4096), -1);
  EXPECT_EQ(SlotOfArea(MOX_I | MOX_Q), -1);
}

struct DecodeCase {
  bool gen3;
  std::uint32_t address;
  std::uint32_t area;
  std::uint32_t reference;
};

TEST(AddressTables, DecodeBit) {
  const DecodeCase cases[] = {
      {true, 0xD0080, MOX_SB, 1},     // %SB base
      {true, 0xD007F, MOX_SA, 128},   // one below it: the last %SA bit
      {true, 0xA0010, MOX_M, 17},
      {true, 0xC0000, MOX_G, 1},
      {true, 0xD0180 + 31, MOX_S, 32},
      {true, 0x7FFFF, MOX_NONE, 0xFFFF},      // below %I
      {false, 0x000, MOX_I, 1},
      {false, 0x1FF, MOX_I, 512},
      {false, 0x400, MOX_M, 1},
      {false, 0xFFF, MOX_S, 128},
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
      {false, 0x8010, MOX_I, 1},
      {false, 0x8011, MOX_I, 9},
      {false, 0x5410, MOX_AI, 1},
      {false, 0x5010, MOX_AQ, 1},
      {false, 0x0010, MOX_R, 1},
      {false, 0x00D6, MOX_R, 100},
      {false, 0x000F, MOX_NONE, 0xFFFF},      // one below %R
      {false, 0x10000 + 0xFFFF, MOX_CONST, 0xFFFF},
      {false, 0x8110, MOX_T, 1},
      {false, 0x8130, MOX_G, 1},
      {true, 0x20000, MOX_AQ, 1},
      {true, 0x1FFFF, MOX_AI, 0x8000},   // out of range: the caller refuses it
      {true, 0x00000, MOX_R, 1},
      {true, 0xA0002, MOX_M, 17},
      {true, 0xD0030, MOX_S, 1},
      {true, 0x100005, MOX_CONST, 5},
  };
  for (const auto& c : cases) {
    const Tables t(c.gen3);
    const auto d = DecodeWordAddress(t.word, c.address);
    EXPECT_EQ(d.area, c.area) << std::hex << c.address;
    EXPECT_EQ(d.reference, c.reference) << std::hex << c.address;
  }
}

// Every address of both spaces of both generations against a decoder written
// from the layout alone: an address belongs to the area whose base is the
// greatest not above it (the areas lie in order), a register area counts two
// bytes a reference, a bit area's byte eight bits, and the constants start
// at the constant base. Past the top of each space a stride of addresses is
// checked up to the end of the 32-bit range.
DecodedAddress ReferenceDecode(std::span<const std::uint32_t> bases, bool wordSpace,
                               std::uint32_t address) {
  static constexpr int kBitSlots[] = {kSlotI, kSlotQ, kSlotM, kSlotT, kSlotG,
                                      kSlotSA, kSlotSB, kSlotSC, kSlotS};
  static constexpr int kWordSlots[] = {kSlotI, kSlotQ, kSlotM, kSlotT, kSlotG, kSlotSA, kSlotSB,
                                       kSlotSC, kSlotS, kSlotAI, kSlotAQ, kSlotR};
  if (wordSpace && address >= bases[kSlotConstant])
    return {MOX_CONST, (address - bases[kSlotConstant]) & 0xFFFF};
  int best = -1;
  for (int slot : wordSpace ? std::span<const int>(kWordSlots) : std::span<const int>(kBitSlots))
    if (bases[slot] <= address && (best < 0 || bases[slot] > bases[best])) best = slot;
  if (best < 0) return {};
  const std::uint32_t delta = address - bases[best];
  const bool registerArea = best == kSlotAI || best == kSlotAQ || best == kSlotR;
  const std::uint32_t reference = !wordSpace ? delta + 1 : registerArea ? delta / 2 + 1
                                                                         : 8 * delta + 1;
  return {static_cast<MoxMemoryRangeEnum>(1u << best), reference};
}

TEST(AddressTables, DecodersAgreeWithTheLayoutOverEveryAddress) {
  for (bool gen3 : {false, true}) {
    const Tables t(gen3);
    for (bool wordSpace : {false, true}) {
      const std::span<const std::uint32_t> bases =
          wordSpace ? std::span<const std::uint32_t>(t.word) : std::span<const std::uint32_t>(t.bit);
      const std::uint32_t top = *std::max_element(bases.begin(), bases.end()) + 0x20000;
      int mismatches = 0;
      for (std::uint64_t a = 0; a <= 0xFFFFFFFFu && mismatches < 5;
           a += a < top ? 1 : 0x10001) {
        const auto address = static_cast<std::uint32_t>(a);
        const DecodedAddress got = wordSpace ? DecodeWordAddress(t.word, address)
                                             : DecodeBitAddress(t.bit, address);
        const DecodedAddress want = ReferenceDecode(bases, wordSpace, address);
        if (got.area != want.area || got.reference != want.reference) {
          ++mismatches;
          ADD_FAILURE() << (gen3 ? "gen3 " : "gen2 ") << (wordSpace ? "word " : "bit ")
                        << std::hex << address << ": area " << got.area << " ref "
                        << got.reference << ", expected " << want.area << " ref "
                        << want.reference;
        }
      }
    }
  }
}

}  // namespace
