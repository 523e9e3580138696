// operand_contract_test.cpp - the operand contract of the older family
// seen from outside the library's own decoder: the operand bytes of a
// sample of each form, read by a decoder of this test's own (the address
// bases and operand layouts of both generations written out here, not the
// library's), and the forms the contract takes that come back in their
// normal spelling (an integer at a REAL input, a motion block's DINT
// inputs, the kept -1 of the stop-motion block).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/operand_sweep.h"

namespace {

constexpr const char* kGen3 = "MOX-1L";
constexpr const char* kGen2 = "KVTC2-R1L";

// The code begins after the 24-byte preamble and the 120-byte header.
constexpr std::size_t kCodeStart = 144;

// ---- this test's decoder ---------------------------------------------------------

struct Base {
  const char* area;
  std::uint32_t base;
  bool bits;  // a bit area: one byte holds eight of its units
};

// Word (byte) address bases, the highest first, and the constant base.
const Base kWord3[] = {{"S", 0xD0030, true},  {"SC", 0xD0020, true}, {"SB", 0xD0010, true},
                       {"SA", 0xD0000, true}, {"G", 0xC0000, true},  {"T", 0xB0000, true},
                       {"M", 0xA0000, true},  {"Q", 0x90000, true},  {"I", 0x80000, true},
                       {"AQ", 0x20000, false}, {"AI", 0x10000, false}, {"R", 0x00000, false}};
const Base kWord2[] = {{"S", 0x8200, true},   {"SC", 0x81F0, true}, {"SB", 0x81E0, true},
                       {"SA", 0x81D0, true},  {"G", 0x8130, true},  {"T", 0x8110, true},
                       {"M", 0x8090, true},   {"Q", 0x8050, true},  {"I", 0x8010, true},
                       {"AI", 0x5410, false}, {"AQ", 0x5010, false}, {"R", 0x0010, false}};
constexpr std::uint32_t kConstant3 = 0x100000, kConstant2 = 0x10000;
// Bit address bases of generation 3, the highest first.
const Base kBit3[] = {{"S", 0xD0180, true},  {"SC", 0xD0100, true}, {"SB", 0xD0080, true},
                      {"SA", 0xD0000, true}, {"G", 0xC0000, true},  {"T", 0xB0000, true},
                      {"M", 0xA0000, true},  {"Q", 0x90000, true},  {"I", 0x80000, true}};

std::string Hex4(std::uint32_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFF);
  return buf;
}

// A word address as "%AREA REF" (bit areas by the first bit of the byte),
// a constant as "#HHHH".
template <std::size_t N>
std::string WordAddress(std::uint32_t a, std::uint32_t constantBase, const Base (&bases)[N]) {
  if (a >= constantBase) return "#" + Hex4(a - constantBase);
  for (const Base& b : bases)
    if (a >= b.base) {
      const std::uint32_t ref = b.bits ? 8 * (a - b.base) + 1 : (a - b.base) / 2 + 1;
      return std::string("%") + b.area + std::to_string(ref);
    }
  return "?";
}

std::string BitAddress3(std::uint32_t a) {
  for (const Base& b : kBit3)
    if (a >= b.base) return std::string("%") + b.area + std::to_string(a - b.base + 1);
  return "?";
}

std::uint32_t Le16(const lw_test::Bytes& bytes, std::size_t at) {
  return bytes[at] | (static_cast<std::uint32_t>(bytes[at + 1]) << 8);
}

