// listwalker_arrays_test.cpp - the array move, BOOL move, search and DO_IO
// builders and the IL-direct function builders as tables: for a CPU, a
// block language and a few instructions, the proxies and hints the list
// walker hands to the encoder, in order; the refusals (internal error, 0,
// and what was emitted before the failing step stays); and whole block
// files of representative blocks, read from the block text form and
// compiled as logicc compile does.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <utility>

#include "text/blocktext.h"
#include "listcompile/blockfile_expect.h"
#include "listcompile/builder_cases.h"
#include "listcompile/listwalker_fixture.h"

namespace {

using namespace lw_test;
using namespace builder_cases;
using namespace blockfile_expect;

Ins Nesting(int minor) {
  Ins h(0);
  h.hintMinor = minor;
  return h;
}

using Case = NormalCase;

const char* const G3Bad = "MOX-1Y";  // MOX-1L with the refusal shapes
constexpr int LD = 1, IL = 2;

// Instructions of the list-compiler sets.
constexpr MoxInstrId kAnd = 11, kLdInt = 53, kStInt = 54;
constexpr MoxInstrId kArrMoveInt = 700, kArrMoveDint = 701, kArrMoveByte = 702, kArrMoveB8 = 703,
                     kArrMoveBool = 704, kMoveBool = 705, kSrchWord = 706, kSrchByte = 707,
                     kDoIo = 708;
constexpr MoxInstrId kIlMaskCmp = 710, kIlRangeDint = 711, kIlRangeInt = 712, kIlEqReal = 713,
                     kIlEqDint = 714, kIlEq = 716, kIlSrchByte = 717, kIlSrchWord = 718,
                     kIlBitPos = 719, kIlAdd2 = 720, kIlAddAcc = 721, kIlAddNest = 722;
constexpr MoxInstrId kIlEqNoIl = 904, kIlMaskReal = 905, kArrMoveReal = 906;

// The ENO store that follows a function with a flow output in IL mode, and
// the reload of the ENO storage as boolean accumulator.
const char* const kEnoHint = "hint 24=0";
const char* const kEnoStore = "13 M1001:1/2";
const char* const kAccHint = "hint 33=0";
const char* const kAccLoad = "7 M1001:1/2";
const char* const kOn = "7 S7:1/1";

void RunCases(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    Harness h(c.cpu);
    Result r = CompileList(h, c.language, c.list);
    EXPECT_EQ(r.ok, c.ok) << c.name;
    EXPECT_EQ(LogWithoutIlHints(r.log), c.log) << c.name;
    if (!c.ok) {
      EXPECT_FALSE(r.pdtExists) << c.name;
    }
  }
}

// ---- array moves -----------------------------------------------------------------

