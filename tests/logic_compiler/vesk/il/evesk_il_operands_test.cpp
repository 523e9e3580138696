// Tests of the IL operands and calls of the newer family, from a block
// description and IL text through logicc's vesk-pdt road to the exact bytes
// of the block file's code: every operand form, every call form, and the
// refusals of bad input (the numbered error at the IL line, no files).
#include <gtest/gtest.h>

#include "vesk/evesk_il_fixture.h"

using namespace vesk_test;

namespace {

// The declarations every case may name.
constexpr const char* kDescription =
    "name T\ntype 9\nsubtype 1\n"
    "param Level Out 7 16\n"
    "struct Point\nmember Point x INT 0\nmember Point y INT 2\nmember Point on BOOL 4 3\n"
    "fbtype Pulse\n"
    "var Speed INT %R5\nvar Flags WORD %R6\nvar Start BOOL %M10\n"
    "var MW WORD %M1\nvar MX WORD %M4\n"
    "var Table INT %R100 [10]\nvar Bytes BYTE %R300 [4]\nvar Grid DINT %R200 [3,4]\n"
    "var I INT %R7\nvar F REAL %R8\nvar Pos Point %R20\nvar Pts Point %R40 [3]\n"
    "var Count DINT symbolic\nvar Done BOOL symbolic\n"
    "var FST_EXE BOOL %S8\nvar Ptr DINT %W3\nvar Inst Pulse %R50\nvar SPts Point symbolic [3]\n"
    "var Elapsed INT symbolic\n"
    "block Pump 2 1 INT,BOOL DINT\n";

// Fixture for running one IL text against the shared description. The using declarations in its
// public section matter: the free function RunBytes reaches err_ and CodeOfT through a reference
// from outside the class, which protected members would not allow.
class ILOperandsTest : public ILFixture {
 public:
  using ILFixture::err_;
  // Takes the IL first, unlike RunVeskPdt, so that a case can leave the description at its
  // default; only the description tests pass their own. The result is the exit status: 0 for a
  // compiled block, 1 or 2 for a refusal.
  int Run(const std::string& il, const std::string& description = kDescription) {
    return RunVeskPdt(description, il);
  }
  using ILFixture::CodeOfT;
  using ILFixture::Written;
  // Removes what the last run wrote, so that a later look at the output can't pick up an earlier
  // case's file. A missing directory is no error for remove_all, so the first case may call it
  // too.
  void Clear() { std::filesystem::remove_all(dir_ + "/logic"); }
};

// One IL text and the complete code expected for it. The last field is never compared; it goes
// into the trace that a failure prints.
struct BytesCase {
  const char* il;
  Bytes code;
  const char* why;
};

// Has to return void, because ASSERT_EQ leaves the function with a plain return. A refused compile
// therefore ends the whole table, since there is no code to compare, while differing bytes are
// recorded and the next case still runs.
void RunBytes(ILOperandsTest& t, const BytesCase* cases, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const BytesCase& c = cases[i];
    SCOPED_TRACE(std::string(c.il) + " (" + c.why + ")");
    // Must come before Run: CodeOfT reads from the output directory, and the cases share the block
    // name T, so they write to the same place.
    t.Clear();
    ASSERT_EQ(t.Run(c.il), 0) << t.err_;
    EXPECT_EQ(t.CodeOfT(), c.code);
  }
}

