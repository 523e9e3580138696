// listwalker_builders_test.cpp - the builders as tables: for a CPU, a block
// language and compile type and a few instructions of the document, the
// proxies and hints the list walker hands to the encoder, in order.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "listwalker_fixture.h"

namespace {

using namespace lw_test;

// Compiles short instruction lists and compares, as text, the stream of proxies and hints that
// reaches the encoder. Small helpers build operands, Ins joins them to an instruction id, and each
// test passes a table of Case rows to RunCases, which builds a block, compiles it and checks the
// result code and the log. A proxy entry is the instruction id followed by its operands as
// reference:kind/size, so R10:3/6 is %R10 with kind 3 and 6 bytes, and a constant shows # and its
// value. The order of entries and of operands is part of the check.
EOperand I(int n) { return data::Bit(MOX_I, n); }
EOperand Q(int n) { return data::Bit(MOX_Q, n); }
// The size is in bytes, while n stays a bit number on this area. A 4-byte operand at %M17
// therefore has its high word at %M33, not at %M18.
EOperand M(int n, unsigned size = 2) { return data::Word(MOX_M, n, size); }
EOperand R(int n, unsigned size = 2) { return data::Word(MOX_R, n, size); }
EOperand K(std::int32_t v) { return data::Constant(v); }
// The DINT kind and the 4-byte size are what lead generation 3 to pass two words; K(70000) would
// not ask for that split.
EOperand KD(std::int32_t v) { return data::Constant(v, PROXY_OP_DINT_CONST, 4); }
EOperand KR(float f) {
  std::int32_t bits = 0;
  // Copies the bit pattern. A numeric conversion would turn -2.5f into -2, while the pattern
  // 0xC0200000 gives the halves 0 and 49184 that the REAL compare expects.
  std::memcpy(&bits, &f, sizeof bits);
  return data::Constant(bits, PROXY_OP_REAL_CONST, 4);
}
// Takes the pattern itself, so a case can name a value by its bits: 0x80000000 is -0.0, 1 is the
// smallest subnormal and 0x7F7FFFFF the largest finite value.
EOperand KRBits(std::uint32_t bits) {
  return data::Constant(static_cast<std::int32_t>(bits), PROXY_OP_REAL_CONST, 4);
}

struct Ins {
  // Must stay non-explicit: the tables write an instruction as a nested brace list such as {7,
  // {I(1)}}, which copy-initialises an Ins. The defaults allow {56}, with no operands, and {203,
  // {...}}, with inputs alone.
  Ins(MoxInstrId i, std::vector<EOperand> inputs = {}, std::vector<EOperand> outputs = {})
      : id(i), in(std::move(inputs)), out(std::move(outputs)) {}
  MoxInstrId id;
  std::vector<EOperand> in, out;
};

// The rows are filled by position, so a new or moved field shifts the meaning of every table
// below.
struct Case {
  const char* name;
  const char* cpu;
  int language;  // 1 LD, 2 IL
  ECompileType type;
  std::vector<Ins> list;
  // Compared with the compile result as a number: 1 for a compiled block, 0 for a refused one.
  int ok;
  // For a refused block this holds what was logged before the failure. That may be nothing, or an
  // entry such as the contact of a constant, which is logged although the compile fails.
  std::vector<std::string> log;  // without the IL accumulator hints and the end
};

// The same IL list can give a different log under the two types: the IL timer under T2 keeps its
// load, its call and its ENO store but loses hints 13 and 24.
constexpr ECompileType N = COMPILE_TYPE_NORMAL, T2 = COMPILE_TYPE_IL_AS_LD;
// The pair of CPUs selects the operand layout: G3 splits a DINT input into two words, G2 passes it
// whole and pads some operand lists with a zero byte.
const char* const G3 = "MOX-1L";
const char* const G2 = "KVTC2-R1L";

void RunCases(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    // A new harness for each case keeps the log, the project and the accumulator state of one row
    // out of the next.
    Harness h(c.cpu, c.type);
    EBlockDoc* b = h.Block("B", c.language);
    data::ListBuilder l(b);
    // The list order matters: whether an ENO result is loaded again depends on the instruction
    // that follows.
    for (const auto& i : c.list) l.Instruction(i.id, i.in, i.out);
    Result r = h.Compile(b);
    // EXPECT rather than ASSERT lets the remaining rows run, and the case name tells which row
    // failed.
    EXPECT_EQ(r.ok, c.ok) << c.name;
    std::vector<std::string> log;
    // rfind with position 0 is a prefix test. The blank after 10 and 11 keeps a longer hint number
    // from matching, and hint 12 is dropped just for the value 4, so another nesting depth would
    // stay in the log and fail the comparison.
    for (const auto& s : r.log)
      if (s.rfind("hint 10 ", 0) != 0 && s.rfind("hint 11 ", 0) != 0 && s != "hint 12=4")
        log.push_back(s);
    EXPECT_EQ(WithoutEnd(log), c.log) << c.name;
  }
}