TEST(ListWalkerArrayBuilders, ArrayMovesSizedByDataType) {
  auto in = [&](EOperand src, std::int32_t length) {
    return std::vector<EOperand>{src, K(1), K(2), K(3), K(length)};
  };
  RunCases({
      {"INT: 2 x L", G3, LD, {{kArrMoveInt, in(R(1), 10), {R(100)}}}, 1,
       {"700 R1:3/20 #1:4/2 #2:4/2 #3:4/2 #10:4/2 R100:3/20"}},
      {"DINT: 4 x L", G3, LD, {{kArrMoveDint, in(R(1), 10), {R(100)}}}, 1,
       {"701 R1:3/40 #1:4/2 #2:4/2 #3:4/2 #10:4/2 R100:3/40"}},
      {"bytes on a word area: rounded up to words", G3, LD,
       {{kArrMoveByte, in(R(1), 5), {R(100)}}}, 1,
       {"702 R1:3/6 #1:4/2 #2:4/2 #3:4/2 #5:4/2 R100:3/6"}},
      {"bytes in bit memory: L", G3, LD, {{kArrMoveByte, in(M(1), 5), {M(97)}}}, 1,
       {"702 M1:3/5 #1:4/2 #2:4/2 #3:4/2 #5:4/2 M97:3/5"}},
      {"one byte an element: L", G3, LD, {{kArrMoveB8, in(R(1), 5), {R(100)}}}, 1,
       {"703 R1:3/5 #1:4/2 #2:4/2 #3:4/2 #5:4/2 R100:3/5"}},
      {"in IL: LD %S7 first, ENO store after", G3, IL,
       {{kArrMoveInt, in(R(1), 2), {R(100)}}}, 1,
       {kOn, "700 R1:3/4 #1:4/2 #2:4/2 #3:4/2 #2:4/2 R100:3/4", kEnoHint, kEnoStore}},
      {"generation 2", G2, LD, {{kArrMoveInt, in(R(1), 3), {R(100)}}}, 1,
       {"700 R1:3/6 #1:4/2 #2:4/2 #3:4/2 #3:4/2 R100:3/6"}},
      {"a length that is not a constant is refused", G3, LD,
       {{kArrMoveInt, {R(1), K(1), K(2), K(3), R(5)}, {R(100)}}}, 0, {}},
      {"a data type without a size rule is refused", G3Bad, LD,
       {{kArrMoveReal, in(R(1), 2), {R(100)}}}, 0, {}},
      {"in IL a length in memory is refused before anything is written", G3, IL,
       {{kArrMoveInt, {R(1), K(1), K(2), K(3), R(5)}, {R(100)}}}, 0, {}},
  });
}

TEST(ListWalkerArrayBuilders, BoolRangesByArea) {
  auto arr = [](EOperand src, std::int32_t length) {
    return std::vector<EOperand>{src, K(1), K(1), K(1), K(length)};
  };
  RunCases({
      {"array move of BOOL, %M to %R, 20 bits", G3, LD,
       {{kArrMoveBool, arr(MB(1), 20), {R(1)}}}, 1,
       {"704 M1:10/20 #1:4/2 #1:4/2 #1:4/2 #20:4/2 R1:3/4"}},
      {"32 bits fill two words", G3, LD, {{kArrMoveBool, arr(MB(1), 32), {R(1)}}}, 1,
       {"704 M1:10/32 #1:4/2 #1:4/2 #1:4/2 #32:4/2 R1:3/4"}},
      {"33 bits take three words", G3, LD, {{kArrMoveBool, arr(MB(1), 33), {R(1)}}}, 1,
       {"704 M1:10/33 #1:4/2 #1:4/2 #1:4/2 #33:4/2 R1:3/6"}},
      {"generation 2: BOOL and word area addressed as bits", G2, LD,
       {{kArrMoveBool, arr(MB(1), 20), {R(1)}}}, 1,
       {"704 M1:1/20 #1:4/2 #1:4/2 #1:4/2 #20:4/2 R1:9/4"}},
      {"array move of BOOL in IL", G3, IL, {{kArrMoveBool, arr(R(3), 16), {Q(1)}}}, 1,
       {kOn, "704 R3:3/2 #1:4/2 #1:4/2 #1:4/2 #16:4/2 Q1:10/16", kEnoHint, kEnoStore}},
      {"move of BOOL, %I to %Q", G3, LD, {{kMoveBool, {I(1), K(16)}, {Q(17)}}}, 1,
       {"705 I1:10/16 #16:4/2 Q17:10/16"}},
      {"move of BOOL to a word area", G3, LD, {{kMoveBool, {I(1), K(17)}, {R(4)}}}, 1,
       {"705 I1:10/17 #17:4/2 R4:3/4"}},
      {"generation-2 move of BOOL pads its count", G2, LD,
       {{kMoveBool, {I(1), K(16)}, {R(4)}}}, 1, {"705 I1:1/16 #16:4/2 R4:9/2 #0:8/1"}},
      {"move of BOOL in IL: LD %S7 first", G2, IL, {{kMoveBool, {I(1), K(8)}, {Q(1)}}}, 1,
       {kOn, "705 I1:1/8 #8:4/2 Q1:1/8 #0:8/1", kEnoHint, kEnoStore}},
      {"a BOOL length that is not a constant is refused", G3, LD,
       {{kMoveBool, {I(1), R(2)}, {Q(1)}}}, 0, {}},
  });
}

