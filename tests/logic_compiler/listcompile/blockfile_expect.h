// blockfile_expect.h - test helpers (test layer) for the golden block-file
// tests of the list walker: the expected block file built field by field
// from the layout, independently of the library's writer, with the checksum
// pair computed here; a block text compiled the way `logicc compile` does it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>

#include "text/blocktext.h"
#include "listcompile/listwalker_fixture.h"

namespace blockfile_expect {

using lw_test::Bytes;

// Block types and languages as the header stores them.
constexpr std::uint8_t kMainBlockType = 18;
constexpr std::uint8_t kLd = 1, kIl = 2;

inline void Put16(Bytes& b, std::size_t at, unsigned v) {
  b.at(at) = static_cast<std::uint8_t>(v);
  b.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}

// The bytes of b from position from, in hex, for failure messages.
inline std::string Hex(const Bytes& b, std::size_t from) {
  std::string s;
  char buf[8];
  for (std::size_t i = from; i < b.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02X ", b[i]);
    s += buf;
  }
  return s;
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The hints an IL block with "accumulators %M1001 4 %R9001 4" begins with:
// the boolean region (byte 125 of %M), the integer region (byte 18000),
// each with its nesting.
inline const Bytes kAccumulatorRegionHints = {
    0x08, 0x0A, 0x0A, 0x7D, 0x00,  // hint 10: boolean region %M1001
    0x08, 0x0C, 0x10, 0x04, 0x00,  // hint 12: its nesting 4
    0x08, 0x0B, 0x00, 0x50, 0x46,  // hint 11: integer region %R9001
    0x08, 0x0C, 0x10, 0x04, 0x00,  // hint 12: its nesting 4
};

// The header fields a block file's test chooses; the rest is fixed.
struct Header {
  std::uint8_t blockType = kMainBlockType;
  std::uint8_t language = kLd;
  std::uint8_t codeKind = 1;
  std::uint32_t groups = 0;
  std::map<MoxMemoryRangeEnum, unsigned> highest;
  // The code size field; by default the code's size in bytes.
  std::optional<unsigned> codeSizeField;
  std::uint8_t byte35 = 0;
};

// A whole block file as the layouts say it must be: preamble, header with
// its finalised fields (sizes, function groups, highest references), the
// code, and the checksum pair computed here.
inline Bytes ExpectedBlockFile(const Header& f, const Bytes& code) {
  Bytes b(144, 0);
  b[1] = 0x05;
  b[2] = f.blockType;
  b[3] = 0x01;
  std::memcpy(&b[4], "VOVA", 4);
  const std::size_t h = 24;
  b[h + 0] = 2;
  Put16(b, h + 4, 120);
  Put16(b, h + 6, f.codeSizeField ? *f.codeSizeField : static_cast<unsigned>(code.size()));
  std::memcpy(&b[h + 8], "MOX", 3);
  b[h + 11] = 1;
  b[h + 12] = f.language;
  Put16(b, h + 16, 120);
  b[h + 18] = 4;
  b[h + 24] = f.codeKind;
  Put16(b, h + 26, static_cast<unsigned>((code.size() + 120) & 0xFFFF));
  b[h + 35] = f.byte35;
  Put16(b, h + 40, f.groups >> 16);
  Put16(b, h + 42, f.groups & 0xFFFF);
  for (const auto& [area, ref] : f.highest)
    Put16(b,
          h + 62 + 2 * static_cast<std::size_t>(EBin_Compile_Helper::HighestReferenceSlot(area)),
          ref);
  b.insert(b.end(), code.begin(), code.end());
  std::uint8_t byte = 0;
  std::uint16_t word = 0;
  lw_test::Checksums(b, 32, byte, word);
  b[25] = byte;
  Put16(b, 26, word);
  return b;
}

// A main block file of the given language and code kind.
inline Bytes ExpectedMainBlockFile(std::uint8_t language, std::uint8_t codeKind, const Bytes& code,
                                   std::uint32_t groups,
                                   const std::map<MoxMemoryRangeEnum, unsigned>& highest) {
  Header f;
  f.language = language;
  f.codeKind = codeKind;
  f.groups = groups;
  f.highest = highest;
  return ExpectedBlockFile(f, code);
}

// A block text compiled the way logicc compile does it: read for compile,
// then the list walker with the real encoder.
inline lw_test::Result CompileText(const char* cpu, const std::string& text, lw_test::Harness& h) {
  EBlockDoc* block = nullptr;
  HInstructionSet* set = SornGetCpuDefinition(cpu)->GetInstructionSet();
  const logic_compiler::ReadResult read = blocktext::Read(text, set, h.project(), block, true);
  EXPECT_TRUE(read.Ok()) << blocktext::Message(read, "golden");
  if (!block) return lw_test::Result{};
  return h.Compile(block);
}

}  // namespace blockfile_expect