// The operands of the first function of code `code` (its bytes most
// significant first, `codeBytes` of them) in a block file, each read as
// `kinds` says: 'W' a word operand, 'B' a bit operand, 'P' the
// generation-2 padding byte.
std::vector<std::string> FunctionOperands(const lw_test::Bytes& bytes, int generation,
                                          std::uint32_t code, const std::string& kinds) {
  const std::size_t codeBytes = generation == 3 ? 4 : 3;
  std::vector<std::uint8_t> pattern;
  for (std::size_t k = codeBytes; k-- > 0;) pattern.push_back((code >> (8 * k)) & 0xFF);
  std::size_t at = kCodeStart;
  for (; at + codeBytes <= bytes.size(); ++at)
    if (std::equal(pattern.begin(), pattern.end(), bytes.begin() + static_cast<long>(at))) break;
  std::vector<std::string> out;
  if (at + codeBytes > bytes.size()) return {"code not found"};
  at += codeBytes;
  for (char kind : kinds) {
    if (kind == 'P') {
      if (at >= bytes.size()) return out;
      out.push_back("pad " + std::to_string(bytes[at]));
      at += 1;
      continue;
    }
    if (at + 3 > bytes.size()) return out;
    const std::uint8_t first = bytes[at];
    const std::uint32_t low = Le16(bytes, at + 1);
    at += 3;
    if (generation == 3 && kind == 'W')
      out.push_back(WordAddress((static_cast<std::uint32_t>(first) << 16) | low, kConstant3, kWord3));
    else if (generation == 3)
      out.push_back(BitAddress3((static_cast<std::uint32_t>(first & 0x0F) << 16) | low));
    else if (kind == 'W')
      out.push_back(WordAddress((static_cast<std::uint32_t>(first) << 16) | low, kConstant2, kWord2));
    else {
      // The bit's place in its byte in the upper nibble, 2 in the lower.
      const std::string byte = WordAddress(low, kConstant2, kWord2);
      if ((first & 0x0F) != 2 || byte[0] != '%') {
        out.push_back("not a bit operand");
        continue;
      }
      std::size_t p = 1;
      while (p < byte.size() && !std::isdigit(static_cast<unsigned char>(byte[p]))) ++p;
      out.push_back(byte.substr(0, p) + std::to_string(std::stoul(byte.substr(p)) + (first >> 4)));
    }
  }
  return out;
}

// ---- the operand bytes of a sample of each form ------------------------------------