// Covers contacts, coils and control instructions. Instructions 56 to 60, 66 and 182 have no
// operands of their own and become a boolean instruction on %S32 or %S7, logged with size 0,
// whereas the %S7 load put before an IL jump has size 1. A control operand is reduced to its
// number: %R4 given to instruction 28 arrives as the constant 4.
TEST(ListWalkerBuilders, BooleanAndControl) {
  RunCases({
      {"contact", G3, 1, N, {{7, {I(1)}}}, 1, {"7 I1:1/1"}},
      {"contact of a constant keeps kind 4", G3, 1, N, {{7, {K(1)}}}, 0, {"7 #1:4/2"}},
      {"coil", G3, 1, N, {{13, {}, {Q(1)}}}, 1, {"13 Q1:1/1"}},
      {"transition coil", G3, 1, N, {{30, {}, {Q(2)}}}, 1, {"30 Q2:1/1"}},
      {"coil of a word operand", G3, 1, N, {{13, {}, {M(9)}}}, 1, {"13 M9:1/1"}},
      {"fixed bit 56", G3, 1, N, {{56}}, 1, {"7 S32:1/0"}},
      {"fixed bit 57", G3, 1, N, {{57}}, 1, {"13 S32:1/0"}},
      {"fixed bit 58", G3, 1, N, {{58}}, 1, {"7 S7:1/0"}},
      {"fixed bit 59", G3, 1, N, {{59}}, 1, {"11 S7:1/0"}},
      {"fixed bit 60", G3, 1, N, {{60}}, 1, {"9 S32:1/0"}},
      {"fixed bit 66", G3, 1, N, {{66}}, 1, {"8 S32:1/0"}},
      {"fixed bit 182", G3, 1, N, {{182}}, 1, {"9 S7:1/0"}},
      {"no operands", G3, 1, N, {{19}}, 1, {"19"}},
      {"jump and label in LD",
       G3,
       1,
       N,
       {{26, {K(5)}}, {25, {K(5)}}},
       1,
       {"26 #5:4/2", "25 #5:4/2"}},
      {"jump in IL loads %S7 first, the label not",
       G3,
       2,
       N,
       {{26, {K(5)}}, {25, {K(5)}}},
       1,
       {"7 S7:1/1", "26 #5:4/2", "25 #5:4/2"}},
      {"MCR in IL",
       G3,
       2,
       N,
       {{27, {K(2)}}, {28, {K(2)}}},
       1,
       {"7 S7:1/1", "27 #2:4/2", "28 #2:4/2"}},
      {"control operand forced to an integer constant", G3, 1, N, {{28, {R(4)}}}, 1, {"28 #4:4/2"}},
  });
}

