// code_reader.h - the tests' one reader of an older-family block file's code,
// written from the layout tables of the two generations (not from the
// library's decoder, nor from what the compiler logs): each record cut by
// its first byte; a function's operands by the proxy rule its code has in
// the instruction set, each slot in the form the encoders write for it (W a
// word operand, B a function's bit operand, A a bit range whose form its
// area decides, C a two-byte constant of generation 3, x a generation-2
// filler byte, t a timer's type); an address named by the base tables of
// both generations' address spaces. Beside it, where each builder puts the
// operands of its list instruction: the code slot of every input and output
// (a DINT or REAL of generation 3 as its two words), the accumulator and the
// builder's own constants, and the bits it loads before the function.
// Test support, base layer: includes only the instruction set.
#pragma once

#include <cstdint>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "sorn/instructionset.h"

namespace code_reader {

using Bytes = std::vector<std::uint8_t>;

struct AreaBase {
  MoxMemoryRangeEnum area;
  std::uint32_t bit3, bit2, word3, word2;  // 0: none
};
// The base tables of both generations' two address spaces.
inline constexpr AreaBase kBases[] = {
    {MOX_I, 0x80000, 0x000, 0x80000, 0x8010}, {MOX_Q, 0x90000, 0x200, 0x90000, 0x8050},
    {MOX_AI, 0, 0, 0x10000, 0x5410},          {MOX_AQ, 0, 0, 0x20000, 0x5010},
    {MOX_M, 0xA0000, 0x400, 0xA0000, 0x8090}, {MOX_R, 0, 0, 0x00000, 0x0010},
    {MOX_G, 0xC0000, 0x900, 0xC0000, 0x8130}, {MOX_T, 0xB0000, 0x800, 0xB0000, 0x8110},
    {MOX_S, 0xD0180, 0xF80, 0xD0030, 0x8200}, {MOX_SA, 0xD0000, 0xE00, 0xD0000, 0x81D0},
    {MOX_SB, 0xD0080, 0xE80, 0xD0010, 0x81E0}, {MOX_SC, 0xD0100, 0xF00, 0xD0020, 0x81F0},
};
inline constexpr std::uint32_t kConstBase3 = 0x100000, kConstBase2 = 0x10000;

inline bool IsRegisterArea(MoxMemoryRangeEnum a) {
  return a == MOX_R || a == MOX_AI || a == MOX_AQ;
}

// One operand the code addresses: its area, first unit (reference) and, for
// a constant, its value.
struct Addressed {
  MoxMemoryRangeEnum area = MOX_NONE;
  std::uint32_t ref = 0;
  bool bit = false;  // addressed as a bit
  std::int32_t constant = 0;
  bool operator==(const Addressed&) const = default;
};

// The area of an address: the highest base at or below it.
inline Addressed DecodeAddress(std::uint32_t a, bool generation3, bool bit) {
  Addressed d;
  d.bit = bit;
  const std::uint32_t constants = generation3 ? kConstBase3 : kConstBase2;
  if (!bit && a >= constants) {
    d.area = MOX_CONST;
    d.constant = static_cast<std::int32_t>(a - constants);
    return d;
  }
  std::uint32_t best = 0;
  for (const AreaBase& b : kBases) {
    const std::uint32_t base = bit ? (generation3 ? b.bit3 : b.bit2)
                                   : (generation3 ? b.word3 : b.word2);
    const bool has = bit ? !IsRegisterArea(b.area) : true;
    if (!has || base > a || (d.area != MOX_NONE && base < best)) continue;
    best = base;
    d.area = b.area;
  }
  if (d.area == MOX_NONE) return d;
  const std::uint32_t off = a - best;
  d.ref = bit ? off + 1 : IsRegisterArea(d.area) ? off / 2 + 1 : 8 * off + 1;
  return d;
}

// ---- the code's layout ------------------------------------------------------

// The operand slots of a function's code by its proxy rule, in code order:
// W word operand (3 bytes), B a function's bit operand (3 bytes; a constant
// when the builder keeps a constant there), A a bit range (as B in a bit
// area, as W in a word area; generation 2 marks it 0x02), C generation 3's
// two-byte constant, x generation 2's one-byte constant, t the timer type of
// rule 165 (two bytes, no operand).
inline const char* RuleLayout(int rule, bool generation3) {
  struct Row {
    int rule;
    const char* layout;
  };
  static const Row kGen3[] = {
      {145, ""}, {79, "W"}, {154, "W"}, {135, "W"}, {91, "WW"}, {117, "WW"}, {126, "WW"},
      {160, "WW"}, {81, "WWW"}, {83, "WWW"}, {92, "WWW"}, {100, "WWW"}, {107, "WWW"},
      {120, "WWW"}, {127, "WWW"}, {128, "WWW"}, {130, "WWW"}, {138, "WWW"}, {121, "AWA"},
      {101, "WWWW"}, {102, "WWWW"}, {104, "WWWW"}, {105, "WWWW"}, {125, "WWWW"},
      {149, "WWWW"}, {158, "WWWW"}, {156, "AAWA"}, {95, "WWWWW"}, {96, "WWWWW"},
      {108, "WWWWW"}, {109, "WWWWW"}, {110, "WWWWW"}, {73, "WWWWWW"}, {75, "WWWWWW"},
      {74, "AWWWWA"}, {93, "WWWWWW"}, {99, "WWWWWW"}, {152, "WWWWWW"}, {106, "WWWWWWW"},
      {84, "WWWWWWBBBW"}, {180, "WBWWWBBBWB"}, {174, "WWBWWBBBBWB"},
      {175, "WWWWWWWWBBBWB"}, {182, "WWWWWWWWWBBBW"}, {172, "WWWWWWBWBBBBWB"},
      {173, "WWWWWWWWBBBBWB"}, {115, "WCW"}, {140, "WWCW"}, {170, "WWCW"}, {171, "WWCW"},
      {77, "WCCCCCCC"}, {78, "WCCCCCCCCCCCCCC"}, {168, "WCCCCCCCCCCCCCC"},
      {169, "WCCCCCCCCCCCCCC"}, {119, "WCW"}, {82, "WWW"}, {165, "tWWW"}, {0, "WWWWWW"},
      {2, "WWWWWW"},
  };
  static const Row kGen2[] = {
      {145, ""}, {5, "Wx"}, {56, "Wx"}, {13, "WW"}, {27, "WW"}, {35, "WW"}, {42, "WW"},
      {43, "WW"}, {66, "WW"}, {8, "WW"}, {7, "WWWx"}, {9, "WWWx"}, {14, "WWWx"},
      {21, "WWWx"}, {22, "WWWx"}, {29, "WWWx"}, {30, "WWWx"}, {36, "WWWx"}, {71, "WWWx"},
      {37, "AWAx"}, {23, "WWWW"}, {24, "WWWW"}, {41, "WWWW"}, {59, "WWWW"}, {64, "WWWW"},
      {62, "AAWA"}, {15, "WWWWWx"}, {17, "WWWWWx"}, {18, "WWWWWx"}, {0, "WWWWWW"},
      {2, "WWWWWW"}, {1, "AWWWWA"}, {152, "WWWWWW"}, {28, "WWWWWWWx"}, {3, "WWWWWWWW"}, {154, "W"},
  };
  for (const Row& r : generation3 ? std::span<const Row>(kGen3) : std::span<const Row>(kGen2))
    if (r.rule == rule) return r.layout;
  return nullptr;
}

// The lowest id of the set whose code is `code`, or -1 (every id of one
// code shares its layout).
inline MoxInstrId IdOfCode(HInstructionSet* set, std::uint32_t code) {
  MoxInstrId lowest = -1;
  for (const HInstructionDefinition* def : set->All())
    if (def->GetBinaryCode() == code && (lowest < 0 || def->GetInstID() < lowest))
      lowest = def->GetInstID();
  return lowest;
}

// One record of the code as its first byte and its rule cut it.
struct CodeRecord {
  std::size_t at = 0, length = 0;
  std::uint32_t code = 0;  // a function's code, a bit instruction's code byte, else the first byte
  bool function = false, hint = false, bitInstruction = false;
  MoxInstrId id = -1;  // the lowest id of its code (functions and bit instructions)
  int rule = -1;       // a function's proxy rule
  // One operand per slot, in code order: a function's as its rule's layout
  // gives them; a bit instruction's bit; a hint's operand; the number of a
  // label, jump, comment or MCR record.
  std::vector<Addressed> operands;
};

// A number a record holds (a label, comment or MCR number) as a constant.
inline Addressed Number(std::uint32_t value) {
  return Addressed{MOX_CONST, 0, false, static_cast<std::int16_t>(value)};
}

// One function operand of the form `form` at `at`.
inline Addressed ReadSlot(const Bytes& b, std::size_t at, char form, bool g3) {
  const std::uint32_t first = b[at], low = static_cast<std::uint32_t>(b[at + 1] | b[at + 2] << 8);
  if (form == 'C') return Number(static_cast<std::uint32_t>(b[at] | b[at + 1] << 8));
  if (form == 'x') return Addressed{MOX_CONST, 0, false, b[at]};
  if (g3) {
    const bool bit = form == 'B' ? first < 0x10 : form == 'A' ? first >= 0x08 && first < 0x10 : false;
    return bit ? DecodeAddress((first & 0x0Fu) << 16 | low, true, true)
               : DecodeAddress(first << 16 | low, true, false);
  }
  if (first == 0x01) return DecodeAddress(kConstBase2 + low, false, false);
  Addressed word = DecodeAddress(low, false, false);
  if (form == 'W' || IsRegisterArea(word.area) || (first & 0x0Fu) != 0x02) return word;
  // the byte that holds the bit, the bit's place in it in the upper nibble
  word.ref += first >> 4;
  word.bit = true;
  return word;
}

// Reads the code from `start` to the end; false, with why, when a record
// does not fit the tables or runs past the end.
inline bool ReadCode(const Bytes& b, std::size_t start, HInstructionSet* set,
                     std::vector<CodeRecord>& records, std::string& why) {
  const bool g3 = set->GetGeneration() == 3;
  auto le16 = [&](std::size_t at) { return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8); };
  auto isBit = [](std::uint8_t first) {
    return (first >= 0x10 && first <= 0x6F) || (first >= 0x90 && first <= 0xEF);
  };
  for (std::size_t p = start; p < b.size();) {
    CodeRecord r;
    r.at = p;
    const std::uint8_t first = b[p];
    r.code = first;
    std::size_t n = 0;
    auto fail = [&](const std::string& what) {
      why = what + " at " + std::to_string(p);
      return false;
    };
    if (first <= 0x02 || first == 0x05 || first == 0x06) {
      n = 1;  // a NOT behind a POP is a record of its own
    } else if (first == 0x03 || first == 0x04) {
      n = g3 ? 3 : 4;
      if (p + n <= b.size()) r.operands.push_back(Number(le16(p + n - 2)));
    } else if (isBit(first)) {
      n = g3 ? 3 : 2;
      r.bitInstruction = true;
      r.code = first & 0xF0u;
      r.id = IdOfCode(set, r.code);
      if (p + n <= b.size())
        r.operands.push_back(g3 ? DecodeAddress((first & 0x0Fu) << 16 | le16(p + 1), true, true)
                                : DecodeAddress((first & 0x0Fu) << 8 | b[p + 1], false, true));
    } else if (first >= 0x80 && first <= 0x8F) {
      r.function = true;
      n = g3 ? 4 : 3;
    } else if (g3 && first == 0x08) {
      n = 5;
      r.hint = p + 1 < b.size() && b[p + 1] != 0x01 && b[p + 1] != 0x05;
      if (p + n <= b.size())
        r.operands.push_back(r.hint ? ReadSlot(b, p + 2, 'W', true) : Number(le16(p + 2)));
    } else if (g3 && first == 0x09) {
      n = 5;
      if (p + n <= b.size()) r.operands.push_back(Number(le16(p + 3)));
    } else if (!g3 && (first == 0x70 || first == 0x71)) {
      n = 3;
    } else if (!g3 && first == 0x72) {
      n = 6;
      if (p + 3 < b.size() && b[p + 3] != 0xF6) return fail("a jump without its 0xF6");
      if (p + n <= b.size()) r.operands.push_back(Number(le16(p + 4)));
    } else if (!g3 && (first == 0xF1 || first == 0xF5)) {
      n = 3;
      if (p + n <= b.size()) r.operands.push_back(Number(le16(p + 1)));
    } else if (!g3 && first == 0xF7) {
      n = 6;
      r.hint = true;
      if (p + 3 < b.size() && b[p + 3] != 0xF7) return fail("a hint without its second 0xF7");
      // F7, the code, address byte 2, F7 again, address bytes 1 and 0.
      if (p + n <= b.size())
        r.operands.push_back(DecodeAddress(
            static_cast<std::uint32_t>(b[p + 2]) << 16 | b[p + 4] << 8 | b[p + 5], false, false));
    } else {
      return fail("no record begins with " + std::to_string(first));
    }
    if (p + n > b.size()) return fail("a record cut off by the end");
    if (r.function) {
      r.code = 0;
      for (std::size_t k = 0; k < n; ++k) r.code = r.code << 8 | b[p + k];
      r.id = IdOfCode(set, r.code);
      HInstructionDefinition* def = nullptr;
      if (r.id >= 0) set->QueryByID(r.id, def);
      r.rule = def ? static_cast<int>(def->GetProxyRule()) : -1;
      const char* layout = r.rule < 0 ? nullptr : RuleLayout(r.rule, g3);
      if (!layout) return fail("a function code of no known rule (" + std::to_string(r.code) + ")");
      for (const char* c = layout; *c; ++c) {
        const std::size_t width = *c == 'x' ? 1 : *c == 'C' || *c == 't' ? 2 : 3;
        if (p + n + width > b.size()) return fail("a function cut off by the end");
        if (*c != 't') r.operands.push_back(ReadSlot(b, p + n, *c, g3));
        n += width;
      }
    }
    r.length = n;
    records.push_back(std::move(r));
    p += n;
  }
  return true;
}

