// ebin_addresstables.cpp - the pure address arithmetic over the compile
// helper's memory-area base tables.
// Layer: library (logic_compiler), internal; no platform headers.
#include "base/ebin_addresstables.h"

#include <bit>

namespace logic_compiler::address {
namespace {

constexpr MoxMemoryRangeEnum AreaOfSlot(int slot) {
  return static_cast<MoxMemoryRangeEnum>(1u << slot);
}

// Both spaces end in the system areas, %SA to %S, above %G: the area at an
// address from the lowest base of that group up (`below`: the area taken
// below %SA).
int SystemSlot(std::span<const std::uint32_t> b, std::uint32_t address, int below) {
  if (address >= b[kSlotS]) return kSlotS;
  if (address >= b[kSlotSC]) return kSlotSC;
  if (address >= b[kSlotSB]) return kSlotSB;
  return address < b[kSlotSA] ? below : kSlotSA;
}

// %M, %Q and %I, the areas both spaces begin with; -1 below %I.
int LowSlot(std::span<const std::uint32_t> b, std::uint32_t address) {
  if (address >= b[kSlotM]) return kSlotM;
  if (address >= b[kSlotQ]) return kSlotQ;
  if (address >= b[kSlotI]) return kSlotI;
  return -1;
}

}  // namespace

std::uint32_t AreaEnd(std::span<const std::uint32_t> bases, int slot) {
  const bool bitSpace = bases.size() == kBitBaseSlots;
  std::uint32_t end = 0xFFFFFFFFu;
  if (slot < 0 || static_cast<std::size_t>(slot) >= bases.size()) return end;
  for (std::size_t s = 0; s < bases.size(); ++s) {
    const auto area = static_cast<std::uint32_t>(AreaOfSlot(static_cast<int>(s)));
    const bool inSpace = bitSpace ? HasBitBase(area) : SlotOfArea(area) >= 0;
    if (inSpace && bases[s] > bases[slot] && bases[s] < end) end = bases[s];
  }
  return end;
}

DecodedAddress DecodeBitAddress(std::span<const std::uint32_t, kBitBaseSlots> b,
                                std::uint32_t address) {
  int slot = -1;
  if (address >= b[kSlotG])
    slot = SystemSlot(b, address, kSlotG);
  else if (address >= b[kSlotT])
    slot = kSlotT;
  else
    slot = LowSlot(b, address);
  if (slot < 0) return {};
  return {AreaOfSlot(slot), address - b[slot] + 1};
}

DecodedAddress DecodeWordAddress(std::span<const std::uint32_t, kWordBaseSlots> b,
                                 std::uint32_t address) {
  int slot = -1;
  if (address >= b[kSlotT]) {
    if (address >= b[kSlotConstant]) return {MOX_CONST, (address - b[kSlotConstant]) & 0xFFFF};
    slot = SystemSlot(b, address, address < b[kSlotG] ? kSlotT : kSlotG);
  } else {
    slot = LowSlot(b, address);
  }
  if (slot < 0) {
    // Register areas, the higher base first (generation 3: %AQ above %AI;
    // generation 2: %AI above %AQ), then %R.
    const bool aqHigher = b[kSlotAQ] > b[kSlotAI];
    const int first = aqHigher ? kSlotAQ : kSlotAI;
    const int second = aqHigher ? kSlotAI : kSlotAQ;
    if (address >= b[first])
      slot = first;
    else if (address >= b[second])
      slot = second;
    else if (address >= b[kSlotR])
      slot = kSlotR;
  }
  if (slot < 0) return {};
  const std::uint32_t delta = address - b[slot];
  const bool registerArea = slot == kSlotAI || slot == kSlotAQ || slot == kSlotR;
  // delta < 2^20 here (the addresses below the constant base), so neither
  // product overflows.
  return {AreaOfSlot(slot), registerArea ? delta / 2 + 1 : 8 * delta + 1};
}

}  // namespace logic_compiler::address
