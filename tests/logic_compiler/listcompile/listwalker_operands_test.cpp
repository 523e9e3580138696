// listwalker_operands_test.cpp - the operand helpers of the list walker that
// the builder tables reach only in part: sizes from a length operand and
// the operand counts of functions in both generations.
#include <gtest/gtest.h>

#include "listcompile/listwalker_fixture.h"

namespace {

using namespace lw_test;

// Calls operand helpers of the list walker directly through ListWalkerTestAccess, without
// compiling a block. Operand builds each proxy as a constant or a word of two bytes, and the tests
// check the helper's return value and what it wrote into the proxies.
_OperandProxy Operand(MoxMemoryRangeEnum area, std::int32_t value) {
  _OperandProxy op{};
  op.area = area;
  op.kind = area == MOX_CONST ? PROXY_OP_INT_CONST : PROXY_OP_WORD;
  op.size = 2;
  op.value = value;
  return op;
}

TEST(ListWalkerOperands, SizesFromALengthOperand) {
  // ForBits rounds up to whole words, so 17 bits take 4 bytes, while ArrayForBits rounds up to
  // bytes, so 9 bits take 2.
  struct Case {
    const char* setter;
    MoxMemoryRangeEnum area;  // of the sized operand
    std::int32_t length;
    std::uint32_t size;
  } cases[] = {
      {"Value", MOX_R, 7, 7},        {"Twice", MOX_R, 5, 10},
      {"FourTimes", MOX_R, 3, 12},   {"FourTimes", MOX_R, 16384, 0},  // modulo 65536
      {"ForBits", MOX_M, 16, 2},     {"ForBits", MOX_M, 17, 4},
      {"ForBits", MOX_M, 0, 0},      {"ForWordBit", MOX_R, 17, 4},
      {"ForWordBit", MOX_R, 32, 4},  {"ArrayForBits", MOX_M, 8, 1},
      {"ArrayForBits", MOX_M, 9, 2}, {"ForBytes", MOX_R, 3, 4},  // word area: whole words
      {"ForBytes", MOX_M, 3, 3},     {"ForBytes", MOX_R, 4, 4},
      {"ForBitBytes", MOX_R, 99, 2}, {"Value", MOX_R, 0x12345, 0x2345},  // low 16 bits
  };
  Harness h("MOX-1L");
  for (const auto& c : cases) {
    _OperandProxy one = Operand(c.area, 1), two = Operand(MOX_CONST, c.length);
    _OperandProxy *a = &one, *b = &two;
    auto fn = ListWalkerTestAccess::Sizer(c.setter);
    ASSERT_NE(fn, nullptr) << c.setter;
    EXPECT_EQ((h.walker().*fn)(a, b), 1) << c.setter << " " << c.length;
    EXPECT_EQ(one.size, c.size) << c.setter << " " << c.length;
  }
  // The length must be a constant.
  _OperandProxy one = Operand(MOX_R, 1), two = Operand(MOX_R, 4);
  _OperandProxy *a = &one, *b = &two;
  EXPECT_EQ((h.walker().*ListWalkerTestAccess::Sizer("Twice"))(a, b), 0);
  // A refusal leaves the two bytes Operand set; reading the 4 as a length would have given 8.
  EXPECT_EQ(one.size, 2u);
}

TEST(ListWalkerOperands, FunctionOperandCountsPadAnOddCountOnGeneration2) {
  struct Case {
    const char* cpu;
    unsigned char n;
    int count;
    bool zeroByte;
  } cases[] = {
      {"KVTC2-R1L", 6, 6, false},
      {"KVTC2-R1L", 5, 6, true},
      {"MOX-1L", 5, 5, false},
  };
  for (const auto& c : cases) {
    Harness h(c.cpu);
    _OperandProxy ops[kMaxProxyOperands] = {};
    _InstructionProxy p{};
    // Slots past the count are filled too, so slot 5 holds R105 before the call and the last check
    // shows whether padding replaced it.
    for (int i = 0; i < kMaxProxyOperands; ++i) {
      ops[i] = Operand(MOX_R, 100 + i);
      p.operands[i] = &ops[i];
    }
    EXPECT_EQ(ListWalkerTestAccess::FunctionCount(h.walker(), &p, c.n), 1);
    EXPECT_EQ(p.operandCount, c.count) << c.cpu << " " << int{c.n};
    // With n = 5, KVTC2-R1L gets a one-byte constant 0 in slot 5 and a count of 6; MOX-1L keeps
    // R105 and 5.
    EXPECT_EQ(OperandText(ops[5]), c.zeroByte ? "#0:8/1" : "R105:3/2") << c.cpu;
  }
}

}  // namespace
