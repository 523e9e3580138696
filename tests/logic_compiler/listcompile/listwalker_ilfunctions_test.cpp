// listwalker_ilfunctions_test.cpp - the IL function, math, bit and move
// builders as tables: the hints and proxies the list walker hands to the
// encoder for the hinted function forms (sequence-of-events record, PID,
// bit sequencer, shift registers, word shift), the accumulator and direct
// math and relational forms, the bit operations with a length and the moves
// of complex type 46, and their refusals (internal error, nothing after the
// first failure).
#include <gtest/gtest.h>

#include <utility>

#include "listcompile/builder_cases.h"
#include "listcompile/listwalker_fixture.h"

namespace {

using namespace lw_test;
using namespace builder_cases;

// An integer nesting hint item (minor 6) in the list.
constexpr MoxInstrId kIntNesting = -1;

using Case = NormalCase;

// Ids as the rows write them into the list; the proxy logged often carries another id, while a
// hint keeps the list's. So kSer goes in as 343 and comes out as "hint 28=343" and a proxy 307,
// but kMovWord stays 828. Ids are looked up in the instruction set of the row's CPU, which is why
// kShiftB and kShiftB2 can share 270 and still expect different operand kinds.
constexpr MoxInstrId kLd = 7, kSt = 13, kLdInt = 53, kSer = 343, kPid = 336, kBitSeq = 812,
                     kShiftW = 269, kShiftB = 270, kShl = 197, kEqAcc = 816, kEqNest = 817,
                     kMovAcc = 818, kMovDAcc = 819, kAddR = 820, kMulD = 821, kAddD = 822,
                     kBitOp = 823, kBitTst = 824, kBit2O = 825, kMovReal = 826, kMovDint = 827,
                     kMovWord = 828, kMovBool = 829, kNestAdd2 = 830, kAccAdd2 = 831,
                     kMovDAcc2 = 832, kAddD2 = 833, kBitOp2 = 834, kBitTst2 = 835,
                     kShiftB2 = 270, kMovWord2 = 837;

// Each row is built, compiled and compared on its own. The expected operands rest on the harness's
// default regions: boolean results go to %M1001, and the integer accumulator is %R9001 at level 0
// and %R9002 at level 1. Changing those regions in the fixture changes nearly every log below. The
// checks are EXPECTs, so a failing row is reported by its name and the later rows still run.
void RunCases(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    // A new harness for each row gives it an empty folder and a walker with no accumulator level
    // left over. Every block is named "B", so in a shared folder the .pdt of an earlier row would
    // upset the check for refused rows.
    Harness h(c.cpu, COMPILE_TYPE_NORMAL);
    EBlockDoc* b = h.Block("B", c.language);
    data::ListBuilder l(b);
    for (const auto& i : c.list) {
      // The marker is -1, not an instruction id, so it has to be caught before the instruction
      // branch. It becomes a hint with minor 6, logged as "hint 0=6", and raises the integer
      // level: the next integer load then targets %R9002 instead of %R9001.
      if (i.id == kIntNesting)
        l.Hint(0, 6);
      else
        l.Instruction(i.id, i.in, i.out);
    }
    Result r = h.Compile(b);
    EXPECT_EQ(r.ok, c.ok) << c.name;
    // The log is compared for refused rows too, which pins how far the walker got before it
    // failed. The recorder writes a proxy down before the encoder handles it, so an entry shows
    // that it was handed over, not that it was encoded. The end instruction is dropped only when
    // it is the last entry, so a log cut short by a refusal stays whole.
    EXPECT_EQ(WithoutEnd(WithoutAccumulatorHints(r.log)), c.log) << c.name;
    if (!c.ok) {
      EXPECT_FALSE(r.pdtExists) << c.name;
    }
  }
}