// ---- searches and DO_IO ---------------------------------------------------------------

TEST(ListWalkerArrayBuilders, Searches) {
  RunCases({
      {"16-bit search: output 1, array of 2 x L", G3, LD,
       {{kSrchWord, {R(1), K(1), R(20), K(4)}, {F(), R(10)}}}, 1,
       {"706 R1:3/8 #1:4/2 R20:3/2 #4:4/2 R10:3/2"}},
      {"16-bit search on generation 2: a zero byte after the fifth operand", G2, LD,
       {{kSrchWord, {R(1), K(1), R(20), K(4)}, {F(), R(10)}}}, 1,
       {"706 R1:3/8 #1:4/2 R20:3/2 #4:4/2 R10:3/2 #0:8/1"}},
      {"8-bit search: a one-byte value, bytes rounded to words on %R", G3, LD,
       {{kSrchByte, {R(1), K(1), R(20), K(3)}, {F(), R(10)}}}, 1,
       {"707 R1:3/4 #1:4/2 R20:3/1 #3:4/2 R10:3/2"}},
      {"8-bit search in bit memory: L bytes", G3, LD,
       {{kSrchByte, {M(1), K(1), R(20), K(3)}, {F(), R(10)}}}, 1,
       {"707 M1:3/3 #1:4/2 R20:3/1 #3:4/2 R10:3/2"}},
      {"the search as the decompiler rebuilds it: output 1 only", G3, LD,
       {{kSrchWord, {R(1), K(1), R(20), K(4)}, {R(10)}}}, 1,
       {"706 R1:3/8 #1:4/2 R20:3/2 #4:4/2 R10:3/2"}},
      {"a ladder search in an IL block is refused: its code there would not read back", G3, IL,
       {{kSrchWord, {R(1), K(1), R(20), K(4)}, {F(), R(10)}}}, 0, {}},
      {"a search length that is not a constant is refused", G3, LD,
       {{kSrchByte, {R(1), K(1), R(20), R(3)}, {F(), R(10)}}}, 0, {}},
  });
}

TEST(ListWalkerArrayBuilders, DoIo) {
  RunCases({
      // The ends are byte addresses: the last end names the last bit of its
      // byte (as the decompiler gives it back), and the code holds its byte.
      // The last end keeps its byte, so the header's highest reference
      // reaches the end as written (%I16).
      {"%I1 to %I16: the first end sized 0, the last its byte, the buffer 2 bytes", G3, LD,
       {{kDoIo, {I(1), I(16), R(1)}}}, 1, {"708 I1:3/0 I9:3/1 R1:3/2"}},
      {"a last end that is not a byte's last bit is refused", G3, LD,
       {{kDoIo, {I(1), I(17), R(1)}}}, 0, {}},
      {"%I1 to %I24: 3 bytes", G3, LD, {{kDoIo, {I(1), I(24), R(1)}}}, 1,
       {"708 I1:3/0 I17:3/1 R1:3/3"}},
      {"%AI1 to %AI4: 4 words", G3, LD, {{kDoIo, {AI(1), AI(4), R(1)}}}, 1,
       {"708 AI1:3/2 AI4:3/2 R1:3/8"}},
      {"a constant third input keeps its size", G3, LD, {{kDoIo, {I(1), I(16), K(0)}}}, 1,
       {"708 I1:3/0 I9:3/1 #0:4/2"}},
      {"generation 2: a zero byte after three operands", G2, LD,
       {{kDoIo, {AI(1), AI(2), R(1)}}}, 1, {"708 AI1:3/2 AI2:3/2 R1:3/4 #0:8/1"}},
      {"in IL: LD %S7 first", G3, IL, {{kDoIo, {AI(1), AI(2), R(1)}}}, 1,
       {kOn, "708 AI1:3/2 AI2:3/2 R1:3/4", kEnoHint, kEnoStore}},
      {"a last end before the first is refused", G3, LD, {{kDoIo, {AI(4), AI(1), R(1)}}}, 0, {}},
  });
}

