// code_reader.h - the tests' own reader of an older-family block file's
// code, written from the layout tables of the two generations (not from the
// library's decoder): each record cut by its first byte, a function's
// operands by the proxy rule its code has in the instruction set (W a word
// operand of three bytes, C a word constant of two, S a generation-2
// selector of three, generation 2 padding an odd count with a filler byte).
// An address is named by the base tables of both generations' address
// spaces. What it gives is used to check that every record written under a
// code has the layout that code's rule reads, and that every operand a
// text names is found in the record of its instruction.
#pragma once

#include <cstdint>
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
    const bool has = bit ? (b.area != MOX_AI && b.area != MOX_AQ && b.area != MOX_R) : true;
    if (!has || base > a || (d.area != MOX_NONE && base < best)) continue;
    best = base;
    d.area = b.area;
  }
  if (d.area == MOX_NONE) return d;
  const std::uint32_t off = a - best;
  d.ref = bit ? off + 1 : IsRegisterArea(d.area) ? off / 2 + 1 : 8 * off + 1;
  return d;
}

// One record of the code as its first byte and its rule cut it.
struct CodeRecord {
  std::size_t at = 0, length = 0;
  std::uint32_t code = 0;     // a function's code, else the first byte
  bool function = false, hint = false;
  int rule = -1;              // a function's proxy rule
  // Each operand as the bytes allow it to be read: a word operand as a word
  // address and as a bit address (the kind is the instruction's, not the
  // byte's); a constant as a constant.
  std::vector<std::vector<Addressed>> operands;
};

// Operand shapes of the rules: 'W' word operand, 'C' word constant, 'S'
// selector, 'x' a byte skipped, 'k' an LE16 skipped, 't' the timer type.
inline const char* RuleLayout(int rule, bool generation3) {
  struct Row {
    int rule;
    const char* layout;
  };
  static const Row kGen3[] = {
      {145, ""}, {79, "W"}, {154, "W"}, {91, "WW"}, {117, "WW"}, {126, "WW"}, {160, "WW"},
      {81, "WWW"}, {83, "WWW"}, {92, "WWW"}, {100, "WWW"}, {107, "WWW"}, {120, "WWW"},
      {121, "WWW"}, {127, "WWW"}, {128, "WWW"}, {130, "WWW"}, {138, "WWW"}, {101, "WWWW"},
      {102, "WWWW"}, {104, "WWWW"}, {105, "WWWW"}, {125, "WWWW"}, {149, "WWWW"},
      {156, "WWWW"}, {158, "WWWW"}, {95, "WWWWW"}, {96, "WWWWW"}, {108, "WWWWW"},
      {109, "WWWWW"}, {110, "WWWWW"}, {73, "WWWWWW"}, {74, "WWWWWW"}, {75, "WWWWWW"},
      {93, "WWWWWW"}, {99, "WWWWWW"}, {152, "WWWWWW"}, {106, "WWWWWWW"},
      {84, "WWWWWWWWWW"}, {180, "WWWWWWWWWW"}, {174, "WWWWWWWWWWW"},
      {175, "WWWWWWWWWWWWW"}, {182, "WWWWWWWWWWWWW"}, {172, "WWWWWWWWWWWWWW"},
      {173, "WWWWWWWWWWWWWW"}, {115, "WCW"}, {140, "WWCW"}, {170, "WWCW"}, {171, "WWCW"},
      {77, "WCCCCCCC"}, {78, "WCCCCCCCCCCCCCC"}, {168, "WCCCCCCCCCCCCCC"},
      {169, "WCCCCCCCCCCCCCC"}, {119, "xkCW"}, {82, "WWW"}, {165, "tWWW"},
  };
  // Generation 2: the uniform rules' filler byte is added by the reader.
  static const Row kGen2[] = {
      {145, ""}, {5, "W"}, {56, "W"}, {13, "WW"}, {27, "WW"}, {35, "WW"}, {42, "WW"},
      {43, "WW"}, {66, "WW"}, {7, "WWW"}, {9, "WWW"}, {14, "WWW"}, {21, "WWW"}, {22, "WWW"},
      {29, "WWW"}, {30, "WWW"}, {36, "WWW"}, {23, "WWWW"}, {24, "WWWW"}, {41, "WWWW"},
      {59, "WWWW"}, {64, "WWWW"}, {15, "WWWWW"}, {17, "WWWWW"}, {18, "WWWWW"},
      {0, "WWWWWW"}, {2, "WWWWWW"}, {28, "WWWWWWW"}, {3, "WWWWWWWW"}, {8, "WW"},
      {37, "SWSx"}, {62, "SSWS"}, {1, "SWWWWS"}, {71, "WWWx"},
  };
  if (generation3) {
    for (const Row& r : kGen3)
      if (r.rule == rule) return r.layout;
  } else {
    for (const Row& r : kGen2)
      if (r.rule == rule) {
        // The uniform rules of an odd count carry a filler byte.
        static thread_local std::string padded;
        padded = r.layout;
        const bool uniform = padded.find_first_not_of('W') == std::string::npos;
        if (uniform && padded.size() % 2 == 1) padded += 'x';
        return padded.c_str();
      }
  }
  return nullptr;
}

// The rule of a function's code in the set: that of the lowest id with the
// code (every id of one code shares its layout); -1 when no id has it.
inline int RuleOfCode(HInstructionSet* set, std::uint32_t code) {
  int rule = -1;
  MoxInstrId lowest = -1;
  for (const HInstructionDefinition* def : set->All())
    if (def->GetBinaryCode() == code && (lowest < 0 || def->GetInstID() < lowest)) {
      lowest = def->GetInstID();
      rule = def->GetProxyRule();
    }
  return rule;
}

