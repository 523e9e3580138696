// ebin_addresstables.h - the pure address arithmetic over the compile
// helper's memory-area base tables (which the helper fills at Initialize for
// the generation of the moment).
// Layer: library (logic_compiler), internal; no platform headers.
//
// The coprocessor addresses operands by number. Each generation has a bit
// address space (single bits of the bit areas) and a word address space
// (bytes: eight bits of a bit area per byte, two bytes per register, and the
// constants above everything). In both the areas lie in the order %I, %Q,
// %M, %T, %G, %SA, %SB, %SC, %S; the decoders rely on that order. Tracking of
// the highest references and error reporting stay with the helper.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "sorn/sorn_types.h"

namespace logic_compiler::address {

// Table slots: the bit number of the area's memory-range value.
// ORDER AREA SLOT
enum AreaSlot : int {
  kSlotI = 0,
  kSlotQ = 1,
  kSlotAI = 2,
  kSlotAQ = 3,
  kSlotM = 4,
  kSlotR = 5,
  kSlotG = 6,
  kSlotT = 7,
  kSlotS = 8,
  kSlotSA = 9,
  kSlotSB = 10,
  kSlotSC = 11,
  kSlotConstant = 14,
};

// The bit-base table covers the areas up to %SC; the word-base table also the
// constants (slot 14).
inline constexpr std::size_t kBitBaseSlots = 14;
inline constexpr std::size_t kWordBaseSlots = 15;

static_assert(MOX_I == 1u << kSlotI && MOX_R == 1u << kSlotR && MOX_SC == 1u << kSlotSC &&
              MOX_CONST == 1u << kSlotConstant);

// Highest reference number an operand may carry (its offset's low 16 bits
// are read as a signed number).
inline constexpr std::uint32_t kMaxReference = 32767;

// The part an address adds to its area base stays inside one 64 KiB window.
inline constexpr std::uint32_t kMaxAreaSpan = 0x10000;

// Slot of an area value, or -1 when it is not exactly one of the areas above.
// (Inline: asked for every operand compiled.)
inline int SlotOfArea(std::uint32_t area) {
  // One bit set, found without a population count (which a build for the
  // baseline processor makes a call).
  if (area == 0 || (area & (area - 1)) != 0) return -1;
  const int slot = std::countr_zero(area);
  if (slot <= kSlotSC || slot == kSlotConstant) return slot;
  return -1;
}

// True for %I %Q %M %G %T %S %SA %SB %SC: the areas with a bit base.
inline bool HasBitBase(std::uint32_t area) {
  constexpr std::uint32_t kBitAreas = MOX_I | MOX_Q | MOX_M | MOX_G | MOX_T | MOX_S | MOX_SA |
                                      MOX_SB | MOX_SC;
  return area != 0 && (area & (area - 1)) == 0 && (area & kBitAreas) != 0;
}

// The first address past the area of `slot` in a base table of one space
// (kBitBaseSlots entries: the bit areas; kWordBaseSlots: every area and the
// constants): the lowest base above the area's own, or 0xFFFFFFFF when none
// lies above (the highest area of the bit space).
std::uint32_t AreaEnd(std::span<const std::uint32_t> bases, int slot);

// Result of decoding an address: the area (0 when the address lies in no
// area) and the reference number before any range check.
struct DecodedAddress {
  MoxMemoryRangeEnum area = MOX_NONE;
  std::uint32_t reference = 0xFFFF;
};

// Bit address -> area and 1-based bit reference.
DecodedAddress DecodeBitAddress(std::span<const std::uint32_t, kBitBaseSlots> bitBases,
                                std::uint32_t address);

// Word address -> area and 1-based reference (first bit of the byte for a bit
// area, register number for %AI %AQ %R); for a constant the reference is the
// 16-bit value (area MOX_CONST).
DecodedAddress DecodeWordAddress(std::span<const std::uint32_t, kWordBaseSlots> wordBases,
                                 std::uint32_t address);

}  // namespace logic_compiler::address