// ---- IL-direct functions -----------------------------------------------------------

TEST(ListWalkerIlDirectBuilders, CompareAndRangeShapes) {
  RunCases({
      {"mask compare: output 1 before output 0, sizes of the IL form's words", G3, IL,
       {{kIlMaskCmp, {R(1), R(2), R(3), R(4), K(2)}, {R(10), R(11)}}}, 1,
       {kOn, "245 R1:3/4 R2:3/4 R3:3/4 R4:3/2 #2:4/2 R11:3/2 R10:3/2", kEnoHint, kEnoStore}},
      {"generation-2 mask compare: output 0 then 1, count padded", G2, IL,
       {{kIlMaskCmp, {R(1), R(2), R(3), R(4), K(4)}, {R(10), R(11)}}}, 1,
       {kOn, "245 R1:3/8 R2:3/8 R3:3/8 R4:3/2 #4:4/2 R10:3/2 R11:3/2 #0:8/1", kEnoHint,
        kEnoStore}},
      {"DINT range: inputs 0 and 2 low, low, high, high, then input 1", G3, IL,
       {{kIlRangeDint, {R(1, 4), R(3, 4), R(5, 4)}}}, 1,
       {kOn, "214 R1:3/2 R5:3/2 R2:3/2 R6:3/2 R3:3/2 R4:3/2", kEnoHint, kEnoStore}},
      {"generation-2 DINT range: three DINTs and a zero byte", G2, IL,
       {{kIlRangeDint, {R(1, 4), R(3, 4), R(5, 4)}}}, 1,
       {kOn, "214 R1:3/4 R3:3/4 R5:3/4 #0:8/1", kEnoHint, kEnoStore}},
      {"INT range", G3, IL, {{kIlRangeInt, {R(1), R(2), R(3)}}}, 1,
       {kOn, "215 R1:3/2 R2:3/2 R3:3/2", kEnoHint, kEnoStore}},
      {"generation-2 INT range", G2, IL, {{kIlRangeInt, {R(1), R(2), R(3)}}}, 1,
       {kOn, "215 R1:3/2 R2:3/2 R3:3/2 #0:8/1", kEnoHint, kEnoStore}},
      {"REAL compare: each input's words together", G3, IL,
       {{kIlEqReal, {R(1, 4), KR(-2.5f)}}}, 1,
       {kOn, "221 R1:3/2 R2:3/2 #0:4/2 #49184:4/2", kEnoHint, kEnoStore}},
      {"DINT compare: both low words first", G3, IL, {{kIlEqDint, {R(1, 4), R(3, 4)}}}, 1,
       {kOn, "213 R1:3/2 R3:3/2 R2:3/2 R4:3/2", kEnoHint, kEnoStore}},
      {"generation-2 DINT compare", G2, IL, {{kIlEqDint, {R(1, 4), R(3, 4)}}}, 1,
       {kOn, "213 R1:3/4 R3:3/4", kEnoHint, kEnoStore}},
      {"INT compare", G3, IL, {{kIlEq, {R(1), K(7)}}}, 1,
       {kOn, "203 R1:3/2 #7:4/2", kEnoHint, kEnoStore}},
      {"generation-2 INT compare", G2, IL, {{kIlEq, {R(1), K(7)}}}, 1,
       {kOn, "203 R1:3/2 #7:4/2", kEnoHint, kEnoStore}},
      {"the result reloaded for an instruction that takes it", G3, IL,
       {{kIlEq, {R(1), K(7)}}, {kAnd, {I(2)}}}, 1,
       {kOn, "203 R1:3/2 #7:4/2", kEnoHint, kEnoStore, kAccHint, kAccLoad, "11 I2:1/1"}},
      {"16-bit search: output 0", G3, IL,
       {{kIlSrchWord, {R(1), K(1), R(20), K(4)}, {R(10)}}}, 1,
       {kOn, "706 R1:3/8 #1:4/2 R20:3/2 #4:4/2 R10:3/2", kEnoHint, kEnoStore}},
      {"8-bit search on generation 2", G2, IL,
       {{kIlSrchByte, {R(1), K(1), R(20), K(3)}, {R(10)}}}, 1,
       {kOn, "707 R1:3/4 #1:4/2 R20:3/1 #3:4/2 R10:3/2 #0:8/1", kEnoHint, kEnoStore}},
  });
}

