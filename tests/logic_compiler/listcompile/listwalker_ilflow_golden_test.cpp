// listwalker_ilflow_golden_test.cpp - whole block files of IL blocks with
// the flow and boolean block forms, read through the block text form and
// compiled by the list walker, byte for byte against the layouts, with the
// checksum pair computed here.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>

#include "text/blocktext.h"
#include "listcompile/blockfile_expect.h"
#include "listcompile/listwalker_fixture.h"

namespace {

using namespace lw_test;
using namespace blockfile_expect;

// The function-group bits every block of the set carries.
constexpr std::uint32_t kKvtc3Base = 0x80200000, kKvtc2Base = 0x80000000;

TEST(ListWalkerIlFlowGolden, Kvtc3XorWithABitConditionalReturnAndReturn) {
  Harness h("MOX-1L", COMPILE_TYPE_NORMAL, 1, false);
  Result r = CompileText("MOX-1L",
                         "block ILFLOW main il\n"
                         "accumulators %M1001 4 %R9001 4\n"
                         "  LD %I1\n  XOR %I2\n  RETC\n  ST %Q1\n  ILRET\n",
                         h);
  ASSERT_EQ(r.ok, 1);
  const Bytes code = Cat({kAccumulatorRegionHints, {
      0x18, 0x00, 0x00,              // LD %I1
      0x08, 0x08, 0x10, 0x3E, 0x00,  // hint 8: XOR (62) with a bit
      0x4A, 0xE9, 0x03,              // ST %M1002 (slot 0)
      0xA8, 0x01, 0x00,              // ANDN %I2
      0x4A, 0xEA, 0x03,              // ST %M1003 (slot 1)
      0x06,                          // POP
      0x9A, 0xE9, 0x03,              // LDN %M1002
      0x28, 0x01, 0x00,              // AND %I2
      0x3A, 0xEA, 0x03,              // OR %M1003
      0x08, 0x1D, 0x10, 0xB1, 0x00,  // hint 29: conditional return (177)
      0x4A, 0xE8, 0x03,              // ST %M1001 (ENO storage)
      0x1A, 0xE8, 0x03,              // LD %M1001
      0x09, 0x20, 0x00, 0x01, 0x00,  // JMP to label 1, fixed up
      0x08, 0x14, 0x10, 0x00, 0x00,  // hint 20: the result reloaded for ST
      0x1A, 0xE8, 0x03,              // LD %M1001
      0x49, 0x00, 0x00,              // ST %Q1
      0x08, 0x16, 0x10, 0xB0, 0x00,  // hint 22: return (176)
      0x1D, 0x86, 0x01,              // LD %S7
      0x09, 0x08, 0x00, 0x01, 0x00,  // JMP to label 1, fixed up
      0x08, 0x1E, 0x10, 0x01, 0x00,  // hint 30: the end label 1 follows
      0x08, 0x05, 0x01, 0x00, 0x00,  // LBL 1
      0x80, 0x00, 0x00, 0x10}});       // END
  EXPECT_EQ(r.pdt, ExpectedMainBlockFile(kIl, 1, code, kKvtc3Base,
                                           {{MOX_I, 2}, {MOX_Q, 1}, {MOX_M, 1003}, {MOX_S, 7}}))
      << Hex(r.pdt, 144);
}

TEST(ListWalkerIlFlowGolden, Kvtc2XorNestingNotAndConditionalCall) {
  Harness h("KVTC2-R1L", COMPILE_TYPE_NORMAL, 1, false);
  Result r = CompileText("KVTC2-R1L",
                         "block ILBLK main il\n"
                         "accumulators %M1001 4 %R9001 4\n"
                         "  LD %I1\n  LD %I2\n  XORBLK\n  ILNOT\n  CALCN 4\n  ST %Q1\n",
                         h);
  ASSERT_EQ(r.ok, 1);
  const Bytes code = {
      0xF7, 0x0A, 0x00, 0xF7, 0x81, 0x0D,  // hint 10: boolean region %M1001
      0xF7, 0x0C, 0x01, 0xF7, 0x00, 0x04,  // hint 12: its nesting 4
      0xF7, 0x0B, 0x00, 0xF7, 0x46, 0x60,  // hint 11: integer region %R9001
      0xF7, 0x0C, 0x01, 0xF7, 0x00, 0x04,  // hint 12: its nesting 4
      0x10, 0x00,                          // LD %I1
      0x10, 0x01,                          // LD %I2
      0xF7, 0x1A, 0x01, 0xF7, 0x00, 0x40,  // hint 26: end of the XOR nesting (64)
      0x47, 0xE9,                          // ST %M1002 (current)
      0x06,                                // POP
      0x47, 0xEA,                          // ST %M1003 (next)
      0xA7, 0xE9,                          // ANDN %M1002
      0x97, 0xEA,                          // LDN %M1003
      0x27, 0xE9,                          // AND %M1002
      0x02,                                // ORBLK
      0xF7, 0x09, 0x01, 0xF7, 0x00, 0xAD,  // hint 9: NOT (173)
      0x47, 0xEA,                          // ST %M1003 (slot 1: level 0 after the nesting)
      0x06,                                // POP
      0x97, 0xEA,                          // LDN %M1003
      0xF7, 0x17, 0x01, 0xF7, 0x00, 0xB4,  // hint 23: call when false (180)
      0x47, 0xE8,                          // ST %M1001 (ENO storage)
      0x97, 0xE8,                          // LDN %M1001
      0x80, 0x00, 0x1D, 0x01, 0x04, 0x00, 0x00,  // CALL 4 and the one-byte 0
      0xF7, 0x14, 0x01, 0xF7, 0x00, 0x00,        // hint 20: the result reloaded for ST
      0x17, 0xE8,                                // LD %M1001
      0x42, 0x00,                                // ST %Q1
      0x80, 0x00, 0x10};                         // END
  EXPECT_EQ(r.pdt,
            ExpectedMainBlockFile(kIl, 0, code, kKvtc2Base, {{MOX_I, 2}, {MOX_Q, 1}, {MOX_M, 1003}}))
      << Hex(r.pdt, 144);
}

}  // namespace