TEST(OperandContract, TheOperandBytesHoldWhatTheTextSays) {
  struct Case {
    const char* cpu;
    const char* line;
    std::uint32_t code;
    const char* kinds;
    std::vector<std::string> operands;
  } cases[] = {
      // An INT constant holds its 16 bits; registers and analog words at
      // their first and last reference; a word of a bit area.
      {kGen3, "ADD %R1 -5 -> %R2", 0x80020001, "WWW", {"%R1", "#FFFB", "%R2"}},
      {kGen3, "ADD %R32767 32767 -> %AQ1", 0x80020001, "WWW", {"%R32767", "#7FFF", "%AQ1"}},
      {kGen3, "ADD %M17:2 %AI32767 -> %G9:2", 0x80020001, "WWW", {"%M17", "%AI32767", "%G9"}},
      // Generation 3 passes a DINT or REAL input as two words, the low
      // word first (the DINT add: both low words, then both high words),
      // its output as one: a DINT constant, and an integer at a REAL input
      // as its REAL (1.0 is 0x3F800000, -32768.0 0xC7000000).
      {kGen3, "ADD_DINT %R20:4 DINT#70000 -> %R30:4", 0x80020011, "WWWWW",
       {"%R20", "#1170", "%R21", "#0001", "%R30"}},
      {kGen3, "ADD_DINT %R20:4 DINT#-2 -> %R30:4", 0x80020011, "WWWWW",
       {"%R20", "#FFFE", "%R21", "#FFFF", "%R30"}},
      {kGen3, "ADD_REAL %R20:4 1 -> %R30:4", 0x80020021, "WWWWW",
       {"%R20", "%R21", "#0000", "#3F80", "%R30"}},
      {kGen3, "ADD_REAL %R20:4 -32768 -> %R30:4", 0x80020021, "WWWWW",
       {"%R20", "%R21", "#0000", "#C700", "%R30"}},
      // Generation 2: the constant area byte 0x01, a DINT whole, an odd
      // operand count padded with a zero byte.
      {kGen2, "ADD %R1 -5 -> %R2", 0x800201, "WWWP", {"%R1", "#FFFB", "%R2", "pad 0"}},
      {kGen2, "ADD %R10240 -32768 -> %AQ512", 0x800201, "WWWP",
       {"%R10240", "#8000", "%AQ512", "pad 0"}},
      {kGen2, "ADD %M17:2 %AI5632 -> %R2", 0x800201, "WWWP", {"%M17", "%AI5632", "%R2", "pad 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cpu) + ": " + c.line);
    sweep::Trial t;
    ASSERT_TRUE(sweep::CompileText(c.cpu, sweep::Block("ld", std::string("LD %I1\n") + c.line + "\n"), t))
        << t.message;
    EXPECT_EQ(FunctionOperands(t.bytes, std::string(c.cpu) == kGen3 ? 3 : 2, c.code, c.kinds),
              c.operands);
  }
}

// ---- forms the contract takes, in their normal spelling -----------------------------

TEST(OperandContract, WhatFitsComesBackInItsNormalSpelling) {
  struct Case {
    const char* cpu;
    const char* line;
    const char* back;  // the decompiled line
  } cases[] = {
      // An integer at a REAL input is that REAL (every 16-bit integer is
      // one exactly).
      {kGen3, "ADD_REAL %R20:4 1 -> %R30:4", "ADD_REAL %R20:4 REAL#1 -> %R30:4"},
      {kGen3, "ADD_REAL %R20:4 -32768 -> %R30:4", "ADD_REAL %R20:4 REAL#-32768 -> %R30:4"},
      {kGen3, "EQ_REAL %R20:4 65535", "EQ_REAL %R20:4 REAL#65535"},
      // An integer at a DINT input is that DINT.
      {kGen3, "ADD_DINT %R20:4 -1 -> %R30:4", "ADD_DINT %R20:4 DINT#-1 -> %R30:4"},
      // The motion blocks' DINT inputs hold any DINT; the control block
      // comes back with its instance size.
      {kGen3, "FINDHOME %R100 %R50 - %R1 DINT#70000 DINT#5 %M1 -> %Q1 %Q2 %Q3 %Q4 %R20 %Q5",
       "FINDHOME %R100:40 %R50 - %R1 DINT#70000 DINT#5 %M1 -> %Q1 %Q2 %Q3 %Q4 %R20 %Q5"},
      {kGen3, "FINDHOME %R100 %R50 - %R1 DINT#-70000 DINT#5 %M1 -> %Q1 %Q2 %Q3 %Q4 %R20 %Q5",
       "FINDHOME %R100:40 %R50 - %R1 DINT#-70000 DINT#5 %M1 -> %Q1 %Q2 %Q3 %Q4 %R20 %Q5"},
      // The stop-motion block's kept -1 is the DINT -1; DINT#65535 (the
      // same low word) is another value.
      {"MOX-1M", "STOPMOTION %R100 %R50 - %M2 -1 -> %Q1 %Q2 %Q3 %R20 %Q5",
       "STOPMOTION %R100:40 %R50 - %M2 DINT#-1 -> %Q1 %Q2 %Q3 %R20 %Q5"},
      {"MOX-1M", "STOPMOTION %R100 %R50 - %M2 DINT#65535 -> %Q1 %Q2 %Q3 %R20 %Q5",
       "STOPMOTION %R100:40 %R50 - %M2 DINT#65535 -> %Q1 %Q2 %Q3 %R20 %Q5"},
      // The last label number and the last register a DINT may start at.
      {kGen3, "MOVE_DINT DINT#1 -> %R32766:4", "MOVE_DINT DINT#1 -> %R32766:4"},
      // A 16-bit constant at its limits, by the input's type.
      {kGen2, "ADD %R1 -32768 -> %R2", "ADD %R1 -32768 -> %R2"},
      {kGen3, "MOVE_WORD 65535 1 -> %R2", "MOVE_WORD 65535 1 -> %R2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cpu) + ": " + c.line);
    const sweep::Trial t = sweep::Try(c.cpu, sweep::Block("ld", std::string("LD %I1\n") + c.line + "\n"));
    ASSERT_EQ(t.end, sweep::End::kRoundTrip) << t.message;
    EXPECT_NE(t.decompiled.find(std::string("\n  ") + c.back + "\n"), std::string::npos)
        << t.decompiled;
  }
}

}  // namespace