// Operands addressed directly follow 0x40 as a segment byte, a 4-byte offset with the low byte
// first and, for a bit, a mask. The other forms follow 0x41 and begin with a form byte of their
// own, such as 0x09 for the parameter or 0x0C for elements and members.
TEST_F(ILOperandsTest, EachOperandFormCompilesToItsBytes) {
  // The byte after 0x0C is the length of what follows it, up to and including the closing 0x0D: 1
  // + 4 + 4 + 13 + 4 + 1 = 27 = 0x1B. The first two numbers are the element size 2 and the highest
  // index 9, not the count 10. The base %R100 is byte (100 - 1) * 2 = 198 = 0xC6 and the index %R7
  // is byte 12 = 0x0C. With a constant index, 3 bytes replace the 6 of the variable, so the length
  // drops to 24 = 0x18.
  const Bytes kTableI = Bytes{0x41, 0x0C, 0x1B, 0x83} + L32(2) + L32(9) +
                        Bytes{0x09, 0x08, 0xC6, 0, 0, 0, 0x04, 0x09, 0x08, 0x0C, 0, 0, 0} + L32(2) +
                        Bytes{0x0D};
  // Offsets count bytes from 0 while addresses count from 1: %R300 is byte 598 = 0x0256. Bits of a
  // word count from 0, so Flags.3 is mask 0x08 in %R6 at byte 10. For Grid, a row is 4 columns of
  // 4 bytes, which gives size 16 with highest row 2, then size 4 with highest column 3. A Point is
  // 5 bytes because its BOOL sits in byte 4, so Pts steps by 5. Nested forms count fully in the
  // outer length, so a change inside one alters both length bytes.
  const BytesCase cases[] = {
      {"op 1 16 Speed\n", {0x40, 0x08, 0x08, 0, 0, 0}, "simple form: %R5 is byte offset 8"},
      {"op 1 1 Start\n", {0x40, 0x16, 0x01, 0, 0, 0, 0x02}, "%M10: byte 1, mask 0x02"},
      {"op 1 1 MW.2\n", {0x40, 0x16, 0x00, 0, 0, 0, 0x04}, "bit index 3 on bit 1: byte 0, 0x04"},
      {"op 1 1 Flags.3\n", {0x40, 0x08, 0x0A, 0, 0, 0, 0x08}, "a bit of a word in %R"},
      {"op 1 1 FST_EXE\n", {0x40, 0x01, 0x00, 0, 0, 0, 0x01}, "FST_EXE is bit 1 of segment 1"},
      {"alloc 1 16\nalloc 2 64\nop 1 64 temp 2\n", {0x40, 0x07, 0x02, 0, 0, 0},
       "a temporary keeps its byte offset, segment 7"},
      {"op 1 64 @Ptr\n", Bytes{0x41, 0x0F, 0xC4} + L32(4) + L32(4),
       "indirect through %W: form 0x0F and the size"},
      // (Level has 16 elements: named whole it is an array, refused below.)
      {"op 1 16 Level[0]\n", {0x41, 0x09, 0x02, 0x00}, "the first element of the block's first parameter"},
      {"op 1 64 Count\n", {0x40, 0x21, 0, 0, 0, 0}, "symbolic word: segment 33, fix-up value"},
      {"op 1 1 Done\n", {0x40, 0x1F, 0, 0, 0, 0, 0x01}, "symbolic BOOL: segment 31"},
      {"op 1 16 Table[I]\n", kTableI, "computed index"},
      {"op 1 16 Table[9]\n",
       Bytes{0x41, 0x0C, 0x18, 0x83} + L32(2) + L32(9) +
           Bytes{0x09, 0x08, 0xC6, 0, 0, 0, 0x04, 0x04, 0x09, 0x00} + L32(2) + Bytes{0x0D},
       "constant index at the highest index"},
      {"op 1 2 Bytes[1]\n",
       Bytes{0x41, 0x0C, 0x18, 0x83} + L32(2) + L32(3) +
           Bytes{0x09, 0x08, 0x56, 0x02, 0, 0, 0x04, 0x04, 0x01, 0x00} + L32(2) + Bytes{0x0D},
       "a BYTE array in word memory counts element size 2"},
      {"op 1 64 Grid[1,I]\n",
       Bytes{0x41, 0x0C, 0x2F, 0x83} + L32(4) + L32(3) + Bytes{0x0C, 0x18, 0x83} + L32(16) +
           L32(2) + Bytes{0x09, 0x08, 0x8E, 0x01, 0, 0, 0x04, 0x04, 0x01, 0x00} + L32(1) +
           Bytes{0x0D, 0x04, 0x09, 0x08, 0x0C, 0, 0, 0} + L32(4) + Bytes{0x0D},
       "two indices: the row is the inner element, closed with 1"},
      {"op 1 16 Pos.y\n",
       Bytes{0x41, 0x0C, 0x11, 0x82, 0x09, 0x08, 0x26, 0, 0, 0} + L32(2) + Bytes{0x01} + L32(2) +
           Bytes{0x0D},
       "member at byte 2"},
      {"op 1 1 Pos.on\n",
       Bytes{0x41, 0x0C, 0x11, 0x82, 0x09, 0x08, 0x26, 0, 0, 0} + L32(4) + Bytes{0x03} + L32(1) +
           Bytes{0x0D},
       "a BOOL member carries its bit"},
      {"op 1 1 Pts[1].on\n",
       Bytes{0x41, 0x0C, 0x25, 0x82, 0x0C, 0x18, 0x83} + L32(5) + L32(2) +
           Bytes{0x09, 0x08, 0x4E, 0, 0, 0, 0x04, 0x04, 0x01, 0x00} + L32(1) + Bytes{0x0D} + L32(4) +
           Bytes{0x03} + L32(1) + Bytes{0x0D},
       "a member of an element: the element is the member's base, closed with 1"},
  };
  RunBytes(*this, cases, std::size(cases));
}

