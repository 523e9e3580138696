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

#include "text/blocktext.h"
#include "listcompile/blockfile_expect.h"
#include "listcompile/listwalker_fixture.h"

namespace {

using namespace lw_test;
using namespace blockfile_expect;

TEST(ListWalkerMotionGolden, LadderFindHomeBlock) {
  const char* cpu = "MOX-1L";
  const std::string text =
      "block ORIG main ld\nrung\nLD %I1\n"
      "FINDHOME %R100 %R50 - %R1 %R3:4 DINT#70000 %M1 -> %Q1 %Q2 %Q3 %Q4 %R20 %Q5\n";
  Harness h(cpu, COMPILE_TYPE_NORMAL, 1, false);
  EBlockDoc* block = nullptr;
  const logic_compiler::ReadResult read = blocktext::Read(
      text, SornGetCpuDefinition(cpu)->GetInstructionSet(), h.project(), block, true);
  ASSERT_TRUE(read.Ok()) << blocktext::Message(read, "motion");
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
      ExpectedMainBlockFile(kLd, 1, code, 0x90200000, {{MOX_I, 1}, {MOX_Q, 5}, {MOX_M, 1}, {MOX_R, 119}});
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
