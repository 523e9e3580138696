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

#include "text/blocktext.h"
#include "listcompile/blockfile_expect.h"
#include "listcompile/listwalker_fixture.h"

namespace {

using namespace lw_test;
using namespace blockfile_expect;

// Compiles a shipped example block for cpu as `logicc compile` does.
Result CompileExample(const char* cpu, const char* file) {
  std::ifstream in(std::string(PLC_SOURCE_DIR) + "/examples/logic_compiler/" + file);
  std::stringstream text;
  text << in.rdbuf();
  Harness h(cpu, COMPILE_TYPE_NORMAL, 1, false);
  EBlockDoc* block = nullptr;
  std::string error;
  Result r;
  if (const logic_compiler::ReadResult read = blocktext::Read(
          text.str(), SornGetCpuDefinition(cpu)->GetInstructionSet(), h.project(), block, true);
      !read.Ok()) {
    ADD_FAILURE() << blocktext::Message(read, file);
    return r;
  }
  return h.Compile(block);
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
  EXPECT_EQ(r.pdt, ExpectedMainBlockFile(kLd, 1, code, 0x90200000,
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
  EXPECT_EQ(r.pdt, ExpectedMainBlockFile(kLd, 0, code, 0x90000000, {{MOX_I, 5}, {MOX_Q, 1}, {MOX_R, 16}}));
}

}  // namespace
