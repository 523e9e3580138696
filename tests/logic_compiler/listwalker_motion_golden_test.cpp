// listwalker_motion_golden_test.cpp - the block file of a ladder find home
// read through the block text form and compiled by the list walker, byte
// for byte against the layouts: the function code, the fourteen operands in
// the coprocessor's order (a byte, a 10-byte word reference, two DINTs as
// word pairs, bits, the control block), with the checksum pair computed
// here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "host/blocktext.h"
#include "listwalker_fixture.h"

namespace {

using namespace lw_test;

void Put16(Bytes& b, std::size_t at, unsigned v) {
  b.at(at) = static_cast<std::uint8_t>(v);
  b.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}

// Preamble, block header with its finalised fields, the code and the
// checksum pair, for a main LD block.
Bytes ExpectedMainLdBlock(const Bytes& code, std::uint32_t groups,
                          const std::map<MoxMemoryRangeEnum, unsigned>& highest) {
  Bytes b(144, 0);
  b[1] = 0x05;
  b[2] = 18;  // main block
  b[3] = 0x01;
  std::memcpy(&b[4], "VOVA", 4);
  const std::size_t h = 24;
  b[h + 0] = 2;
  Put16(b, h + 4, 120);
  Put16(b, h + 6, static_cast<unsigned>(code.size()));
  std::memcpy(&b[h + 8], "MOX", 3);
  b[h + 11] = 1;
  b[h + 12] = 1;  // LD
  Put16(b, h + 16, 120);
  b[h + 18] = 4;
  b[h + 24] = 1;
  Put16(b, h + 26, static_cast<unsigned>(code.size() + 120));
  Put16(b, h + 40, groups >> 16);
  Put16(b, h + 42, groups & 0xFFFF);
  for (const auto& [area, ref] : highest)
    Put16(b, h + 62 + 2 * static_cast<std::size_t>(EBin_Compile_Helper::HighestReferenceSlot(area)),
          ref);
  b.insert(b.end(), code.begin(), code.end());
  std::uint8_t byte = 0;
  std::uint16_t word = 0;
  Checksums(b, 32, byte, word);
  b[25] = byte;
  Put16(b, 26, word);
  return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(ListWalkerMotionGolden, LadderFindHomeBlock) {
  const char* cpu = "MOX-1L";
  const std::string text =
      "block ORIG main ld\nrung\nLD %I1\n"
      "FINDHOME %R100 %R50 - %R1 %R3:4 DINT#70000 %M1 -> %Q1 %Q2 %Q3 %Q4 %R20 %Q5\n";
  Harness h(cpu, COMPILE_TYPE_NORMAL, 1, false);
  EBlockDoc* block = nullptr;
  std::string error;
  ASSERT_TRUE(blocktext::Read(text, "motion", SornGetCpuDefinition(cpu)->GetInstructionSet(),
                              h.project(), block, error, true))
      << error;
  Result r = h.Compile(block);
  ASSERT_EQ(r.ok, 1);
  const Bytes code = Cat({
      {0x18, 0x00, 0x00},                          // LD %I1
      {0x80, 0x04, 0x07, 0x60},                    // FINDHOME
      {0x00, 0x62, 0x00},                          // 0: %R50 (a byte)
      {0x00, 0x00, 0x00},                          // 1: %R1 (ten bytes)
      {0x00, 0x04, 0x00, 0x00, 0x06, 0x00},        // 2-3: %R3 and %R4
      {0x10, 0x70, 0x11, 0x10, 0x01, 0x00},        // 4-5: 70000: low 0x1170, high 1
      {0x0A, 0x00, 0x00},                          // 6: %M1
      {0x00, 0xC6, 0x00},                          // 7: %R100, the control block
      {0x09, 0x00, 0x00}, {0x09, 0x01, 0x00},      // 8-9: %Q1 %Q2
      {0x09, 0x02, 0x00}, {0x09, 0x03, 0x00},      // 10-11: %Q3 %Q4
      {0x00, 0x26, 0x00},                          // 12: %R20
      {0x09, 0x04, 0x00},                          // 13: %Q5
      {0x80, 0x00, 0x00, 0x10},                    // END
  });
  // Groups: the block end's and group 4's; the highest %R is the last word
  // of the 40-byte control block at %R100.
  const Bytes expected =
      ExpectedMainLdBlock(code, 0x90200000, {{MOX_I, 1}, {MOX_Q, 5}, {MOX_M, 1}, {MOX_R, 119}});
  EXPECT_EQ(r.pdt, expected);
  // Where they part, for the reader of a failure.
  for (std::size_t i = 0; i < std::min(r.pdt.size(), expected.size()); ++i)
    if (r.pdt[i] != expected[i]) {
      ADD_FAILURE() << "first difference at byte " << i << ": " << int(r.pdt[i]) << " not "
                    << int(expected[i]);
      break;
    }
}

}  // namespace