// Covers how timers and counters are laid out and how their ENO result is kept in IL. The result
// is stored in %M1001 after the call and loaded again when the next instruction combines with it
// (11 or 9), but not when a new load (7) follows. On generation 2 an entry 11 on %S7 comes between
// the call and that store.
TEST(ListWalkerBuilders, TimersAndCounters) {
  // The 6 bytes at %R10 are the three words %R10 to %R12, passed both first and last, with the
  // preset %R13 between them. The output %R14 does not appear.
  const std::vector<std::string> tmr = {"100 R10:3/6 R13:3/2 R10:3/6"};
  RunCases({
      {"generation-3 timer in LD", G3, 1, N, {{100, {R(10), R(13)}, {R(14)}}}, 1, tmr},
      {"typed timer takes its preset from input 2 when input 1 has flow",
       G3,
       1,
       N,
       {{102, {R(10), I(1), R(13)}, {R(14)}}},
       1,
       {"102 R10:3/6 R13:3/2 R10:3/6"}},
      {"timer in IL before an AND: ENO store, then ENO load",
       G3,
       2,
       N,
       {{100, {R(10), R(13)}, {R(14)}}, {11, {I(2)}}},
       1,
       {"100 R10:3/6 R13:3/2 R10:3/6", "hint 24=0", "13 M1001:1/2", "hint 20=0", "7 M1001:1/2",
        "11 I2:1/1"}},
      {"timer in IL before a new load: no ENO load",
       G3,
       2,
       N,
       {{100, {R(10), R(13)}, {R(14)}}, {7, {I(2)}}},
       1,
       {"100 R10:3/6 R13:3/2 R10:3/6", "hint 24=0", "13 M1001:1/2", "7 I2:1/1"}},
      {"IL timer",
       G3,
       2,
       N,
       {{110, {R(10), I(1), R(13)}, {R(14)}}},
       1,
       {"hint 13=110", "7 I1:1/1", "100 R10:3/6 R13:3/2 R10:3/6", "hint 24=0", "13 M1001:1/2"}},
      {"IL timer under compile type 2 writes no hints",
       G3,
       2,
       T2,
       {{110, {R(10), I(1), R(13)}, {R(14)}}},
       1,
       {"7 I1:1/1", "100 R10:3/6 R13:3/2 R10:3/6", "13 M1001:1/2"}},
      {"generation-2 timer in LD",
       G2,
       1,
       N,
       {{100, {R(10), R(13)}, {R(14)}}},
       1,
       {"100 #1:4/2 R13:3/2 R10:3/6 #0:8/1", "11 S7:1/1"}},
      {"generation-2 timer with flow on input 1",
       G2,
       1,
       N,
       {{101, {R(10), I(1), R(13)}, {R(14)}}},
       1,
       {"101 #2:4/2 R13:3/2 R10:3/6 #0:8/1", "11 S7:1/1"}},
      {"generation-2 timer in IL",
       G2,
       2,
       N,
       {{100, {R(10), R(13)}, {R(14)}}, {9, {I(3)}}},
       1,
       {"100 #1:4/2 R13:3/2 R10:3/6 #0:8/1", "11 S7:1/1", "hint 24=0", "13 M1001:1/2", "hint 20=0",
        "7 M1001:1/2", "9 I3:1/1"}},
      {"generation-2 counter",
       G2,
       1,
       N,
       {{120, {R(10), I(1), R(13)}, {R(14)}}},
       1,
       {"120 R13:3/2 R10:3/6", "11 S7:1/1"}},
      {"generation-2 IL on-delay timer",
       G2,
       2,
       N,
       {{110, {R(10), I(1), R(13)}, {R(14)}}},
       1,
       {"hint 13=110", "7 I1:1/1", "100 #1:4/2 R13:3/2 R10:3/6 #0:8/1", "11 S7:1/1", "hint 24=0",
        "13 M1001:1/2"}},
      {"generation-2 IL counter",
       G2,
       2,
       N,
       {{121, {R(10), I(1), R(13)}, {R(14)}}},
       1,
       {"hint 13=121", "7 I1:1/1", "120 R13:3/2 R10:3/6", "11 S7:1/1", "hint 24=0",
        "13 M1001:1/2"}},
  });
}