// The two bytes after the call code hold the length of everything behind them, low byte first. For
// 750 that is one flow byte, 6 for Speed, 3 for the constant and 6 for the result: 16 = 0x10. The
// 2F 3E 30 in front of some calls is not counted.
TEST_F(ILOperandsTest, EachCallFormCompilesToItsBytes) {
  // In these rows the call number's decimal digits reappear as hex digits, low byte first: 750 is
  // 50 07. Outputs are written last first, so COPY_MEM's Pos precedes Start. An open pin takes 1
  // byte where a variable takes 6, which is why the two calls of 638 have lengths 0x19 and 0x1E.
  // Sizes are in bytes for COPY_MEM, 10 * 2 = 20 for Table, but in bits for SIZEOF, 3 * 5 * 8 =
  // 120 for Pts.
  const BytesCase cases[] = {
      {"call 750 Speed INT#7 => Speed\n",
       {0x3D, 0x50, 0x07, 0x10, 0x00, 0x06, 0x09, 0x08, 0x08, 0, 0, 0, 0x04, 0x07, 0x00, 0x09,
        0x08, 0x08, 0, 0, 0},
       "EN keeps the flow: 0x3D, the code, the length, one flow byte"},
      {"call 751 Start 1 2 => I\n",
       {0x2F, 0x3E, 0x30, 0x3D, 0x51, 0x07, 0x14, 0x00, 0x06, 0x08, 0x16, 0x01, 0, 0, 0, 0x02,
        0x04, 0x01, 0x00, 0x04, 0x02, 0x00, 0x09, 0x08, 0x0C, 0, 0, 0},
       "EN is a flow input: 2F 3E 30 before the call"},
      {"call 638 Inst Start INT#5 => Done _\n",
       {0x2F, 0x3E, 0x30, 0x3D, 0x38, 0x06, 0x19, 0x00, 0x09, 0x08, 0x62, 0, 0, 0, 0x06, 0x08,
        0x16, 0x01, 0, 0, 0, 0x02, 0x04, 0x05, 0x00, 0x01, 0x08, 0x1F, 0, 0, 0, 0, 0x01},
       "an argument of type code 0 at a pin that may stay open (ET) is the byte 01"},
      {"call Pump Speed Start => Count\n",
       {0x3C, 0x00, 0x00, 0x02, 0x00, 0x13, 0x00, 0x09, 0x08, 0x08, 0, 0, 0, 0x08, 0x16, 0x01, 0,
        0, 0, 0x02, 0x09, 0x21, 0, 0, 0, 0},
       "a block call: 3C, call word, subroutine index 2"},
      // What COPY_MEM measures: a size reference (12, its bytes) lifted
      // before the form byte, then the operand in its own segment.
      {"call 636 Pos INT#4 => Start Pos\n",
       Bytes{0x3D, 0x36, 0x06, 0x1C, 0x00, 0x06, 0x12} + L32(5) +
           Bytes{0x09, 0x08, 0x26, 0, 0, 0, 0x04, 0x04, 0x00, 0x09, 0x08, 0x26, 0, 0, 0, 0x08,
                 0x16, 0x01, 0, 0, 0, 0x02},
       "a located structure: its 5 bytes, %R20 in segment 8"},
      {"call 636 Table INT#4 => Start Table\n",
       Bytes{0x3D, 0x36, 0x06, 0x1C, 0x00, 0x06, 0x12} + L32(20) +
           Bytes{0x09, 0x08, 0xC6, 0, 0, 0, 0x04, 0x04, 0x00, 0x09, 0x08, 0xC6, 0, 0, 0, 0x08,
                 0x16, 0x01, 0, 0, 0, 0x02},
       "a located array: ten INTs"},
      {"call 636 Pts INT#4 => Start Pts\n",
       Bytes{0x3D, 0x36, 0x06, 0x1C, 0x00, 0x06, 0x12} + L32(15) +
           Bytes{0x09, 0x08, 0x4E, 0, 0, 0, 0x04, 0x04, 0x00, 0x09, 0x08, 0x4E, 0, 0, 0, 0x08,
                 0x16, 0x01, 0, 0, 0, 0x02},
       "a located array of three 5-byte structures"},
      {"call 636 SPts INT#4 => Start SPts\n",
       Bytes{0x3D, 0x36, 0x06, 0x1C, 0x00, 0x06, 0x12} + L32(15) +
           Bytes{0x09, 0x21, 0, 0, 0, 0, 0x04, 0x04, 0x00, 0x09, 0x21, 0, 0, 0, 0, 0x08, 0x16,
                 0x01, 0, 0, 0, 0x02},
       "a symbolic array of structures: all three, not the one the host sizes"},
      {"call 736 Pts => Count\n",
       Bytes{0x3D, 0x36, 0x07, 0x0E, 0x00, 0x05} + L32(120) +
           Bytes{0x04, 0x01, 0x00, 0x09, 0x21, 0, 0, 0, 0},
       "SIZEOF: 3 elements of a 5-byte structure are 120 bits"},
      {"call 737 Grid => Count\n",
       Bytes{0x3D, 0x37, 0x07, 0x0E, 0x00, 0x05} + L32(12) +
           Bytes{0x04, 0x01, 0x00, 0x09, 0x21, 0, 0, 0, 0},
       "array size: 3 x 4"},
      {"call 736 Table => Count\n",
       Bytes{0x3D, 0x36, 0x07, 0x0E, 0x00, 0x05} + L32(160) +
           Bytes{0x04, 0x01, 0x00, 0x09, 0x21, 0, 0, 0, 0},
       "SIZEOF: ten 16-bit elements are 160 bits"},
      {"call 638 Inst Start INT#5 => Done Elapsed\n",
       {0x2F, 0x3E, 0x30, 0x3D, 0x38, 0x06, 0x1E, 0x00, 0x09, 0x08, 0x62, 0, 0, 0, 0x06, 0x08,
        0x16, 0x01, 0, 0, 0, 0x02, 0x04, 0x05, 0x00, 0x09, 0x21, 0, 0, 0, 0, 0x08, 0x1F, 0, 0, 0,
        0, 0x01},
       "a function block: instance, flow byte, leading input, the rest; outputs last first"},
  };
  RunBytes(*this, cases, std::size(cases));
}

