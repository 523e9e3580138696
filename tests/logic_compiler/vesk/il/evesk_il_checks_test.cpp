// Tests of the checks of the IL text form through logicc's vesk-pdt road:
// the mistakes of a user (raw constants that do not fit, calls with the wrong
// arguments, labels, temporaries, malformed items) each refused with its
// number at FILE:LINE:COL and no files; and the operand and call forms that
// must compile to their exact bytes.
#include <gtest/gtest.h>

#include "vesk/evesk_il_fixture.h"

using namespace vesk_test;

namespace {

constexpr const char* kDescription =
    "name T\ntype 9\nsubtype 1\n"
    "input Flag 1 1\ninput P 10 1 0 Point\n"
    "struct Point\nmember Point x INT 0\nmember Point y INT 2\nmember Point on BOOL 4 3\n"
    "var Speed INT %R5\nvar Start BOOL %M10\nvar D DINT %R11\n"
    "var Table INT %R100 [10]\nvar Pos Point %R20\n"
    "block Pump 2 1 INT,BOOL DINT\n";

class ILChecksTest : public ILFixture {
 protected:
  int Run(const std::string& il) { return RunVeskPdtFresh(kDescription, il); }
};

struct Refusal {
  const char* il;
  const char* message;  // the start of the diagnostic: place, number and text
};

TEST_F(ILChecksTest, UserMistakesAreRefusedWithTheirNumberAtTheirPlace) {
  std::string args;
  for (int i = 0; i < 65; ++i) args += " Speed";
  const std::string tooMany = "call 750" + args + "\n";
  const Refusal cases[] = {
      // Raw constants must fit their bytes; a BOOL's is 0 or 1.
      {"op 1 16 const 70000 2\n", "st.il:1:15: error 13014: the constant 70000 does not fit 2 bytes"},
      {"op 1 16 const 300 1\n", "st.il:1:15: error 13014: the constant 300 does not fit 1 byte"},
      {"op 1 16 const -129 1\n", "st.il:1:15: error 13014: the constant -129 does not fit 1 byte"},
      {"op 1 1 const 5 1\n", "st.il:1:14: error 13014: a BOOL constant is 0 or 1, not 5"},
      {"op 1 16 const 5 3\n", "st.il:1:17: error 13014: a constant has 1, 2, 4 or 8 bytes, not 3"},
      // Calls.
      {"call 750\n", "st.il:1:6: error 13081: wrong number of arguments for 750: 0 inputs"},
      {"call 638\n", "st.il:1:6: error 13081: wrong number of arguments for 638"},
      {"call 736\n", "st.il:1:6: error 13081: wrong number of arguments for 736"},
      {"call t Speed Start => D\n", "st.il:1:6: error 13904: the block t calls itself"},
      {"call 750 Speed Speed => INT#6\n",
       "st.il:1:25: error 13013: the constant INT#6 cannot take an output"},
      // Operands.
      {"A:\nop 1 16 label A\n", "st.il:2:9: error 13052: a label is no operand of operator 1"},
      {"op 1 16 var 999\n", "st.il:1:13: error 13040: var 999 names no declared variable"},
      {"op 1 16 temp 1\n", "st.il:1:14: error 13181: temp 1 is not allocated"},
      {"alloc 1 16\nrelease 1 16\nrelease 1 16\n", "st.il:3:9: error 13181: temp 1 is not allocated"},
      // Labels and CASE.
      {"A:\nreturn\nA:\n", "st.il:3:1: error 13056: the label 'A' is placed twice"},
      {"return\njump 55 Nowhere\n", "st.il:2:9: error 13041: the label 'Nowhere' is never placed"},
      {"case 8 D 1:D\nD:\n", "st.il:1:6: error 13182: a CASE selector has the type code 16, 32 or 64"},
      // Malformed items: the number of the text form and the word's column.
      {"op 1\n", "st.il:1:5: error 13180: expected: op ID TYPE"},
      {"op x 16 Speed\n", "st.il:1:4: error 13180: expected: op ID TYPE"},
      {"op 1 16 Speed extra\n", "st.il:1:15: error 13180: expected an operand"},
      {"call 70000\n", "st.il:1:6: error 13180: expected: call ID|BLOCK, not '70000'"},
      {"call 750 Speed Speed => Speed => Speed\n", "st.il:1:31: error 13180: a call has one '=>'"},
      {"foo\n", "st.il:1:1: error 13180: unknown item 'foo'"},
      {"alloc 1\n", "st.il:1:8: error 13180: expected: alloc N TYPE"},
      {"case 16\n", "st.il:1:8: error 13180: expected: case TYPE DEFAULT"},
      {tooMany.c_str(), "st.il:1:394: error 13180: too many arguments (limit is 64)"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.il);
    EXPECT_EQ(Run(c.il), 2) << err_;
    // The first diagnostic, after the folder of the IL file.
    const std::size_t at = err_.find(std::string("/") + c.message);
    EXPECT_NE(at, std::string::npos) << err_;
    EXPECT_EQ(err_.find('\n'), err_.find('\n', at)) << err_;
    EXPECT_FALSE(Written());
  }
}

TEST_F(ILChecksTest, CompileMistakesNameTheirValueAndLine) {
  EXPECT_NE(Run("return\nop 1 16 Table[-1]\n"), 0);
  EXPECT_NE(err_.find(":2:"), std::string::npos) << err_;
  EXPECT_NE(err_.find("error 13001"), std::string::npos) << err_;
  EXPECT_NE(err_.find("-1"), std::string::npos) << err_;
  EXPECT_EQ(err_.find("65535"), std::string::npos) << err_;
  EXPECT_EQ(err_.find("%s"), std::string::npos) << err_;
  EXPECT_FALSE(Written());
}

struct CompileCase {
  const char* il;
  Bytes code;
  const char* why;
};

TEST_F(ILChecksTest, OperandAndCallFormsCompileToTheirBytes) {
  const CompileCase cases[] = {
      {"op 1 16 const -32768 2\n", {0x41, 0x04, 0x00, 0x80}, "the lowest 2-byte value"},
      {"op 1 32 const 65535 2\n", {0x41, 0x04, 0xFF, 0xFF}, "the highest 2-byte value (a UINT)"},
      {"op 1 1 const 1 1\n", {0x41, 0x02, 0x01}, "a BOOL constant 1"},
      {"op 1 1 Start\n", {0x40, 0x16, 0x01, 0, 0, 0, 0x02}, "a BOOL by name: its mask byte"},
      {"op 1 1 var 1\n", {0x40, 0x16, 0x01, 0, 0, 0, 0x02}, "a BOOL by number: the same bytes"},
      {"alloc 1 1\nop 1 1 temp 1\n", {0x40, 0x07, 0x00, 0, 0, 0, 0x01},
       "a BOOL temporary: its mask byte"},
      {"call 736 Table[1] => D\n",
       Bytes{0x3D, 0x36, 0x07, 0x0E, 0x00, 0x05} + L32(16) + Bytes{0x04, 0x01, 0x00, 0x09, 0x08, 0x14, 0, 0, 0},
       "SIZEOF of an element: 16 bits, not the array's"},
      {"call 736 Pos.x => D\n",
       Bytes{0x3D, 0x36, 0x07, 0x0E, 0x00, 0x05} + L32(16) + Bytes{0x04, 0x01, 0x00, 0x09, 0x08, 0x14, 0, 0, 0},
       "SIZEOF of a member: 16 bits"},
      {"call 736 Flag => D\n",
       Bytes{0x3D, 0x36, 0x07, 0x0E, 0x00, 0x05} + L32(1) + Bytes{0x04, 0x01, 0x00, 0x09, 0x08, 0x14, 0, 0, 0},
       "SIZEOF of a BOOL parameter: 1 bit, as a BOOL variable"},
      {"call 736 P => D\n",
       Bytes{0x3D, 0x36, 0x07, 0x0E, 0x00, 0x05} + L32(40) + Bytes{0x04, 0x01, 0x00, 0x09, 0x08, 0x14, 0, 0, 0},
       "SIZEOF of a structured parameter: its structure's 40 bits"},
      {"call 736 Pos => D\n",
       Bytes{0x3D, 0x36, 0x07, 0x0E, 0x00, 0x05} + L32(40) + Bytes{0x04, 0x01, 0x00, 0x09, 0x08, 0x14, 0, 0, 0},
       "SIZEOF of a variable of that structure: the same"},
  };
  for (const CompileCase& c : cases) {
    SCOPED_TRACE(std::string(c.il) + " (" + c.why + ")");
    ASSERT_EQ(Run(c.il), 0) << err_;
    EXPECT_EQ(CodeOfT(), c.code);
  }
}

TEST_F(ILChecksTest, CopyMemoryOfAPlainVariableIsRefused) {
  // COPY_MEM measures IN by a size reference, which a plain INT has not.
  EXPECT_EQ(Run("call 636 Speed INT#4 => Start Pos\n"), 1);
  EXPECT_NE(err_.find("error 13032: Formal parm type mismatch: Speed."), std::string::npos) << err_;
  EXPECT_FALSE(Written());
  // A structure passes.
  EXPECT_EQ(Run("call 636 Pos INT#4 => Start Pos\n"), 0) << err_;
}

TEST_F(ILChecksTest, SizeOfNothingIsRefused) {
  EXPECT_NE(Run("call 736 _ => D\n"), 0);
  EXPECT_NE(err_.find("error 13050"), std::string::npos) << err_;
  EXPECT_FALSE(Written());
}

TEST_F(ILChecksTest, InOutElementsOfOneArrayTakeTwoTemporaries) {
  // SWAP_INT takes both arguments in and out: Table[1] and Table[2] pass
  // through two temporaries, 8 bytes apart.
  ASSERT_EQ(Run("call 752 Table[1] Table[2] => Table[1] Table[2]\n"), 0) << err_;
  const Bytes code = CodeOfT();
  std::vector<std::uint32_t> offsets;
  for (std::size_t i = 0; i + 5 < code.size(); ++i)
    if (code[i] == 0x14 && code[i + 1] == 0x07)
      offsets.push_back(code[i + 2] | (code[i + 3] << 8) | (code[i + 4] << 16) | (code[i + 5] << 24));
  ASSERT_EQ(offsets.size(), 2u) << ::testing::PrintToString(code);
  EXPECT_NE(offsets[0], offsets[1]);
}

TEST_F(ILChecksTest, AnIndirectReferenceHasOneSizeAsOperandAndArgument) {
  ASSERT_EQ(Run("op 1 16 @Speed\n"), 0) << err_;
  const Bytes op = CodeOfT();
  // A box's row that takes no indirect operand refuses one (13034, as the
  // ladder's cell: SWAP_INT's in/out pair); a block call's parameter and
  // MAX_INT's IN1 take one.
  EXPECT_EQ(Run("call 752 @Speed Speed => Speed Speed\n"), 1);
  EXPECT_NE(err_.find("error 13034: Indirect not allowed: @Speed."), std::string::npos) << err_;
  ASSERT_GT(op.size(), 1u);
  const Bytes reference(op.begin() + 1, op.end());
  ASSERT_EQ(Run("call Pump @Speed Start => D\n"), 0) << err_;
  const Bytes call = CodeOfT();
  // The operand's bytes after its op-code stand in the call after the
  // header (3C, the call word, the block) and the length; in a box's call
  // after 3D, the code, the length and the flow byte.
  ASSERT_GT(call.size(), 7 + reference.size());
  EXPECT_EQ(Bytes(call.begin() + 7, call.begin() + 7 + static_cast<long>(reference.size())), reference)
      << ::testing::PrintToString(op) << " / " << ::testing::PrintToString(call);
  ASSERT_EQ(Run("call 750 @Speed INT#1 => Speed\n"), 0) << err_;
  const Bytes box = CodeOfT();
  ASSERT_GT(box.size(), 6 + reference.size());
  EXPECT_EQ(Bytes(box.begin() + 6, box.begin() + 6 + static_cast<long>(reference.size())), reference)
      << ::testing::PrintToString(op) << " / " << ::testing::PrintToString(box);
}

}  // namespace