// Sizes come from a constant length where there is one: a move of 4 words gives 2 x 4 = 8 bytes
// for its source, and a shift of 3 words gives 6 bytes for input 0 and output 1. The bit output
// %Q1 of the shift and of the mask compare is left out of the operands, but a bit reference given
// to the add is passed as a word. On generation 2 the lists of three operands here gain a zero
// byte as the fourth.
TEST(ListWalkerBuilders, WordAndIntegerFunctions) {
  RunCases({
      {"add in LD", G3, 1, N, {{200, {R(1), R(2)}, {R(3)}}}, 1, {"200 R1:3/2 R2:3/2 R3:3/2"}},
      {"add in IL stores ENO",
       G3,
       2,
       N,
       {{200, {R(1), R(2)}, {R(3)}}},
       1,
       {"200 R1:3/2 R2:3/2 R3:3/2", "hint 24=0", "13 M1001:1/2"}},
      {"bit operand of a function becomes a word",
       G3,
       1,
       N,
       {{200, {I(17), R(2)}, {Q(1)}}},
       1,
       {"200 I17:3/2 R2:3/2 Q1:3/2"}},
      {"compare in IL loads %S7 first",
       G3,
       2,
       N,
       {{203, {R(1), R(2)}}},
       1,
       {"7 S7:1/1", "203 R1:3/2 R2:3/2", "hint 24=0", "13 M1001:1/2"}},
      {"move sized from its length",
       G3,
       1,
       N,
       {{202, {R(1), K(4)}, {R(10)}}},
       1,
       {"202 R1:3/8 #4:4/2 R10:3/2"}},
      {"shift: input 0 and output 1 sized from the length",
       G3,
       1,
       N,
       {{204, {R(1), R(2), K(3)}, {Q(1), R(5)}}},
       1,
       {"204 R1:3/6 R2:3/2 #3:4/2 R5:3/6"}},
      {"bit set in IL",
       G3,
       2,
       N,
       {{205, {R(1), K(5), K(2)}}},
       1,
       {"7 S7:1/1", "205 R1:3/4 #5:4/2 #2:4/2", "hint 24=0", "13 M1001:1/2"}},
      {"mask compare: word type, output 2 before output 1",
       G3,
       1,
       N,
       {{206, {R(1), R(2), R(3), R(4), K(2)}, {Q(1), R(10), R(11)}}},
       1,
       {"206 R1:3/4 R2:3/4 R3:3/4 R4:3/2 #2:4/2 R11:3/2 R10:3/2"}},
      {"three integer inputs",
       G3,
       1,
       N,
       {{261, {R(1), R(2), R(3)}}},
       1,
       {"261 R1:3/2 R2:3/2 R3:3/2"}},
      {"generation-2 add pads with a zero byte",
       G2,
       1,
       N,
       {{200, {R(1), R(2)}, {R(3)}}},
       1,
       {"200 R1:3/2 R2:3/2 R3:3/2 #0:8/1"}},
      {"generation-2 move",
       G2,
       1,
       N,
       {{233, {R(1), K(3)}, {R(10)}}},
       1,
       {"233 R1:3/6 #3:4/2 R10:3/2 #0:8/1"}},
      {"generation-2 three inputs: odd count padded",
       G2,
       1,
       N,
       {{261, {R(1), R(2), R(3)}}},
       1,
       {"261 R1:3/2 R2:3/2 R3:3/2 #0:8/1"}},
  });
}