TEST(ListWalkerIlDirectBuilders, IntegerAccumulatorForms) {
  RunCases({
      {"bit position into the current accumulator", G3, IL, {{kIlBitPos, {R(1), K(3)}}}, 1,
       {kOn, "217 R1:3/6 #3:4/2 R9001:3/2", kEnoHint, kEnoStore}},
      {"generation-2 bit position", G2, IL, {{kIlBitPos, {R(1), K(3)}}}, 1,
       {kOn, "217 R1:3/6 #3:4/2 R9001:3/2 #0:8/1", kEnoHint, kEnoStore}},
      {"two inputs into the accumulator", G3, IL, {{kIlAdd2, {R(1), R(2)}}}, 1,
       {kOn, "200 R1:3/2 R2:3/2 R9001:3/2", kEnoHint, kEnoStore}},
      {"generation-2 two inputs", G2, IL, {{kIlAdd2, {R(1), R(2)}}}, 1,
       {kOn, "200 R1:3/2 R2:3/2 R9001:3/2 #0:8/1", kEnoHint, kEnoStore}},
      {"accumulator math: the accumulator first and third", G3, IL,
       {{kLdInt, {R(7)}}, {kIlAddAcc, {R(2)}}}, 1,
       {kOn, "235 R7:3/2 #1:7/2 R9001:3/2", kOn, "200 R9001:3/2 R2:3/2 R9001:3/2", kEnoHint,
        kEnoStore}},
      {"accumulator math before any load is refused", G3, IL, {{kIlAddAcc, {R(2)}}}, 0, {}},
      {"nested math at level 1: level 0 first and third, then level 0 is current", G3, IL,
       {{kLdInt, {R(7)}}, Nesting(6), {kLdInt, {R(8)}}, {kIlAddNest}, {kStInt, {}, {R(9)}}}, 1,
       {kOn, "235 R7:3/2 #1:7/2 R9001:3/2", "hint 0=6", kOn, "235 R8:3/2 #1:7/2 R9002:3/2", kOn,
        "200 R9001:3/2 R9002:3/2 R9001:3/2", kEnoHint, kEnoStore, kOn,
        "235 R9001:3/2 #1:7/2 R9:3/2"}},
      {"nested math at level 2 uses level 1 and leaves level 1", G3, IL,
       {{kLdInt, {R(7)}}, Nesting(6), Nesting(7), {kIlAddNest}, {kStInt, {}, {R(9)}}}, 1,
       {kOn, "235 R7:3/2 #1:7/2 R9001:3/2", "hint 0=6", "hint 0=7", kOn,
        "200 R9002:3/2 R9003:3/2 R9002:3/2", kEnoHint, kEnoStore, kOn,
        "235 R9002:3/2 #1:7/2 R9:3/2"}},
      {"nested math with no level in use emits nothing", G3, IL, {{kIlAddNest}}, 0, {}},
      {"nested math at level 0 has no level below: nothing emitted", G3, IL,
       {{kLdInt, {R(7)}}, {kIlAddNest}}, 0, {kOn, "235 R7:3/2 #1:7/2 R9001:3/2"}},
  });
}