TEST_F(ILOperandsTest, InOutArgumentsPassThroughATemporary) {
  // (SWAP_INT's outputs must be wired, on the ladder as in the IL: a second
  // call without them is refused, 13052 naming B, the last open.)
  ASSERT_EQ(Run("call 752 Speed I => Speed I\ncall 752 Speed I\n"), 1);
  EXPECT_NE(err_.find("st.il:2:6: error 13052: Missing or invalid operand: B."), std::string::npos)
      << err_;
  ASSERT_EQ(Run("call 752 Speed I => Speed I\ncall 752 Speed I => Speed I\n"), 0) << err_;
  const Bytes first = {0x3D, 0x52, 0x07, 0x27, 0x00, 0x06, 0x15, 0x09, 0x08, 0x08, 0, 0, 0,
                       0x14, 0x07, 0, 0, 0, 0, 0x15, 0x09, 0x08, 0x0C, 0, 0, 0, 0x14, 0x07,
                       0x08, 0, 0, 0, 0x09, 0x08, 0x0C, 0, 0, 0, 0x09, 0x08, 0x08, 0, 0, 0};
  // The second reads each value from its temporary and writes it back there.
  const Bytes second = {0x3D, 0x52, 0x07, 0x27, 0x00, 0x06, 0x15, 0x13, 0x07, 0, 0, 0, 0,
                        0x14, 0x07, 0, 0, 0, 0, 0x15, 0x13, 0x07, 0x08, 0, 0, 0, 0x14, 0x07,
                        0x08, 0, 0, 0, 0x09, 0x08, 0x0C, 0, 0, 0, 0x09, 0x08, 0x08, 0, 0, 0};
  // Both calls have the same length, because a read from a temporary (13 07 and the offset) takes
  // 6 bytes just like a read of the variable (09 08 and the offset). They also share the
  // temporaries at 0 and 8.
  EXPECT_EQ(CodeOfT(), first + second);
  const Bytes pdt = ReadFile(dir_ + "/logic/LDPROG1/T/T.pdt");
  ASSERT_GT(pdt.size(), 4u);
}