// The usual shape of these logs is the hint with the list's id, a load (id 7) for each boolean
// input, then one function proxy with the remaining operands. "hint 24=0" and "13 M1001:1/2" then
// store the boolean result, and an ST that follows first reloads it through "hint 33=0" and "7
// M1001:1/2".
TEST(ListWalkerIlFunctions, HintedFunctionForms) {
  // Sizes are the number after the slash and follow the length operand. For the sequencer, 20 bits
  // round up to two 16-bit words, so size 4, and 16 bits give size 2. Three words in a shift
  // register give 6. In the word shift the third input is the length: 2 words make %R1 and %R20
  // size 4, while the 3 before it leaves them alone. Bits in %M under kind 10 are counted singly,
  // so 12 bits are size 12; the control block keeps its written size.
  RunCases({
      {"sequence-of-events record: hint 28, loads of inputs 1 and 2, the control block alone", G3, 2, {{kLd, {I(1)}}, {kSer, {R(100, 6), I(2), I(3)}}}, 1,
       {"7 I1:1/1", "hint 28=343", "7 I2:1/1", "7 I3:1/1", "307 R100:3/6", "hint 24=0", "13 M1001:1/2"}},
      {"PID: hint 27, loads of inputs 3-5, then inputs 1 and 2, the 80-byte block, the accumulator", G3, 2, {{kLdInt, {R(7)}}, {kPid, {R(100, 80), R(1), R(2), I(3), I(4), I(5)}}}, 1,
       {"7 S7:1/1", "235 R7:3/2 #1:7/2 R9001:3/2", "hint 27=336", "7 I3:1/1", "7 I4:1/1", "7 I5:1/1", "300 R1:3/2 R2:3/2 R100:3/80 R9001:3/2", "hint 24=0", "13 M1001:1/2"}},
      {"bit sequencer of 20 bits in %M: two words", G3, 2, {{kBitSeq, {R(100, 6), I(1), I(2), R(1), MB(17), K(20)}}}, 1,
       {"hint 17=812", "7 I1:1/1", "7 I2:1/1", "301 R1:3/2 M17:3/4 #20:4/2 R100:3/6", "hint 24=0", "13 M1001:1/2"}},
      {"bit sequencer of 20 bits in %R: two words as well", G3, 2, {{kBitSeq, {R(100, 6), I(1), I(2), R(1), R(50), K(20)}}}, 1,
       {"hint 17=812", "7 I1:1/1", "7 I2:1/1", "301 R1:3/2 R50:3/4 #20:4/2 R100:3/6", "hint 24=0", "13 M1001:1/2"}},
      {"bit sequencer of 16 bits: one word", G3, 2, {{kBitSeq, {R(100, 6), I(1), I(2), R(1), MB(17), K(16)}}}, 1,
       {"hint 17=812", "7 I1:1/1", "7 I2:1/1", "301 R1:3/2 M17:3/2 #16:4/2 R100:3/6", "hint 24=0", "13 M1001:1/2"}},
      {"shift register of words: the register sized from the length", G3, 2, {{kShiftW, {I(1), R(1), R(10), K(3)}, {R(20)}}}, 1,
       {"hint 14=269", "7 I1:1/1", "267 R1:3/2 R10:3/6 #3:4/2 R20:3/2", "hint 24=0", "13 M1001:1/2"}},
      {"generation-3 shift register of bits in %M: kind 10, the register 12 bits", G3, 2, {{kShiftB, {I(1), MB(33), MB(1), K(12)}, {MB(50)}}}, 1,
       {"hint 14=270", "7 I1:1/1", "268 M33:10/1 M1:10/12 #12:4/2 M50:10/1", "hint 24=0", "13 M1001:1/2"}},
      {"generation-3 shift register of bits in %R: one word, word addresses", G3, 2, {{kShiftB, {I(1), R(5), R(1), K(12)}, {R(9)}}}, 1,
       {"hint 14=270", "7 I1:1/1", "268 R5:3/2 R1:3/2 #12:4/2 R9:3/2", "hint 24=0", "13 M1001:1/2"}},
      {"generation-2 shift register of bits in %R: kind 9", G2, 2, {{kShiftB2, {I(1), R(5), R(1), K(12)}, {R(9)}}}, 1,
       {"hint 14=270", "7 I1:1/1", "268 R5:9/2 R1:9/2 #12:4/2 R9:9/2", "hint 24=0", "13 M1001:1/2"}},
      {"word shift: hint, always-on, the load of input 3, the function, the boolean result", G3, 2, {{kShl, {R(1), K(3), K(2), I(4)}, {R(20)}}, {kSt, {}, {data::Bit(MOX_Q, 1)}}}, 1,
       {"hint 15=197", "7 S7:1/1", "7 I4:1/1", "204 R1:3/4 #3:4/2 #2:4/2 R20:3/4", "hint 24=0", "13 M1001:1/2", "hint 33=0", "7 M1001:1/2", "13 Q1:1/1"}},
  });
}

