// listing_test.cpp - the debug text listing: instruction, operand, position,
// wire and nested-hint lines, with their texts as they stand.
#include <gtest/gtest.h>

#include <string>

#include "codegen/codegen_fixture.h"

namespace {

using namespace codegen_test;

// Checks, character for character, the text that the compile helper's debug methods append to an
// in-memory file. Each Listing owns the helper, the file, a writer over that file and one
// instruction proxy. A test fills an operand or the proxy, calls a debug method with the writer
// and compares Text(), which returns everything written so far. Output accumulates, so cases that
// must not see each other's text each build a fresh Listing. The methods return 1 after writing
// and 0 when they refuse their input.
struct Listing {
  Listing() : helper(SornGetCpuDefinitionForPlcType(1)->GetInstructionSet(), 1), writer(&file) {
    // EXPECT is used because a fatal ASSERT returns from the function, which a constructor does
    // not allow.
    EXPECT_EQ(helper.Initialize(1), 1);
    helper.CreateInstructionProxy(proxy);
  }
  ~Listing() { helper.DestroyInstructionProxy(proxy); }
  std::string Text() const { return std::string(file.Data().begin(), file.Data().end()); }
  EBin_Compile_Helper helper;
  // Must stay declared before writer, which is built with its address: members are constructed in
  // declaration order and destroyed in reverse.
  CMemFile file;
  GFileReaderWriter writer;
  _InstructionProxy* proxy = nullptr;
};

TEST(DebugListing, OperandLines) {
  struct Case { _OperandProxy op; int kinds; std::string line; };
  _OperandProxy indirect = Word(MOX_R, 1, 2);
  indirect.indirect = 1;
  _OperandProxy bit3 = Bit(MOX_M, 17);
  // The index is listed as one less than stored: 3 prints as 02.
  bit3.bitIndex = 3;
  // The operand carries the raw IEEE bits, so the listing has to reinterpret them, not convert the
  // integer.
  _OperandProxy real = Const(0x3FC00000, PROXY_OP_REAL_CONST, 4);  // 1.5f
  _OperandProxy wire{};
  wire.area = MOX_WIRE;
  // With kinds 1 the line gains the operand's kind and size; with 0 it holds the bare address or
  // value. Plain constants are zero-padded to eight characters, sign included, while DINT and WORD
  // constants are right-aligned in ten. The WORD case keeps the low 16 bits: 0x12345 becomes
  // 0x2345, which is 9029. An unknown area still prints its address and returns 1.
  const Case cases[] = {
      {Word(MOX_R, 1, 2), 1, "Word Address Operand  %R 00000001  Operand Size = 2"},
      {Word(MOX_R, 1, 2), 0, " %R 00000001 "},
      {indirect, 0, "@ %R 00000001 "},
      {bit3, 0, " %M 00000017 02 "},
      {Const(40000), 0, " Constant 00040000 "},
      {Const(-5), 0, " Constant -0000005 "},
      {Const(-7, PROXY_OP_DINT_CONST, 4), 0, " Constant         -7 "},
      {Const(0x12345, PROXY_OP_WORD_CONST), 0, " Constant       9029 "},
      {real, 1, "Real Constant Operand  Constant 1.5  Operand Size = 4"},
      {wire, 1, "Operand was a WIRE "},
      {Word(static_cast<MoxMemoryRangeEnum>(3), 1), 0, " Operand ERROR ! 00000001 "},
  };
  for (const auto& c : cases) {
    Listing l;
    _OperandProxy op = c.op;
    EXPECT_EQ(l.helper.DebugWriteOperand(&l.writer, &op, c.kinds), 1);
    EXPECT_EQ(l.Text(), c.line + "\n");
  }
  Listing l;
  _OperandProxy op = Word(MOX_R, 1, 2);
  EXPECT_EQ(std::string(l.helper.GetStringForOperand(&op, 1).GetString()),
            "Word Address Operand  %R 00000001 ");
  EXPECT_EQ(l.helper.DebugWriteOperand(&l.writer, nullptr, 0), 0);
  EXPECT_EQ(l.helper.DebugWriteOperand(nullptr, &op, 0), 0);
}

TEST(DebugListing, Instructions) {
  {
    Listing l;
    ASSERT_EQ(l.helper.SetThisInstructionProxyForThisId(15, l.proxy), 1);
    l.proxy->operandCount = 0;
    EXPECT_EQ(l.helper.DebugTextInstructionOutput(&l.writer, l.proxy, 0, 0), 1);
    EXPECT_EQ(l.Text(), "NOP \n");
  }
  {
    Listing l;
    ASSERT_EQ(l.helper.SetThisInstructionProxyForThisId(200, l.proxy), 1);
    *l.proxy->operands[0] = Word(MOX_R, 1);
    *l.proxy->operands[1] = Const(2);
    // The first operand shares the mnemonic's line; the second gets an indented line of its own.
    l.proxy->operandCount = 2;
    EXPECT_EQ(l.helper.DebugTextInstructionOutput(&l.writer, l.proxy, 0, 0), 1);
    EXPECT_EQ(l.Text(), "ADD  %R 00000001 \n               Constant 00000002 \n");
  }
  {
    Listing l;
    ASSERT_EQ(l.helper.SetThisInstructionProxyForThisId(7, l.proxy), 1);
    *l.proxy->operands[0] = Bit(MOX_I, 1);
    l.proxy->operandCount = 1;
    l.proxy->connectedLeft = 1;
    l.proxy->connectedBottom = 1;
    // The connection notes follow the mnemonic directly, which pushes even the first operand onto
    // its own line.
    EXPECT_EQ(l.helper.DebugTextInstructionOutput(&l.writer, l.proxy, 1, 0), 1);
    EXPECT_EQ(l.Text(),
              "LD \n Connected to left at EN\n Connected at bottom at ENO\n               %I 00000001 \n");
  }
  Listing l;
  EXPECT_EQ(l.helper.DebugTextInstructionOutput(&l.writer, nullptr, 0, 0), 0);
}

TEST(DebugListing, PositionsAndMarkers) {
  Listing l;
  EXPECT_EQ(l.helper.DebugRungRowColumnOutput(&l.writer, 1, 2, 3), 1);
  EXPECT_EQ(l.helper.DebugRowColumnOutput(&l.writer, 4, 5), 1);
  EXPECT_EQ(l.helper.DebugSetWireConnectionRite(&l.writer, 1, 2, 3), 1);
  EXPECT_EQ(l.helper.DebugSetWireConnectionUp(&l.writer, 1, 2, 3), 1);
  EXPECT_EQ(l.helper.DebugSetWireConnectionDown(&l.writer, 1, 2, 3), 1);
  EXPECT_EQ(l.helper.DebugTextOutput(&l.writer, "x"), 1);
  // The WORD type selects the numeric overload, which pads to five digits and, like the text one,
  // adds no newline.
  EXPECT_EQ(l.helper.DebugTextOutput(&l.writer, WORD{42}), 1);
  EXPECT_EQ(l.helper.DebugTextLineOutput(&l.writer, "y"), 1);
  EXPECT_EQ(l.Text(),
            "\n For element in Rung # 00001 at Row # 00002 and Column # 00003\n"
            "\n For element at Row # 00004 and Column # 00005\n"
            "\nSET WIRE CONNECTION RIGHT  for element in Rung # 00001 at Row # 00002 and Column # 00003\n"
            "\nSET WIRE CONNECTION UP  for element in Rung # 00001 at Row # 00002 and Column # 00003\n"
            "\nSET WIRE CONNECTION DOWN  for element in Rung # 00001 at Row # 00002 and Column # 00003\n"
            "x00042y\n");
  EXPECT_EQ(l.helper.DebugTextLineOutput(&l.writer, nullptr), 0);
  EXPECT_EQ(l.helper.DebugTextOutput(nullptr, "x"), 0);
}

TEST(DebugListing, NestedHints) {
  struct Case { int minor; const char* text; };
  // The second operand's constant selects the operator name. Values just outside the range, 16 and
  // -1, are still written as unknown and not refused.
  const Case cases[] = {{0, "AND"}, {5, "XOR NOT"}, {15, "LE"}, {16, "type Unknown"}, {-1, "type Unknown"}};
  for (const auto& c : cases) {
    Listing l;
    ASSERT_EQ(l.helper.SetThisInstructionProxyForThisId(55, l.proxy), 1);
    *l.proxy->operands[0] = Const(0);
    *l.proxy->operands[1] = Const(c.minor);
    l.proxy->operandCount = 2;
    EXPECT_EQ(l.helper.DebugTextNestedHintOutput(&l.writer, l.proxy), 1);
    EXPECT_EQ(l.Text(), std::string("[ We have a nested ") + c.text + " ]\n");
  }
  Listing l;
  ASSERT_EQ(l.helper.SetThisInstructionProxyForThisId(55, l.proxy), 1);
  *l.proxy->operands[1] = Word(MOX_R, 1);
  // With the count at 2, the refusal comes from the operand's kind, not from a missing operand.
  l.proxy->operandCount = 2;
  EXPECT_EQ(l.helper.DebugTextNestedHintOutput(&l.writer, l.proxy), 0);  // not a constant
}

}  // namespace
