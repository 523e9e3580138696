// ebin_addresstables.cpp - memory-area base tables of both coprocessor
// generations and the pure address arithmetic built on them.
// Layer: library (logic_compiler), internal; no platform headers.
#include "ebin_addresstables.h"

#include <bit>

namespace logic_compiler::address {
namespace {

struct BaseRow {
  int slot;
  std::uint32_t bit3, bit2, word3, word2;  // 0 in a bit column: no bit base
};

// Bases per area and generation. In both generations the areas lie in the
// same order in both spaces: %I, %Q, %M, %T, %G, %SA, %SB, %SC, %S; a word
// address counts bytes, so generation 2's word bases follow its bit bases at
// one byte per eight bits.
constexpr BaseRow kBases[] = {
    {kSlotI, 0x80000, 0x000, 0x80000, 0x8010},
    {kSlotQ, 0x90000, 0x200, 0x90000, 0x8050},
    {kSlotAI, 0, 0, 0x10000, 0x5410},
    {kSlotAQ, 0, 0, 0x20000, 0x5010},
    {kSlotM, 0xA0000, 0x400, 0xA0000, 0x8090},
    {kSlotR, 0, 0, 0x00000, 0x0010},
    {kSlotG, 0xC0000, 0x900, 0xC0000, 0x8130},
    {kSlotT, 0xB0000, 0x800, 0xB0000, 0x8110},
    {kSlotS, 0xD0180, 0xF80, 0xD0030, 0x8200},
    {kSlotSA, 0xD0000, 0xE00, 0xD0000, 0x81D0},
    {kSlotSB, 0xD0080, 0xE80, 0xD0010, 0x81E0},
    {kSlotSC, 0xD0100, 0xF00, 0xD0020, 0x81F0},
    {kSlotConstant, 0, 0, 0x100000, 0x10000},
};

constexpr std::uint32_t AreaOfSlot(int slot) { return 1u << slot; }

}  // namespace

int SlotOfArea(std::uint32_t area) {
  if (!std::has_single_bit(area)) return -1;
  const int slot = std::countr_zero(area);
  if (slot <= kSlotSC || slot == kSlotConstant) return slot;
  return -1;
}

bool HasBitBase(std::uint32_t area) {
  switch (area) {
    case kAreaI: case kAreaQ: case kAreaM: case kAreaG: case kAreaT:
    case kAreaS: case kAreaSA: case kAreaSB: case kAreaSC:
      return true;
    default:
      return false;
  }
}

void FillBitBases(bool gen3, std::span<std::uint32_t, kBitBaseSlots> table) {
  for (auto& v : table) v = 0;
  for (const auto& row : kBases)
    if (static_cast<std::size_t>(row.slot) < kBitBaseSlots)
      table[row.slot] = gen3 ? row.bit3 : row.bit2;
}

void FillWordBases(bool gen3, std::span<std::uint32_t, kWordBaseSlots> table) {
  for (auto& v : table) v = 0;
  for (const auto& row : kBases) table[row.slot] = gen3 ? row.word3 : row.word2;
}

DecodedAddress DecodeBitAddress(std::span<const std::uint32_t, kBitBaseSlots> b,
                                std::uint32_t address) {
  int slot = -1;
  if (address >= b[kSlotG]) {
    if (address >= b[kSlotS]) slot = kSlotS;
    else if (address >= b[kSlotSC]) slot = kSlotSC;
    else if (address >= b[kSlotSB]) slot = kSlotSB;
    else if (address < b[kSlotSA]) slot = kSlotG;
    else slot = kSlotSA;
  } else if (address >= b[kSlotT]) slot = kSlotT;
  else if (address >= b[kSlotM]) slot = kSlotM;
  else if (address >= b[kSlotQ]) slot = kSlotQ;
  else if (address >= b[kSlotI]) slot = kSlotI;
  if (slot < 0) return {};
  return {AreaOfSlot(slot), address - b[slot] + 1};
}

DecodedAddress DecodeWordAddress(std::span<const std::uint32_t, kWordBaseSlots> b,
                                 std::uint32_t address) {
  int slot = -1;
  if (address >= b[kSlotT]) {
    if (address >= b[kSlotConstant])
      return {kAreaConstant, (address - b[kSlotConstant]) & 0xFFFF};
    if (address >= b[kSlotS]) slot = kSlotS;
    else if (address >= b[kSlotSC]) slot = kSlotSC;
    else if (address >= b[kSlotSB]) slot = kSlotSB;
    else if (address < b[kSlotSA]) slot = address < b[kSlotG] ? kSlotT : kSlotG;
    else slot = kSlotSA;
  } else if (address >= b[kSlotM]) slot = kSlotM;
  else if (address >= b[kSlotQ]) slot = kSlotQ;
  else if (address >= b[kSlotI]) slot = kSlotI;
  else {
    // Register areas, the higher base first (generation 3: %AQ above %AI;
    // generation 2: %AI above %AQ), then %R.
    const bool aqHigher = b[kSlotAQ] > b[kSlotAI];
    const int first = aqHigher ? kSlotAQ : kSlotAI;
    const int second = aqHigher ? kSlotAI : kSlotAQ;
    if (address >= b[first]) slot = first;
    else if (address >= b[second]) slot = second;
    else if (address >= b[kSlotR]) slot = kSlotR;
  }
  if (slot < 0) return {};
  const std::uint32_t delta = address - b[slot];
  const bool registerArea = slot == kSlotAI || slot == kSlotAQ || slot == kSlotR;
  // delta < 2^20 here (the addresses below the constant base), so neither
  // product overflows.
  return {AreaOfSlot(slot), registerArea ? delta / 2 + 1 : 8 * delta + 1};
}

}  // namespace logic_compiler::address