// Accumulator forms depend on the level left by the items before them. A load at level 0 fills
// %R9001, the nesting hint and a second load fill %R9002, and a nested form reads both and drops
// back to level 0. A form that needs an accumulator not yet there is refused, while a move or
// direct form fills %R9001 itself and needs no load first.
TEST(ListWalkerIlFunctions, AccumulatorAndDirectMath) {
  // A four-byte input is split into two words in generation 3: R(1, 4) becomes %R1 and %R2, each
  // of size 2. The order of these words depends on the operation, so the REAL, multiply and add
  // rows can't share one expectation. Generation 2 keeps the input whole, as "R1:3/4", and fills
  // its three-operand proxies up to four with "#0:8/1"; the two-operand 212 gets no filler.
  RunCases({
      {"relational of the accumulator and an input, its result reloaded for ST", G3, 2, {{kLdInt, {R(1)}}, {kEqAcc, {R(2)}}, {kSt, {}, {data::Bit(MOX_Q, 1)}}}, 1,
       {"7 S7:1/1", "235 R1:3/2 #1:7/2 R9001:3/2", "7 S7:1/1", "203 R9001:3/2 R2:3/2", "hint 24=0", "13 M1001:1/2", "hint 33=0", "7 M1001:1/2", "13 Q1:1/1"}},
      {"nested relational at level 1: the previous and the current accumulator", G3, 2, {{kLdInt, {R(1)}}, {kIntNesting}, {kLdInt, {R(2)}}, {kEqNest}}, 1,
       {"7 S7:1/1", "235 R1:3/2 #1:7/2 R9001:3/2", "hint 0=6", "7 S7:1/1", "235 R2:3/2 #1:7/2 R9002:3/2", "7 S7:1/1", "203 R9001:3/2 R9002:3/2", "hint 24=0", "13 M1001:1/2"}},
      {"nested relational at level 0: internal error (no previous accumulator)", G3, 2, {{kLdInt, {R(1)}}, {kEqNest}}, 0,
       {"7 S7:1/1", "235 R1:3/2 #1:7/2 R9001:3/2"}},
      {"a nested relational lowers the level: a second one at level 0 fails", G3, 2,
       {{kLdInt, {R(1)}}, {kIntNesting}, {kLdInt, {R(2)}}, {kEqNest}, {kEqNest}}, 0,
       {"7 S7:1/1", "235 R1:3/2 #1:7/2 R9001:3/2", "hint 0=6", "7 S7:1/1",
        "235 R2:3/2 #1:7/2 R9002:3/2", "7 S7:1/1", "203 R9001:3/2 R9002:3/2", "hint 24=0",
        "13 M1001:1/2", "hint 33=0", "7 M1001:1/2"}},
      {"one input into the INT accumulator", G3, 2, {{kMovAcc, {R(1)}}}, 1,
       {"7 S7:1/1", "219 R1:3/2 R9001:3/2", "hint 24=0", "13 M1001:1/2"}},
      {"one DINT input into the accumulator, split in generation 3", G3, 2, {{kMovDAcc, {R(1, 4)}}}, 1,
       {"7 S7:1/1", "212 R1:3/2 R2:3/2 R9001:3/4", "hint 24=0", "13 M1001:1/2"}},
      {"REAL direct: each input's words together, the accumulator of size 4", G3, 2, {{kAddR, {R(1, 4), R(11, 4)}}}, 1,
       {"7 S7:1/1", "220 R1:3/2 R2:3/2 R11:3/2 R12:3/2 R9001:3/4", "hint 24=0", "13 M1001:1/2"}},
      {"DINT multiply direct: %R1, %R2, %R11, %R12", G3, 2, {{kMulD, {R(1, 4), R(11, 4)}}}, 1,
       {"7 S7:1/1", "211 R1:3/2 R2:3/2 R11:3/2 R12:3/2 R9001:3/4", "hint 24=0", "13 M1001:1/2"}},
      {"DINT direct: low words first, %R1, %R11, %R2, %R12", G3, 2, {{kAddD, {R(1, 4), R(11, 4)}}}, 1,
       {"7 S7:1/1", "210 R1:3/2 R11:3/2 R2:3/2 R12:3/2 R9001:3/4", "hint 24=0", "13 M1001:1/2"}},
      {"generation-2 nested math: previous, current, previous and a zero byte", G2, 2, {{kLdInt, {R(1)}}, {kIntNesting}, {kLdInt, {R(2)}}, {kNestAdd2}}, 1,
       {"7 S7:1/1", "235 R1:3/2 #1:4/2 R9001:3/2 #0:8/1", "hint 0=6", "7 S7:1/1", "235 R2:3/2 #1:4/2 R9002:3/2 #0:8/1", "7 S7:1/1", "200 R9001:3/2 R9002:3/2 R9001:3/2 #0:8/1", "hint 24=0", "13 M1001:1/2"}},
      {"generation-2 accumulator math: current, input, current and a zero byte", G2, 2, {{kLdInt, {R(1)}}, {kAccAdd2, {R(2)}}}, 1,
       {"7 S7:1/1", "235 R1:3/2 #1:4/2 R9001:3/2 #0:8/1", "7 S7:1/1", "200 R9001:3/2 R2:3/2 R9001:3/2 #0:8/1", "hint 24=0", "13 M1001:1/2"}},
      {"generation-2 accumulator math without a nesting level: internal error", G2, 2, {{kAccAdd2, {R(2)}}}, 0, {}},
      {"generation-2 DINT into the accumulator: one slot of size 4", G2, 2, {{kMovDAcc2, {R(1, 4)}}}, 1,
       {"7 S7:1/1", "212 R1:3/4 R9001:3/4", "hint 24=0", "13 M1001:1/2"}},
      {"generation-2 DINT direct: unsplit, padded", G2, 2, {{kAddD2, {R(1, 4), R(11, 4)}}}, 1,
       {"7 S7:1/1", "319 R1:3/4 R11:3/4 R9001:3/4 #0:8/1", "hint 24=0", "13 M1001:1/2"}},
  });
}