// ---- where a builder puts its instruction's operands ------------------------

// What each slot of the emitted code holds, in code order: "iN"/"oN" input
// or output N, "iNL"/"iNH" the low or high word of generation 3's split
// input N, "acc"/"prev" the current or previous integer accumulator, "c" a
// constant of the builder's own, "z" generation 2's zero byte, "tt" the
// timer type, "p" a timer's preset (input 2 when input 1 takes power flow,
// else input 1). `loads` names the inputs loaded as bits before the
// function; `emit` the id the code carries: 0 the instruction's own, -1 its
// IL form, else that id.
struct PlacementRow {
  bool complex;  // keyed by complex type, else by proxy rule
  int key;
  int generation;  // 0 both
  const char* slots;
  const char* loads;
  int emit;
};

// ORDER PLACEMENT: by rule, then by complex type; the first row that fits.
inline constexpr PlacementRow kPlacements[] = {
    {false, 0, 0, "i0 i1 i2 i3 i4 o0", "", 0},
    {false, 1, 2, "i0 i1 i2 i3 i4 o0", "", 0},
    {false, 2, 0, "i0 i1 i2 i3 i4 o0", "", 0},
    {false, 3, 2, "i0 i1 i2 i3 i4 i5 i6 o0", "", 0},
    {false, 5, 2, "i0 z", "", 0},
    {false, 7, 2, "i0 i1 i2 z", "", 0},
    {false, 8, 2, "i2 i0", "", 0},
    {false, 9, 2, "i0 i1 i2 z", "", 0},
    {false, 13, 0, "i0 i1", "", 0},
    {false, 14, 2, "i0 i1 i2 z", "", 0},
    {false, 15, 2, "i0 i1 i2 i3 o1 z", "", 0},
    {false, 17, 2, "i0 i1 i2 i3 o1 z", "", 0},
    {false, 18, 2, "i0 i1 i2 i3 o1 z", "", 0},
    {false, 21, 2, "i0 i1 i2 z", "", 0},
    {false, 22, 2, "i0 i1 i2 z", "", 0},
    {false, 23, 0, "i3 i4 i5 i0", "", 0},
    {false, 24, 0, "i0 i1 i2 o0", "", 0},
    {false, 27, 2, "i0 i1", "", 0},
    {false, 28, 2, "i0 i1 i2 i3 i4 o1 o2 z", "", 0},
    {false, 29, 2, "i0 i1 o0 z", "", 0},
    {false, 30, 2, "i0 i1 o0 z", "", 0},
    {false, 35, 2, "i0 i1", "", 0},
    {false, 36, 2, "i0 i1 o0 z", "", 0},
    {false, 37, 2, "i0 i1 o0 z", "", 0},
    {false, 41, 0, "i0 i1 i2 o1", "", 0},
    {false, 42, 0, "i0 o0", "", 0},
    {false, 43, 2, "i0 o0", "", 0},
    {false, 56, 2, "i0 c", "", 0},
    {false, 59, 0, "i1 i2 i0 o0", "", 0},
    {false, 62, 2, "i1 i2 i3 o0", "", 0},
    {false, 64, 0, "i1 i2 i3 o0", "", 0},
    {false, 66, 0, "i0 i1", "", 0},
    {false, 71, 2, "tt p i0 z", "", 0},
    {false, 73, 3, "i0 i1 i2 i3 i4 o0", "", 0},
    {false, 74, 3, "i0 i1 i2 i3 i4 o0", "", 0},
    {false, 75, 3, "i0 i1 i2 i3 i4 o0", "", 0},
    {false, 77, 3, "o0 i0 i1 i2 i3 i4 i5 i6", "", 0},
    {false, 78, 3, "o0 i0L i0H i1L i1H i2L i2H i3L i3H i4L i4H i5L i5H i6L i6H", "", 0},
    {false, 81, 3, "i0 i1 i2", "", 0},
    {false, 82, 3, "i0 p i0", "", 0},
    {false, 83, 3, "i0 i1 i2", "", 0},
    {false, 84, 3, "i3 i0 i4 i5 i6 o0 o1 o2 o3 o4", "", 0},
    {false, 91, 3, "i0 i1", "", 0},
    {false, 92, 3, "i0 i1 i2", "", 0},
    {false, 93, 3, "i0 i1 i2L i2H i3 o1", "", 0},
    {false, 95, 3, "i0 i1 i2 i3 o1", "", 0},
    {false, 96, 3, "i0 i1 i2 i3 o1", "", 0},
    {false, 99, 3, "i0L i2L i0H i2H i1L i1H", "", 0},
    {false, 100, 3, "i0 i1 i2", "", 0},
    {false, 101, 3, "i3 i4 i5 i0", "", 0},
    {false, 102, 3, "i0 i1 i2 o0", "", 0},
    {false, 104, 3, "i0L i0H i1L i1H", "", 0},
    {false, 105, 3, "i0L i1L i0H i1H", "", 0},
    {false, 106, 3, "i0 i1 i2 i3 i4 o2 o1", "", 0},
    {false, 107, 3, "i0 i1 o0", "", 0},
    {false, 108, 3, "i0L i0H i1L i1H o0", "", 0},
    {false, 109, 3, "i0L i0H i1L i1H o0", "", 0},
    {false, 110, 3, "i0L i1L i0H i1H o0", "", 0},
    {false, 117, 3, "i0 o0", "", 0},
    {false, 119, 3, "c i1 i0", "", 0},
    {false, 120, 3, "i0 i1 o0", "", 0},
    {false, 121, 3, "i0 i1 o0", "", 0},
    {false, 125, 3, "i0 i1 i2 o1", "", 0},
    {false, 126, 3, "i0 o0", "", 0},
    {false, 127, 3, "i0L i0H o0", "", 0},
    {false, 128, 3, "i0L i0H o0", "", 0},
    {false, 135, 3, "i0", "", 0},
    {false, 138, 3, "i0L i0H o0", "", 0},
    {false, 145, 0, "", "", 0},
    {false, 149, 3, "i1 i2 i0 o0", "", 0},
    {false, 152, 0, "i0 i1 i2 i3 i4 o0", "", 0},
    {false, 154, 0, "i0", "", 0},
    {false, 156, 3, "i1 i2 i3 o0", "", 0},
    {false, 158, 3, "i1 i2 i3 o0", "", 0},
    {false, 160, 3, "i0 i1", "", 0},
    {false, 165, 3, "i0 p i0", "", 0},
    {false, 168, 3, "o0 i0L i0H i1L i1H i2L i2H i3L i3H i4L i4H i5L i5H i6L i6H", "", 0},
    {false, 169, 3, "o0 i0L i0H i1L i1H i2L i2H i3L i3H i4L i4H i5L i5H i6L i6H", "", 0},
    {false, 172, 3, "i1 i3 i4L i4H i5L i5H i6 i0 o0 o1 o2 o3 o4 o5", "", 0},
    {false, 173, 3, "i1 i3L i3H i4L i4H i5L i5H i0 o0 o1 o2 o3 o4 o5", "", 0},
    {false, 174, 3, "i1 i3 i4 i5 i0 o0 o1 o2 o3 o4 o5", "", 0},
    {false, 175, 3, "i1 i4L i4H i5L i5H i6L i6H i0 o0 o1 o2 o3 o4", "", 0},
    {false, 180, 3, "i1 i3 i4L i4H i0 o0 o1 o2 o3 o4", "", 0},
    {false, 182, 3, "i2 i3 i4 i5 i6 i7 i8 i9 i0 o0 o1 o2 o3", "", 0},
    // Moves of complex type 46, by rule.
    {true, 46 * 1000 + 36, 2, "i0 i1 o0 z", "", 0},
    {true, 46 * 1000 + 37, 2, "i0 i1 o0 z", "", 0},
    {true, 46 * 1000 + 115, 3, "i0 i1 o0", "", 0},
    {true, 46 * 1000 + 121, 3, "i0 i1 o0", "", 0},
    {true, 46 * 1000 + 140, 3, "i0L i0H i1 o0", "", 0},
    {true, 46 * 1000 + 170, 3, "i0L i0H i1 o0", "", 0},
    {true, 46 * 1000 + 171, 3, "i0L i0H i1 o0", "", 0},
    // IL timers and counters (complex 11 or 68), by rule.
    {true, 11 * 1000 + 88, 0, "i0 i2 i0", "i1", -1},
    {true, 11 * 1000 + 89, 0, "i0 i2 i0", "i1", -1},
    {true, 11 * 1000 + 12, 2, "tt i2 i0 z", "i1", -1},
    {true, 11 * 1000 + 11, 2, "i2 i0", "i1", -1},
    // The IL calls (CALC, CALCN) emit the call of the block they name.
    {true, 70, 3, "i0", "", 29},
    {true, 70, 2, "i0 z", "", 29},
    // XOR and XORN expand into loads of their bit.
    {true, 3, 3, "", "i0", -1},
    {true, 4, 2, "", "i0", -1},
    // IL forms by complex type.
    {true, 6, 3, "i0L i0H acc", "", -1},
    {true, 28, 3, "i0L i0H acc", "", -1},
    {true, 41, 3, "i0L i0H acc", "", -1},
    {true, 7, 2, "i0 acc", "", -1},
    {true, 31, 2, "i0 acc", "", -1},
    {true, 8, 3, "i0L i0H acc", "", -1},
    {true, 32, 3, "i0L i0H acc", "", -1},
    {true, 9, 0, "i0 acc", "", -1},
    {true, 10, 0, "i0 acc", "", -1},
    {true, 29, 0, "i0 acc", "", -1},
    {true, 30, 0, "i0 acc", "", -1},
    {true, 84, 0, "i0 acc", "", -1},
    {true, 12, 3, "acc c o0", "", 233},
    {true, 12, 2, "acc c o0 z", "", 233},
    {true, 13, 0, "acc c o0", "", 233},
    {true, 14, 3, "acc c o0", "", 235},
    {true, 14, 2, "acc c o0 z", "", 235},
    {true, 15, 3, "acc c o0", "", 233},
    {true, 15, 2, "acc c o0 z", "", 233},
    {true, 16, 0, "i1 i2 i3 o0", "i0", -1},
    {true, 17, 2, "i1 i2 i3 o0", "i0", -1},
    {true, 18, 3, "i1 i2 i3 o0", "i0", -1},
    {true, 19, 0, "i0", "i1 i2", -1},
    {true, 20, 3, "i0 i1 i2L i2H i3 o0", "", -1},
    {true, 21, 3, "i0 i1 i2 i3 o0", "", -1},
    {true, 21, 2, "i0 i1 i2 i3 o0 z", "", -1},
    {true, 23, 3, "i0 i1 i2 i3 o0", "", -1},
    {true, 23, 2, "i0 i1 i2 i3 o0 z", "", -1},
    {true, 22, 2, "i0 i1 i2 i3 o0 z", "", -1},
    {true, 24, 3, "i0 i1 i2 i3 o0", "", -1},
    {true, 24, 2, "i0 i1 i2 i3 o0 z", "", -1},
    {true, 25, 3, "i0 i1 i2 i3 o0", "", -1},
    {true, 25, 2, "i0 i1 i2 i3 o0 z", "", -1},
    {true, 26, 0, "i0 i1 i2 i3 i4 acc", "", -1},
    {true, 34, 0, "acc i0", "", -1},
    {true, 35, 3, "i0L i2L i0H i2H i1L i1H", "", -1},
    {true, 36, 2, "i0 i1 i2 z", "", -1},
    {true, 37, 3, "i0 i1 i2", "", -1},
    {true, 37, 2, "i0 i1 i2 z", "", -1},
    {true, 38, 3, "i0 i1 i2", "", -1},
    {true, 38, 2, "i0 i1 i2 z", "", -1},
    {true, 39, 0, "i1 i2 i0 acc", "i3 i4 i5", -1},
    {true, 43, 0, "prev acc", "", -1},
    {true, 44, 2, "prev acc prev z", "", -1},
    {true, 45, 0, "prev acc prev", "", -1},
    {true, 47, 3, "i0L i0H i1L i1H acc", "", -1},
    {true, 48, 2, "i0 i1 acc z", "", -1},
    {true, 82, 2, "i0 i1 acc z", "", -1},
    {true, 49, 0, "i0 i1 acc", "", -1},
    {true, 83, 0, "i0 i1 acc", "", -1},
    {true, 50, 2, "acc i0 acc z", "", -1},
    {true, 51, 0, "acc i0 acc", "", -1},
    {true, 52, 3, "i0L i1L i0H i1H acc", "", -1},
    {true, 53, 3, "i0L i0H i1L i1H acc", "", -1},
    {true, 54, 2, "i0 i1 acc z", "", -1},
    {true, 55, 2, "i0 i1 i2 i3 i4 o0 o1 z", "", -1},
    {true, 56, 3, "i0 i1 i2 i3 i4 o1 o0", "", -1},
    {true, 57, 3, "i0 c acc", "", 235},
    {true, 57, 2, "i0 c acc z", "", 235},
    {true, 61, 3, "i3 i0 i4 i5 i6 acc o0 o1 o2 o3", "i1 i2", -1},
    {true, 62, 3, "i0L i0H i1L i1H", "", -1},
    {true, 63, 0, "i0 i1", "", -1},
    {true, 66, 0, "i0 i1", "", -1},
    {true, 64, 3, "i0L i1L i0H i1H", "", -1},
    {true, 67, 2, "i0 i1", "", -1},
    {true, 71, 2, "i0 i1 i2 z", "", -1},
    {true, 72, 3, "i0 i1 i2", "", -1},
    {true, 73, 2, "i0 i1 i2 z", "", -1},
    {true, 74, 3, "i0 i1 i2", "", -1},
    {true, 75, 3, "i0 i1 i2 o0", "i3", -1},
    {true, 76, 2, "i0 i1 i2 z", "", -1},
    {true, 85, 2, "i0 i1 i2 z", "", -1},
    {true, 77, 3, "i0 i1 i2", "", -1},
    {true, 86, 3, "i0 i1 i2", "", -1},
    {true, 78, 0, "i3 i4 i5 i0", "i1 i2", -1},
    {true, 79, 3, "i0 i1 i2 o0", "", -1},
    {true, 80, 2, "i0 i1 acc z", "", -1},
    {true, 81, 3, "i0 i1 acc", "", -1},
    {true, 89, 3, "i1 i3 i4L i4H i5L i5H i6 i0 o0 o1 o2 o3 o4 o5", "i2", -1},
    {true, 90, 3, "i1 i3L i3H i4L i4H i5L i5H i0 o0 o1 o2 o3 o4 o5", "i2", -1},
    {true, 91, 3, "i1 i3 i4 i5 i0 o0 o1 o2 o3 o4 o5", "i2", -1},
    {true, 92, 3, "i1 i4L i4H i5L i5H i6L i6H i0 o0 o1 o2 o3 o4", "i2 i3", -1},
    {true, 93, 3, "i1 i3 i4L i4H i0 o0 o1 o2 o3 o4", "i2", -1},
    {true, 94, 3, "i2 i3 i4 i5 i6 i7 i8 i9 i0 o0 o1 o2 o3", "i1", -1},
};