// A number a record holds (a label, comment or MCR number) as a constant.
inline Addressed Number(std::uint32_t value) {
  return Addressed{MOX_CONST, 0, false, static_cast<std::int16_t>(value)};
}

// Reads the code from `start` to the end; false, with why, when a record
// does not fit the tables or runs past the end.
inline bool ReadCode(const Bytes& b, std::size_t start, HInstructionSet* set,
                     std::vector<CodeRecord>& records, std::string& why) {
  const bool g3 = set->GetGeneration() == 3;
  auto le16 = [&](std::size_t at) { return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8); };
  auto word = [&](std::size_t at) {
    const std::uint32_t high = b[at], low = le16(at + 1);
    std::vector<Addressed> as{DecodeAddress(high << 16 | low, g3, false)};
    if (g3) {
      as.push_back(DecodeAddress((high & 0x0Fu) << 16 | low, true, true));
    } else {
      Addressed byte = DecodeAddress(low, false, false);
      byte.ref += high >> 4;
      byte.bit = true;
      as.push_back(byte);
      if (high == 0x01) as.push_back(DecodeAddress(kConstBase2 + low, false, false));
    }
    return as;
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
    if (g3) {
      if (first <= 0x02 || first == 0x05 || first == 0x06) {
        n = 1;
        // The byte 0x05 between id 22 and a store-like bit instruction is
        // passed over (the file has the 24-byte preamble).
        if (first == 0x06 && start == 144 && p + 2 < b.size() && b[p + 1] == 0x05) {
          const int nibble = b[p + 2] >> 4;
          if (nibble == 4 || nibble == 5 || nibble == 6 || nibble == 0xC || nibble == 0xD ||
              nibble == 0xE)
            n = 2;
        }
      } else if (first == 0x03 || first == 0x04) {
        n = 3;
        if (p + n <= b.size()) r.operands.push_back({Number(le16(p + 1))});
      } else if (first == 0x08) {
        n = 5;
        r.hint = p + 1 < b.size() && b[p + 1] != 0x01 && b[p + 1] != 0x05;
        if (p + n <= b.size())
          r.operands.push_back(r.hint ? word(p + 2) : std::vector<Addressed>{Number(le16(p + 2))});
      } else if (first == 0x09) {
        n = 5;
        if (p + n <= b.size()) r.operands.push_back({Number(le16(p + 3))});
      } else if ((first >= 0x10 && first <= 0x6F) || (first >= 0x90 && first <= 0xEF)) {
        n = 3;
        if (p + n <= b.size())
          r.operands.push_back({DecodeAddress((first & 0x0Fu) << 16 | le16(p + 1), true, true)});
      } else if (first >= 0x80 && first <= 0x8F) {
        r.function = true;
        n = 4;
      } else {
        return fail("no record begins with " + std::to_string(first));
      }
    } else {
      if (first <= 0x02 || first == 0x05 || first == 0x06) {
        n = 1;
      } else if (first == 0x03 || first == 0x04) {
        n = 4;
        if (p + n <= b.size()) r.operands.push_back({Number(le16(p + 2))});
      } else if ((first >= 0x10 && first <= 0x6F) || (first >= 0x90 && first <= 0xEF)) {
        n = 2;
        if (p + n <= b.size())
          r.operands.push_back({DecodeAddress((first & 0x0Fu) << 8 | b[p + 1], false, true)});
      } else if (first == 0x70 || first == 0x71) {
        n = 3;
      } else if (first == 0x72) {
        n = 6;
        if (p + 3 < b.size() && b[p + 3] != 0xF6) return fail("a jump without its 0xF6");
        if (p + n <= b.size()) r.operands.push_back({Number(le16(p + 4))});
      } else if (first == 0xF1 || first == 0xF5) {
        n = 3;
        if (p + n <= b.size()) r.operands.push_back({Number(le16(p + 1))});
      } else if (first == 0xF7) {
        n = 6;
        r.hint = true;
        if (p + 3 < b.size() && b[p + 3] != 0xF7) return fail("a hint without its second 0xF7");
        // F7, the code, address byte 2, F7 again, address bytes 1 and 0.
        if (p + n <= b.size())
          r.operands.push_back({DecodeAddress(
              static_cast<std::uint32_t>(b[p + 2]) << 16 | b[p + 4] << 8 | b[p + 5], false,
              false)});
      } else if (first >= 0x80 && first <= 0x8F) {
        r.function = true;
        n = 3;
      } else {
        return fail("no record begins with " + std::to_string(first));
      }
    }
    if (p + n > b.size()) return fail("a record cut off by the end");
    if (r.function) {
      r.code = 0;
      for (std::size_t k = 0; k < n; ++k) r.code = r.code << 8 | b[p + k];
      r.rule = RuleOfCode(set, r.code);
      const char* layout = r.rule < 0 ? nullptr : RuleLayout(r.rule, g3);
      if (!layout) return fail("a function code of no known rule (" + std::to_string(r.code) + ")");
      for (const char* c = layout; *c; ++c) {
        const std::size_t width = *c == 'W' || *c == 'S' ? 3 : *c == 'x' ? 1 : 2;
        if (p + n + width > b.size()) return fail("a function cut off by the end");
        if (*c == 'W' || *c == 'S')
          r.operands.push_back(word(p + n));
        else if (*c == 'C')
          r.operands.push_back(
              {Addressed{MOX_CONST, 0, false, static_cast<std::int16_t>(le16(p + n))}});
        n += width;
      }
    }
    r.length = n;
    records.push_back(std::move(r));
    p += n;
  }
  return true;
}

}  // namespace code_reader