// The length counts words, so 3 gives size 6 for the bit string and for an output, while the bit
// number in %R10 stays one word of size 2. These forms have no boolean input in the list, so the
// always-on %S7 is loaded ahead of them.
TEST(ListWalkerIlFunctions, BitOperationsWithALength) {
  RunCases({
      {"bit operation: always-on first, the first input sized from the length", G3, 2, {{kBitOp, {R(1), R(10), K(3)}}}, 1,
       {"7 S7:1/1", "205 R1:3/6 R10:3/2 #3:4/2", "hint 24=0", "13 M1001:1/2"}},
      {"bit test: its result reloaded for ST", G3, 2, {{kBitTst, {R(1), R(10), K(3)}}, {kSt, {}, {data::Bit(MOX_Q, 1)}}}, 1,
       {"7 S7:1/1", "225 R1:3/6 R10:3/2 #3:4/2", "hint 24=0", "13 M1001:1/2", "hint 33=0", "7 M1001:1/2", "13 Q1:1/1"}},
      {"bit operation with an output: both sized from the length", G3, 2, {{kBit2O, {R(1), R(10), K(3)}, {R(20)}}}, 1,
       {"7 S7:1/1", "226 R1:3/6 R10:3/2 #3:4/2 R20:3/6", "hint 24=0", "13 M1001:1/2"}},
      {"generation-2 bit operation: sized from the length as generation 3's, padded", G2, 2, {{kBitOp2, {R(1), R(10), K(3)}}}, 1,
       {"7 S7:1/1", "261 R1:3/6 R10:3/2 #3:4/2 #0:8/1", "hint 24=0", "13 M1001:1/2"}},
      {"generation-2 bit test: sized from the length; next item takes no boolean input, nothing after", G2, 2, {{kBitTst2, {R(1), R(10), K(3)}}}, 1,
       {"7 S7:1/1", "225 R1:3/6 R10:3/2 #3:4/2 #0:8/1", "hint 24=0", "13 M1001:1/2"}},
  });
}

