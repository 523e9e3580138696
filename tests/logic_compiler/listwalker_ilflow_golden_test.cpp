// listwalker_ilflow_golden_test.cpp - whole block files of IL blocks with
// the flow and boolean block forms, read through the block text form and
// compiled by the list walker, byte for byte against the layouts, with the
// checksum pair computed here.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>

#include "host/blocktext.h"
#include "listwalker_fixture.h"

namespace {

using namespace lw_test;

Result CompileText(const char* cpu, const std::string& text, Harness& h) {
  EBlockDoc* block = nullptr;
  std::string error;
  HInstructionSet* set = SornGetCpuDefinition(cpu)->GetInstructionSet();
  EXPECT_TRUE(blocktext::Read(text, "golden", set, h.project(), block, error, true)) << error;
  if (!block) return Result{};
  return h.Compile(block);
}

std::string Hex(const Bytes& b, std::size_t from) {
  std::string s;
  char buf[8];
  for (std::size_t i = from; i < b.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02X ", b[i]);
    s += buf;
  }
  return s;
}

void Put16(Bytes& b, std::size_t at, unsigned v) {
  b.at(at) = static_cast<std::uint8_t>(v);
  b.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}

// A whole main IL block file as its layout says: preamble, the finalised
// header (sizes, function groups, highest references), the code and the
// checksum pair computed here.
Bytes ExpectedMainIlBlockFile(std::uint8_t codeKind, const Bytes& code, std::uint32_t groups,
                              const std::map<MoxMemoryRangeEnum, unsigned>& highest) {
  Bytes b(144, 0);
  b[1] = 0x05;
  b[2] = 18;
  b[3] = 0x01;
  std::memcpy(&b[4], "VOVA", 4);
  const std::size_t h = 24;
  b[h + 0] = 2;
  Put16(b, h + 4, 120);
  Put16(b, h + 6, static_cast<unsigned>(code.size()));
  std::memcpy(&b[h + 8], "MOX", 3);
  b[h + 11] = 1;
  b[h + 12] = 2;  // IL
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
  const Bytes code = {
      0x08, 0x0A, 0x0A, 0x7D, 0x00,  // hint 10: boolean region %M1001
      0x08, 0x0C, 0x10, 0x04, 0x00,  // hint 12: its nesting 4
      0x08, 0x0B, 0x00, 0x50, 0x46,  // hint 11: integer region %R9001
      0x08, 0x0C, 0x10, 0x04, 0x00,  // hint 12: its nesting 4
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
      0x08, 0x16, 0x10, 0x20, 0x03,  // hint 22: return (800)
      0x1D, 0x86, 0x01,              // LD %S7
      0x09, 0x08, 0x00, 0x01, 0x00,  // JMP to label 1, fixed up
      0x08, 0x1E, 0x10, 0x01, 0x00,  // hint 30: the end label 1 follows
      0x08, 0x05, 0x01, 0x00, 0x00,  // LBL 1
      0x80, 0x00, 0x00, 0x10};       // END
  EXPECT_EQ(r.pdt, ExpectedMainIlBlockFile(1, code, kKvtc3Base,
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
      0xF7, 0x09, 0x01, 0xF7, 0x03, 0x21,  // hint 9: NOT (801)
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
            ExpectedMainIlBlockFile(0, code, kKvtc2Base, {{MOX_I, 2}, {MOX_Q, 1}, {MOX_M, 1003}}))
      << Hex(r.pdt, 144);
}

}  // namespace