TEST_F(ILOperandsTest, CompilingTheSameListTwiceCallsTheSameBlock) {
  // The block call keeps its block's name in the instruction: a second
  // compile of the list writes the same call.
  ASSERT_EQ(Run("call Pump Speed Start => Count\n"), 0) << err_;
  // Kept as a copy, because the next run compiles block T again.
  const Bytes once = CodeOfT();
  // This list holds the call twice, so exactly doubled bytes also show that a call's code does not
  // depend on its place in the list. A file left over from the first run would fail the comparison
  // by its length.
  ASSERT_EQ(Run("call Pump Speed Start => Count\ncall Pump Speed Start => Count\n"), 0) << err_;
  EXPECT_EQ(CodeOfT(), once + once);
}

TEST_F(ILOperandsTest, BadInputGetsItsNumberedErrorAtTheILLineAndNoFiles) {
  // The exit status stands beside the message because the number alone does not decide it: 13040
  // comes with 2 for the unknown name Nope and with 1 for COPY_MEM's unsized Speed. Columns count
  // from 1, so an operand behind "op 1 16 " is at 9 and the first argument behind "call 636 " at
  // 10. The leading empty line before Pos.z shows that blank lines are counted. Several cases sit
  // one past a limit: Table[10] with highest index 9, and Speed.16 with bits 0 to 15.
  const struct {
    const char* il;
    int exit;
    const char* message;
  } cases[] = {
      {"op 1 16 Nope\n", 2, "st.il:1:9: error 13040"},
      {"\nop 1 16 Pos.z\n", 2, "st.il:2:9: error 13040"},
      {"call 750 Speed\n", 2, "st.il:1:6: error 13081"},
      {"call Pump Speed\n", 2, "st.il:1:6: error 13081"},
      {"call T\n", 2, "st.il:1:6: error 13904"},
      {"op 1 16 INT#70000\n", 2, "st.il:1:9: error 13014"},
      {"op 1 16 Speed.16\n", 2, "st.il:1:9: error 13903"},
      {"op 1 16 Table[F]\n", 1, "st.il:1:9: error 12600"},
      {"op 1 16 Table[10]\n", 1, "st.il:1:9: error 13001"},
      {"op 1 16 Grid[1]\n", 1, "st.il:1:9: error 12603"},
      {"op 1 16 Table[1,2]\n", 1, "st.il:1:9: error 12602"},
      {"op 1 16 Table[Table]\n", 1, "st.il:1:9: error 12600"},
      {"call _MAIN\n", 1, "st.il:1:6: error 13011"},
      {"call Nowhere\n", 1, "st.il:1:6: error 13010"},
      // An instruction the IL may not call is named, by its number when
      // the set has no such row.
      {"call 753 Speed => Speed\n", 1,
       "st.il:1:6: error 13036: The instruction ROL_NOIL is not supported."},
      {"call 9999 Speed => Speed\n", 1,
       "st.il:1:6: error 13036: The instruction 9999 is not supported."},
      // COPY_MEM's constant IN is as large as what its OUT names: an INT
      // variable carries no size (named at the constant, as the ladder
      // names its cell); SWAP_INT's in/out inputs take no constant (their
      // rows).
      {"call 636 INT#0 INT#4 => - Speed\n", 1, "st.il:1:10: error 13040: Invalid reference: Speed."},
      {"call 740 Pos => Start\n", 1, "st.il:1:1: error 12586"},
      {"call 740 Pos INT#2 => Start Speed\n", 2, "st.il:1:6: error 13081"},
      {"call 752 INT#1 I => Speed I\n", 1, "st.il:1:10: error 13073: Unexpected constant: A."},
      {"op 1 16 Level[0]\n", 0, ""},
      // A parameter of 16 elements named whole is no value (once its first
      // element was loaded).
      {"op 1 16 Level\n", 2, "st.il:1:9: error 13040: 'Level' is an array"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.il);
    // The row for Level[0] succeeds and leaves files; without this they would still be there when
    // the refusal of Level after it expects none.
    std::filesystem::remove_all(dir_ + "/logic");
    EXPECT_EQ(Run(c.il), c.exit) << err_;
    // An empty message is found in every string, so this check passes by itself for the row that
    // compiles.
    EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
    // Holds in both directions: a refused case must leave no output, and an accepted one must have
    // written it.
    EXPECT_EQ(Written(), c.exit == 0);
    // Looks under the whole test directory rather than just the output, and applies to successful
    // runs as well.
    EXPECT_TRUE(NoTemporariesUnder(dir_));
  }
}