// The position of a refusal shows in the log: a bad length or size is found after the always-on
// load, so "7 S7:1/1" remains, while the unknown rule is refused before anything is handed over.
TEST(ListWalkerIlFunctions, Moves) {
  // Block sizes are the length times the element size: 3 words give 6, 3 REAL or DINT values give
  // 12. That is also why R(1, 4) with length 3 is refused, since 4 is not 12. With length 1, ids
  // 233 and 235 change to 230 and 52 and the length operand disappears; with length 3 the id stays
  // and the length is passed on.
  RunCases({
      {"word move of 3 in IL: always-on, sizes of 6, the length a two-byte binary constant", G3, 2, {{kMovWord, {R(1), K(3)}, {R(20)}}}, 1,
       {"7 S7:1/1", "828 R1:3/6 #3:7/255 R20:3/6", "hint 24=0", "13 M1001:1/2"}},
      {"word move of 3 in LD: no always-on load", G3, 1, {{kLd, {I(1)}}, {kMovWord, {R(1), K(3)}, {R(20)}}}, 1,
       {"7 I1:1/1", "828 R1:3/6 #3:7/255 R20:3/6"}},
      {"one-word move of an id other than 233 and 235: internal error after the load", G3, 2, {{kMovWord, {R(1), K(1)}, {R(20)}}}, 0,
       {"7 S7:1/1"}},
      {"word move of length 1 with id 235: id 52, source and destination", "MOX-1V", 2,
       {{235, {R(1), K(1)}, {R(20)}}}, 1,
       {"7 S7:1/1", "52 R1:3/2 R20:3/2"}},
      {"word move of length 1 with id 233: id 230", "MOX-1V", 1,
       {{kLd, {I(1)}}, {233, {R(1), K(1)}, {R(20)}}}, 1, {"7 I1:1/1", "230 R1:3/2 R20:3/2"}},
      {"word move of length 3 with id 235 keeps its id", "MOX-1V", 2,
       {{235, {R(1), K(3)}, {R(20)}}}, 1,
       {"7 S7:1/1", "235 R1:3/6 #3:7/255 R20:3/6", "hint 24=0", "13 M1001:1/2"}},
      {"word move whose length 1 is no integer constant: internal error", "MOX-1V", 2,
       {{235, {R(5), R(1)}, {R(20)}}}, 0, {"7 S7:1/1"}},
      {"REAL move: the low word and the destination sized for the block, the high word not", G3, 2, {{kMovReal, {R(1), K(3)}, {R(20)}}}, 1,
       {"7 S7:1/1", "826 R1:3/12 R2:3/2 #3:7/255 R20:3/12", "hint 24=0", "13 M1001:1/2"}},
      {"double-word move: the same with the DINT split", G3, 2, {{kMovDint, {R(1), K(3)}, {R(20)}}}, 1,
       {"7 S7:1/1", "827 R1:3/12 R2:3/2 #3:7/255 R20:3/12", "hint 24=0", "13 M1001:1/2"}},
      {"a written size other than the length's is refused", G3, 2, {{kMovReal, {R(1, 4), K(3)}, {R(20)}}}, 0, {"7 S7:1/1"}},
      {"complex move of an unknown rule: internal error, nothing emitted", G3, 2, {{kMovBool, {MB(1), K(3)}, {MB(20)}}}, 0, {}},
      {"generation-2 word move: the length keeps its kind, padded", G2, 2, {{kMovWord2, {R(1), K(3)}, {R(20)}}}, 1,
       {"7 S7:1/1", "837 R1:3/6 #3:4/2 R20:3/6 #0:8/1", "hint 24=0", "13 M1001:1/2"}},
  });
}

}  // namespace
