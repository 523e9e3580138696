// listwalker_proxy1_golden_test.cpp - whole block files of the shipped
// example blocks that `logicc compile` compiles (examples/logic_compiler),
// read through the block text form and compiled by the list walker: the
// generation-3 block moves, block clear, DINT search and drum, and the
// generation-2 jump, MCR, call and block move, byte for byte against the
// layouts, with the checksum pair computed here.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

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
Bytes ExpectedMainLdBlock(std::uint8_t codeKind, const Bytes& code, std::uint32_t groups,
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
  b[h + 24] = codeKind;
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

// Compiles a shipped example block for cpu as `logicc compile` does.
Result CompileExample(const char* cpu, const char* file) {
  std::ifstream in(std::string(PLC_SOURCE_DIR) + "/examples/logic_compiler/" + file);
  std::stringstream text;
  text << in.rdbuf();
  Harness h(cpu, COMPILE_TYPE_NORMAL, 1, false);
  EBlockDoc* block = nullptr;
  std::string error;
  Result r;
  if (!blocktext::Read(text.str(), file, SornGetCpuDefinition(cpu)->GetInstructionSet(),
                       h.project(), block, error, true)) {
    ADD_FAILURE() << error;
    return r;
  }
  return h.Compile(block);
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(ListWalkerProxyGolden, Kvtc3BlockMoveClearSearchAndDrum) {
  Result r = CompileExample("MOX-1L", "moves_kvtc3.blk");
  ASSERT_EQ(r.ok, 1);
  // Word operands: high byte, then the byte offset 2 x (n - 1) as a little-
  // endian word; integer constants 0x10 and the value; kind-7 constants the
  // value alone in two bytes; function bits: the area code and the bit.
  const Bytes code = Cat({
      {0x18, 0x00, 0x00},                                     // LD %I1
      {0x80, 0x04, 0x00, 0x09, 0x00, 0x12, 0x00,              // BLKMV_INT -> %R10
       0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00,        // 1 2 3 4
       0x05, 0x00, 0x06, 0x00, 0xF9, 0xFF},                   // 5 6 -7
      {0x18, 0x01, 0x00},                                     // LD %I2
      {0x80, 0x04, 0x00, 0x0D, 0x10, 0x00, 0x00,              // BLKCLR: the fill value 0
       0x08, 0x00,                                            // 8 words (kind 7)
       0x00, 0x26, 0x00},                                     // %R20
      {0x18, 0x02, 0x00},                                     // LD %I3
      {0x80, 0x04, 0x00, 0x05, 0x00, 0x3A, 0x00,              // SRCH_DINT %R30
       0x00, 0x4E, 0x00,                                      // %R40
       0x10, 0x70, 0x11, 0x10, 0x01, 0x00,                    // 70000: low 0x1170, high 1
       0x10, 0x05, 0x00,                                      // length 5
       0x00, 0x62, 0x00},                                     // index output %R50
      {0x18, 0x03, 0x00},                                     // LD %I4
      {0x80, 0x04, 0x00, 0x0F, 0x00, 0x8A, 0x00,              // DRUM: input 3 %R70
       0x00, 0x76, 0x00, 0x00, 0x9E, 0x00, 0x00, 0xB2, 0x00,  // %R60 %R80 %R90
       0x10, 0x03, 0x00,                                      // 3 steps
       0x00, 0xC6, 0x00,                                      // %R100
       0x09, 0x01, 0x00, 0x09, 0x02, 0x00, 0x09, 0x03, 0x00,  // %Q2 %Q3 %Q4
       0x0A, 0x02, 0x00},                                     // %M17, one byte of step bits
      {0x80, 0x00, 0x00, 0x10},                               // END
  });
  // Groups: the block end's and group 4's; highest references: %M24 (the
  // byte of bits from %M17), %R100.
  EXPECT_EQ(r.pdt, ExpectedMainLdBlock(1, code, 0x90200000,
                                       {{MOX_I, 4}, {MOX_Q, 4}, {MOX_M, 24}, {MOX_R, 100}}));
}

TEST(ListWalkerProxyGolden, Kvtc2JumpMcrCallAndBlockMove) {
  Result r = CompileExample("KVTC2-R1L", "jumps_kvtc2.blk");
  ASSERT_EQ(r.ok, 1);
  // Generation-2 word operands start at the register area's base (%R1 is
  // byte 16); constants are 0x01 and the value; the jump's displacement is
  // the label's position 168 + 4072 = 0x1090.
  const Bytes code = Cat({
      {0x10, 0x00},                                // LD %I1
      {0x72, 0x90, 0x10},                          // JMP, fixed up
      {0xF6, 0x03, 0x00},                          // its label record: 3
      {0x10, 0x01},                                // LD %I2
      {0x80, 0x01, 0x00, 0x01, 0x02, 0x00, 0x04},  // MCR 2, then the constant 4
      {0x10, 0x02, 0x42, 0x00},                    // LD %I3, ST %Q1
      {0x80, 0x01, 0x01},                          // ENDMCR
      {0xF5, 0x03, 0x00},                          // LBL 3
      {0x10, 0x03},                                // LD %I4
      {0x80, 0x00, 0x1D, 0x01, 0x04, 0x00, 0x00},  // CALL 4 and its zero byte
      {0x10, 0x04},                                // LD %I5
      {0x80, 0x04, 0x09,                           // BLKMV_INT: the seven constants first
       0x01, 0x01, 0x00, 0x01, 0x02, 0x00, 0x01, 0x03, 0x00, 0x01, 0x04, 0x00,
       0x01, 0x05, 0x00, 0x01, 0x06, 0x00, 0x01, 0xF9, 0xFF, 0x00, 0x22, 0x00},  // then %R10
      {0x80, 0x00, 0x10},                                                        // END
  });
  EXPECT_EQ(r.pdt, ExpectedMainLdBlock(0, code, 0x90000000, {{MOX_I, 5}, {MOX_Q, 1}, {MOX_R, 16}}));
}

}  // namespace