TEST_F(ILOperandsTest, DescriptionMistakesAreRefusedWithTheirLine) {
  const struct {
    const char* description;
    const char* message;
  } cases[] = {
      {"name T\nvar A INT %Q\n", "st.txt:2: error 13427: expected: var NAME TYPE"},
      {"name T\nvar A NOTYPE %R1\n", "st.txt:2: error 13427: expected: var NAME TYPE"},
      {"name T\nvar A INT %R1\nvar A INT %R2\n", "st.txt:3: error 13427: expected: var NAME TYPE"},
      {"name T\nvar A INT %R1 [0]\n", "st.txt:2: error 13427: expected: var NAME TYPE"},
      {"name T\nvar A INT %R1 [40000]\n", "st.txt:2: error 13427: expected: var NAME TYPE"},
      {"name T\nmember P x INT 0\n", "st.txt:2: error 13423: expected: member TYPE NAME MTYPE OFFSET"},
      {"name T\nstruct INT\n", "st.txt:2: error 13419: expected: struct TYPE"},
      {"name T\nblock P 1\n", "st.txt:2: error 13426: expected: block NAME [INPUTS OUTPUTS [INTYPES OUTTYPES]] [scheduled] [external]"},
      {"name T\nblock P 1 2 sched\n", "st.txt:2: error 13426: expected: block NAME [INPUTS OUTPUTS [INTYPES OUTTYPES]] [scheduled] [external]"},
      {"name T\nfbtype F\nmember F a INT 0\n", "st.txt:3: error 13424: a function-block type has no members"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    // The IL is the same single instruction in each case and names nothing from the description,
    // so the refusal comes from the description, as the st.txt in the message confirms.
    EXPECT_EQ(Run("return\n", c.description), 2);
    EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
  }
}

}  // namespace