TEST(ListWalkerIlDirectBuilders, Refusals) {
  RunCases({
      {"no IL instruction: refused before anything is emitted", G3Bad, IL,
       {{kIlEqNoIl, {R(1), R(2)}}}, 0, {}},
      {"mask compare of an IL form without a size rule: its load stays", G3Bad, IL,
       {{kIlMaskReal, {R(1), R(2), R(3), R(4), K(2)}, {R(10), R(11)}}}, 0, {kOn}},
      {"an IL form in a ladder block: refused before anything is written", G3, LD,
       {{kIlEq, {R(1), K(7)}}}, 0, {}},
      {"a DINT constant too wide for generation 2", G2, IL,
       {{kIlEqDint, {R(1, 4), data::Constant(70000, PROXY_OP_DINT_CONST, 4)}}}, 0, {}},
      {"a failing fill stops the block at the first failure", G3, IL,
       {{kIlRangeInt, {R(1), R(2)}}, {kIlEq, {R(1), K(7)}}}, 0, {}},
  });
}

// ---- whole block files --------------------------------------------------------------

// Function groups in the header: bit 31 - g for group g, beside the bits
// every block of the set carries.
constexpr std::uint32_t kGroup2 = 0x40000000, kGroup3 = 0x20000000, kGroup4 = 0x10000000;
constexpr std::uint32_t kKvtc3Base = 0x80200000, kKvtc2Base = 0x80000000;

TEST(ListWalkerArrayGolden, Kvtc3LadderMovesSearchAndDoIo) {
  Harness h(G3, COMPILE_TYPE_NORMAL, 1, false);
  Result r = CompileText(G3,
                         "block MOVES main ld\n"
                         "rung\n  LD %I1\n  ARRMOVE_INT %R1 1 2 3 2 -> %R100\n"
                         "rung\n  LD %I2\n  MOVE_BOOL %I1 16 -> %Q17\n"
                         "rung\n  LD %I3\n  SRCH_WORD %R1 1 %R20 4 -> - %R10\n"
                         "rung\n  LD %I4\n  DO_IO %AI1 %AI4 %R1\n",
                         h);
  ASSERT_EQ(r.ok, 1);
  // Word operands: area byte, then the byte offset (2 x (n - 1)) LE;
  // constants 0x10 and the value; bit ranges: area nibble and bit offset.
  const Bytes code = {
      0x18, 0x00, 0x00,                    // LD %I1
      0x80, 0x03, 0x07, 0x00,              // ARRMOVE_INT
      0x00, 0x00, 0x00, 0x10, 0x01, 0x00,  // %R1 (4 bytes), 1
      0x10, 0x02, 0x00, 0x10, 0x03, 0x00,  // 2, 3
      0x10, 0x02, 0x00, 0x00, 0xC6, 0x00,  // length 2, %R100 (4 bytes)
      0x18, 0x01, 0x00,                    // LD %I2
      0x80, 0x03, 0x07, 0x05,              // MOVE_BOOL
      0x08, 0x00, 0x00, 0x10, 0x10, 0x00,  // %I1 as 16 bits, 16
      0x09, 0x10, 0x00,                    // %Q17 as 16 bits
      0x18, 0x02, 0x00,                    // LD %I3
      0x80, 0x03, 0x07, 0x06,              // SRCH_WORD
      0x00, 0x00, 0x00, 0x10, 0x01, 0x00,  // %R1 (8 bytes), 1
      0x00, 0x26, 0x00, 0x10, 0x04, 0x00,  // %R20, 4
      0x00, 0x12, 0x00,                    // %R10 (output 1)
      0x18, 0x03, 0x00,                    // LD %I4
      0x80, 0x04, 0x07, 0x08,              // DO_IO
      0x01, 0x00, 0x00, 0x01, 0x06, 0x00,  // %AI1, %AI4
      0x00, 0x00, 0x00,                    // %R1 (8 bytes)
      0x80, 0x00, 0x00, 0x10};             // END
  // The sizes reach the highest references: %I1-%I16 and %Q17-%Q32 moved,
  // %R100-%R101 written.
  EXPECT_EQ(r.pdt, ExpectedMainBlockFile(1, 1, code, kKvtc3Base | kGroup3 | kGroup4,
                                         {{MOX_I, 16}, {MOX_Q, 32}, {MOX_R, 101}, {MOX_AI, 4}}));
}