// On generation 3 a 4-byte input becomes a low and a high word, while a 4-byte output stays one
// operand. The interleaving differs by instruction: add gives low, low, high, high, but multiply
// keeps each input's pair together. For 0.1f, 0x3DCCCCCD splits into 0xCCCD = 52429 and 0x3DCC =
// 15820. A DINT constant keeps its signed value in the low operand, so -1 gives -1 and 65535.
// Generation 2 accepts 65535 but refuses -65536 before anything is logged.
TEST(ListWalkerBuilders, DintAndRealSplits) {
  RunCases({
      {"DINT add: low words, then high words",
       G3,
       1,
       N,
       {{210, {R(1, 4), R(3, 4)}, {R(5, 4)}}},
       1,
       {"210 R1:3/2 R3:3/2 R2:3/2 R4:3/2 R5:3/4"}},
      {"DINT multiply: each input's words together",
       G3,
       1,
       N,
       {{211, {R(1, 4), R(3, 4)}, {R(5, 4)}}},
       1,
       {"211 R1:3/2 R2:3/2 R3:3/2 R4:3/2 R5:3/4"}},
      {"DINT move", G3, 1, N, {{212, {R(1, 4)}, {R(5, 4)}}}, 1, {"212 R1:3/2 R2:3/2 R5:3/4"}},
      {"DINT compare",
       G3,
       1,
       N,
       {{213, {R(1, 4), R(3, 4)}}},
       1,
       {"213 R1:3/2 R3:3/2 R2:3/2 R4:3/2"}},
      {"DINT range: inputs 0 and 2, then input 1",
       G3,
       1,
       N,
       {{214, {R(1, 4), R(3, 4), R(5, 4)}}},
       1,
       {"214 R1:3/2 R5:3/2 R2:3/2 R6:3/2 R3:3/2 R4:3/2"}},
      {"DINT constant -1",
       G3,
       1,
       N,
       {{212, {KD(-1)}, {R(5, 4)}}},
       1,
       {"212 #-1:4/2 #65535:4/2 R5:3/4"}},
      {"DINT on a bit area: high word 16 bits on",
       G3,
       1,
       N,
       {{212, {M(17, 4)}, {R(5, 4)}}},
       1,
       {"212 M17:3/2 M33:3/2 R5:3/4"}},
      {"REAL compare of -2.5",
       G3,
       1,
       N,
       {{221, {R(1, 4), KR(-2.5f)}}},
       1,
       {"221 R1:3/2 R2:3/2 #0:4/2 #49184:4/2"}},
      {"REAL of 0.1",
       G3,
       1,
       N,
       {{222, {KR(0.1f)}, {R(5, 4)}}},
       1,
       {"222 #52429:4/2 #15820:4/2 R5:3/4"}},
      {"REAL -0.0 becomes +0.0",
       G3,
       1,
       N,
       {{223, {KRBits(0x80000000u)}, {R(5)}}},
       1,
       {"223 #0:4/2 #0:4/2 R5:3/2"}},
      {"REAL smallest subnormal",
       G3,
       1,
       N,
       {{223, {KRBits(1)}, {R(5)}}},
       1,
       {"223 #1:4/2 #0:4/2 R5:3/2"}},
      {"REAL largest value",
       G3,
       1,
       N,
       {{223, {KRBits(0x7F7FFFFFu)}, {R(5)}}},
       1,
       {"223 #65535:4/2 #32639:4/2 R5:3/2"}},
      {"generation-2 DINT stays whole",
       G2,
       1,
       N,
       {{212, {R(1, 4)}, {R(5, 4)}}},
       1,
       {"212 R1:3/4 R5:3/4"}},
      {"generation-2 DINT compare",
       G2,
       1,
       N,
       {{213, {R(1, 4), R(3, 4)}}},
       1,
       {"213 R1:3/4 R3:3/4"}},
      {"generation-2 three DINTs",
       G2,
       1,
       N,
       {{210, {R(1, 4), R(3, 4), R(5, 4)}}},
       1,
       {"210 R1:3/4 R3:3/4 R5:3/4 #0:8/1"}},
      {"generation-2 DINT constant 65535 is a constant word",
       G2,
       1,
       N,
       {{212, {KD(65535)}, {R(5, 4)}}},
       1,
       {"212 #65535:3/4 R5:3/4"}},
      {"generation-2 DINT constant -65536 is refused",
       G2,
       1,
       N,
       {{212, {KD(-65536)}, {R(5, 4)}}},
       0,
       {}},
  });
}

// Loads and stores become moves to and from the accumulator %R9001, each after a load of %S7. The
// word store 242 fails as the first instruction, with an empty log, whereas the DINT and REAL
// stores 243 and 244 are accepted there and announce themselves with hint 18 or 19. Their length
// is 2 words for the 4-byte target. The kind of the length operand depends on the CPU: 7 on
// generation 3, 4 or 3 on generation 2.
TEST(ListWalkerBuilders, IlLoadsAndStores) {
  RunCases({
      {"integer load, integer store",
       G3,
       2,
       N,
       {{240, {R(7)}}, {241, {}, {R(8)}}},
       1,
       {"7 S7:1/1", "235 R7:3/2 #1:7/2 R9001:3/2", "7 S7:1/1", "235 R9001:3/2 #1:7/2 R8:3/2"}},
      {"word store before any load is refused", G3, 2, N, {{242, {}, {R(8)}}}, 0, {}},
      {"DINT store",
       G3,
       2,
       N,
       {{243, {}, {R(20, 4)}}},
       1,
       {"hint 18=243", "7 S7:1/1", "233 R9001:3/2 #2:7/0 R20:3/4"}},
      {"REAL store",
       G3,
       2,
       N,
       {{244, {}, {R(20, 4)}}},
       1,
       {"hint 19=244", "7 S7:1/1", "233 R9001:3/2 #2:7/0 R20:3/4"}},
      {"generation-2 integer load",
       G2,
       2,
       N,
       {{240, {R(7)}}},
       1,
       {"7 S7:1/1", "235 R7:3/2 #1:4/2 R9001:3/2 #0:8/1"}},
      {"generation-2 DINT store",
       G2,
       2,
       N,
       {{243, {}, {R(20, 4)}}},
       1,
       {"hint 18=243", "7 S7:1/1", "233 R9001:3/2 #2:3/0 R20:3/4 #0:8/1"}},
  });
}

}  // namespace