// Where the builder of `def` puts its operands, for a function; false when
// the instruction compiles to no function (a contact, coil, jump, label,
// comment, MCR record, a boolean block, a load or store of a fixed bit) or
// no row fits. A one-word move of complex type 46 (its length 1) is the
// two-operand move the builder emits instead.
struct Placement {
  std::vector<std::string> slots, loads;
  MoxInstrId emitted = -1;
};

inline std::vector<std::string> Tokens(const char* text) {
  std::istringstream in(text);
  std::vector<std::string> tokens;
  for (std::string t; in >> t;) tokens.push_back(t);
  return tokens;
}

inline bool PlacementOf(const HInstructionDefinition& def, int generation, bool oneWordMove,
                        Placement& placement) {
  const int rule = static_cast<int>(def.GetProxyRule());
  const int complex = static_cast<int>(def.GetComplexType());
  const bool byComplex = complex != 0;
  int key = byComplex ? complex : rule;
  if (complex == 46 || complex == 11 || complex == 68) key = (complex == 68 ? 11 : complex) * 1000 + rule;
  for (const PlacementRow& row : kPlacements) {
    if (row.complex != byComplex || row.key != key) continue;
    if (row.generation != 0 && row.generation != generation) continue;
    placement.slots = Tokens(row.slots);
    placement.loads = Tokens(row.loads);
    placement.emitted = row.emit == 0 ? def.GetInstID() : row.emit < 0 ? def.GetILInstrId() : row.emit;
    for (std::string& s : placement.slots)
      if (s == "p") s = def.DoesThisInputOperandRequireFlow(1) ? "i2" : "i1";
    if (complex == 46 && rule == 115 && oneWordMove) {
      placement.emitted = def.GetInstID() == 233 ? 230 : def.GetInstID() == 235 ? 52 : -1;
      placement.slots = {"i0", "o0"};
    }
    return true;
  }
  return false;
}

}  // namespace code_reader