TEST(ListWalkerArrayGolden, Kvtc3IlBlockOfIlDirectForms) {
  Harness h(G3, COMPILE_TYPE_NORMAL, 1, false);
  Result r = CompileText(G3,
                         "block ILFN main il\n"
                         "accumulators %M1001 4 %R9001 4\n"
                         "  ILEQ_DINT %R1:4 %R3:4\n"
                         "  AND %I2\n"
                         "  ST %Q1\n"
                         "  ILADD2 %R5 %R6\n",
                         h);
  ASSERT_EQ(r.ok, 1);
  const Bytes code = Cat({kAccumulatorRegionHints, {
      0x1D, 0x86, 0x01,              // LD %S7
      0x80, 0x02, 0x00, 0x14,        // EQ_DINT, the IL instruction
      0x00, 0x00, 0x00, 0x00, 0x04, 0x00,  // lo %R1, lo %R3
      0x00, 0x02, 0x00, 0x00, 0x06, 0x00,  // hi %R2, hi %R4
      0x08, 0x18, 0x10, 0x00, 0x00,        // hint 24: ENO store follows
      0x4A, 0xE8, 0x03,                    // ST %M1001 (ENO storage)
      0x08, 0x21, 0x10, 0x00, 0x00,        // hint 33: the result as boolean accumulator
      0x1A, 0xE8, 0x03,                    // LD %M1001
      0x28, 0x01, 0x00,                    // AND %I2
      0x49, 0x00, 0x00,                    // ST %Q1
      0x1D, 0x86, 0x01,                    // LD %S7
      0x80, 0x02, 0x00, 0x01,              // ADD, the IL instruction
      0x00, 0x08, 0x00, 0x00, 0x0A, 0x00,  // %R5, %R6
      0x00, 0x50, 0x46,                    // %R9001, the integer accumulator
      0x08, 0x18, 0x10, 0x00, 0x00,        // hint 24
      0x4A, 0xE8, 0x03,                    // ST %M1001
      0x80, 0x00, 0x00, 0x10}});             // END
  EXPECT_EQ(r.pdt, ExpectedMainBlockFile(2, 1, code, kKvtc3Base | kGroup2,
                                         {{MOX_I, 2}, {MOX_Q, 1}, {MOX_M, 1001}, {MOX_S, 7}, {MOX_R, 9001}}));
}

TEST(ListWalkerArrayGolden, Kvtc2LadderArrayMoveOfBoolAndSearch) {
  Harness h(G2, COMPILE_TYPE_NORMAL, 1, false);
  Result r = CompileText(G2,
                         "block SRCH main ld\n"
                         "rung\n  LD %I1\n  ARRMOVE_BOOL %M1 1 1 1 20 -> %R1\n"
                         "rung\n  LD %I2\n  SRCH_BYTE %R1 1 %R20 3 -> - %R10\n",
                         h);
  ASSERT_EQ(r.ok, 1);
  const Bytes code = {
      0x10, 0x00,                          // LD %I1
      0x80, 0x03, 0xA4,                    // ARRMOVE_BOOL
      0x02, 0x90, 0x80,                    // %M1 as 20 bits (bit 0 of its byte)
      0x01, 0x01, 0x00, 0x01, 0x01, 0x00,  // 1, 1
      0x01, 0x01, 0x00, 0x01, 0x14, 0x00,  // 1, length 20
      0x02, 0x10, 0x00,                    // %R1 as bits: two words
      0x10, 0x01,                          // LD %I2
      0x80, 0x03, 0xA7,                    // SRCH_BYTE
      0x00, 0x10, 0x00, 0x01, 0x01, 0x00,  // %R1 (4 bytes), 1
      0x00, 0x36, 0x00, 0x01, 0x03, 0x00,  // %R20 (one byte), 3
      0x00, 0x22, 0x00, 0x00,              // %R10, the zero byte
      0x80, 0x00, 0x10};                   // END
  EXPECT_EQ(r.pdt, ExpectedMainBlockFile(1, 0, code, kKvtc2Base | kGroup3,
                                         {{MOX_I, 2}, {MOX_M, 20}, {MOX_R, 20}}));
}

}  // namespace
