// listwalker_ilflow_test.cpp - the IL flow and boolean block builders as
// tables: the hints and proxies the list walker hands to the encoder for the
// return, conditional return, call and jump, the ends of the XOR and NOT
// nestings, XOR with a bit and NOT, in both generations; their refusals
// (internal error, the compile-type-2 user errors, nothing after the first
// failure); and whole block files of two IL blocks read through the text form.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "text/blocktext.h"
#include "listcompile/builder_cases.h"
#include "listcompile/ebin_compilelistwalker_faults.h"
#include "listcompile/listwalker_fixture.h"

namespace {

using namespace lw_test;
using namespace builder_cases;

// A boolean nesting hint item in the list.
constexpr MoxInstrId kHintItem = -1;

struct Case {
  const char* name;
  const char* cpu;
  ECompileType type;
  std::vector<Ins> list;
  int ok;
  std::vector<std::string> log;  // without the accumulator hints and the end
  int boolMaxNesting = 4;
  int userError = 0;  // the compile-type-2 error posted, when not 0
};

// Instruction ids of the test sets.
constexpr MoxInstrId kLd = 7, kSt = 13, kLbl = 25, kIlRet = 176, kRetC = 177, kRetCN = 178,
                     kCalC = 179, kCalCN = 180, kJmpC = 174, kJmpCN = 175, kXorBlk = 64,
                     kXorNBlk = 157, kAndNBlk = 155, kOrNBlk = 156, kXor = 62, kXorN = 63,
                     kNot = 173;

// The always-on load, the ENO storage and the boolean accumulator slots of
// the harness's regions (boolean region %M1001: ENO at 1001, slot k at 1002 + k).
const std::string kOn = "7 S7:1/1";
std::string Eno(int id) { return std::to_string(id) + " M1001:1/2"; }
// Through the accumulator setters (size 2) and as the XOR and NOT forms
// build them (size 0).
std::string Acc(int id, int k) { return std::to_string(id) + " M" + std::to_string(1002 + k) + ":1/2"; }
std::string Slot(int id, int k) {
  return std::to_string(id) + " M" + std::to_string(1002 + k) + ":1/0";
}

void RunCases(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    Harness h(c.cpu, c.type);
    const auto nesting = static_cast<BYTE>(c.boolMaxNesting);
    _AccumulatorProxy regions{nesting, MOX_M, 1001, 4, MOX_R, 9001};
    h.project().VarDec().SetAccumulatorProxy(regions, ACCUM_TYPE_0);
    h.project().VarDec().SetAccumulatorProxy(regions, ACCUM_TYPE_1);
    EBlockDoc* b = h.Block("B", 2);
    data::ListBuilder l(b);
    for (const auto& i : c.list) {
      if (i.id == kHintItem)
        l.Hint(0, 0);
      else
        l.Instruction(i.id, i.in, i.out);
    }
    Result r = h.Compile(b);
    EXPECT_EQ(r.ok, c.ok) << c.name;
    EXPECT_EQ(WithoutEnd(WithoutAccumulatorHints(r.log)), c.log) << c.name;
    if (c.userError) {
      EXPECT_TRUE(r.Posted(c.userError)) << c.name;
    }
    if (!c.ok) {
      EXPECT_FALSE(r.pdtExists) << c.name;
    }
  }
}

TEST(ListWalkerIlFlow, ReturnsJumpToOneEndLabel) {
  RunCases({
      {"return: hint, always-on load, jump to the end label placed before the end",
       G3,
       N,
       {{kLd, {I(1)}}, {kIlRet}},
       1,
       {"7 I1:1/1", "hint 22=176", kOn, "26 #1:4/2", "hint 30=1", "25 #1:4/2"}},
      {"return and conditional return share the label, written once",
       G3,
       N,
       {{kLd, {I(1)}}, {kRetC}, {kLd, {I(2)}}, {kRetCN}, {kIlRet}},
       1,
       {"7 I1:1/1", "hint 29=177", Eno(13), Eno(7), "26 #1:4/2", "7 I2:1/1", "hint 29=178",
        Eno(13), Eno(8), "26 #1:4/2", "hint 22=176", kOn, "26 #1:4/2", "hint 30=1",
        "25 #1:4/2"}},
      {"conditional return before a store reloads the result",
       G3,
       N,
       {{kLd, {I(1)}}, {kRetC}, {kSt, {}, {Q(1)}}},
       1,
       {"7 I1:1/1", "hint 29=177", Eno(13), Eno(7), "26 #1:4/2", "hint 20=0", Eno(7),
        "13 Q1:1/1", "hint 30=1", "25 #1:4/2"}},
      {"generation 2: the same sequence",
       G2,
       N,
       {{kLd, {I(1)}}, {kRetCN}},
       1,
       {"7 I1:1/1", "hint 29=178", Eno(13), Eno(8), "26 #1:4/2", "hint 30=1", "25 #1:4/2"}},
      {"compile type 2: no hints reach the file, the jumps stay",
       G3,
       T2,
       {{kLd, {I(1)}}, {kRetC}, {kIlRet}},
       1,
       {"7 I1:1/1", Eno(13), Eno(7), "26 #1:4/2", kOn, "26 #1:4/2", "25 #1:4/2"}},
  });
}

TEST(ListWalkerIlFlow, ConditionalCallsAndJumps) {
  RunCases({
      {"call when true, generation 3: one operand",
       G3,
       N,
       {{kLd, {I(1)}}, {kCalC, {K(4)}}},
       1,
       {"7 I1:1/1", "hint 23=179", Eno(13), Eno(7), "29 #4:4/2"}},
      {"call when false, generation 2: the number and a one-byte 0",
       G2,
       N,
       {{kLd, {I(1)}}, {kCalCN, {K(4)}}},
       1,
       {"7 I1:1/1", "hint 23=180", Eno(13), Eno(8), "29 #4:4/2 #0:8/1"}},
      {"call before a store reloads the result",
       G3,
       N,
       {{kLd, {I(1)}}, {kCalC, {K(4)}}, {kSt, {}, {Q(1)}}},
       1,
       {"7 I1:1/1", "hint 23=179", Eno(13), Eno(7), "29 #4:4/2", "hint 20=0", Eno(7),
        "13 Q1:1/1"}},
      {"jump when true and when false to a label of the block",
       G3,
       N,
       {{kLd, {I(1)}}, {kJmpC, {K(3)}}, {kLd, {I(2)}}, {kJmpCN, {K(3)}}, {kLbl, {K(3)}}},
       1,
       {"7 I1:1/1", "hint 21=174", Eno(13), Eno(7), "26 #3:4/2", "7 I2:1/1", "hint 21=175",
        Eno(13), Eno(8), "26 #3:4/2", "25 #3:4/2"}},
      {"generation 2 jump: one operand", G2, N,
       {{kLd, {I(1)}}, {kJmpCN, {K(3)}}, {kLbl, {K(3)}}}, 1,
       {"7 I1:1/1", "hint 21=175", Eno(13), Eno(8), "26 #3:4/2", "25 #3:4/2"}},
      {"a call without its number is refused before its hint",
       G3,
       N,
       {{kLd, {I(1)}}, {kCalC}},
       0,
       {"7 I1:1/1"}},
  });
}

TEST(ListWalkerIlFlow, BooleanBlocks) {
  const std::vector<std::string> xorEnd = {Acc(13, 0), "22", Acc(13, 1), Acc(12, 0), Acc(8, 1),
                                           Acc(11, 0), "20"};
  const std::vector<std::string> xorNotEnd = {Acc(13, 0), "22", Acc(13, 1), Acc(11, 0),
                                              Acc(8, 1),  Acc(12, 0), "20"};
  auto seq = [](std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  RunCases({
      {"end of an XOR nesting",
       G3,
       N,
       {{kLd, {I(1)}}, {kHintItem}, {kLd, {I(2)}}, {kXorBlk}},
       1,
       seq({"7 I1:1/1", "hint 0=0", "7 I2:1/1", "hint 26=64"}, xorEnd)},
      {"end of an XOR NOT nesting, generation 2",
       G2,
       N,
       {{kLd, {I(1)}}, {kLd, {I(2)}}, {kXorNBlk}},
       1,
       seq({"7 I1:1/1", "7 I2:1/1", "hint 26=157"}, xorNotEnd)},
      {"end of an AND NOT and an OR NOT nesting",
       G3,
       N,
       {{kLd, {I(1)}}, {kLd, {I(2)}}, {kAndNBlk}, {kLd, {I(3)}}, {kOrNBlk}},
       1,
       {"7 I1:1/1", "7 I2:1/1", "hint 25=155", Acc(13, 0), "22", Acc(8, 0), "19", "7 I3:1/1",
        "hint 25=156", Acc(13, 0), "22", Acc(8, 0), "20"}},
      {"XOR and XOR NOT with a bit at no nesting: slots 0 and 1",
       G3,
       N,
       {{kLd, {I(1)}}, {kXor, {I(2)}}, {kXorN, {I(3)}}},
       1,
       {"7 I1:1/1", "hint 8=62", Slot(13, 0), "12 I2:1/1", Slot(13, 1), "22", Slot(8, 0),
        "11 I2:1/1", Slot(9, 1), "hint 8=63", Slot(13, 0), "11 I3:1/1", Slot(13, 1), "22",
        Slot(8, 0), "12 I3:1/1", Slot(9, 1)}},
      {"XOR with a bit after a nesting (level 0): slots 1 and 2",
       G2,
       N,
       {{kLd, {I(1)}}, {kLd, {I(2)}}, {kAndNBlk}, {kXor, {I(3)}}},
       1,
       {"7 I1:1/1", "7 I2:1/1", "hint 25=155", Acc(13, 0), "22", Acc(8, 0), "19", "hint 8=62",
        Slot(13, 1), "12 I3:1/1", Slot(13, 2), "22", Slot(8, 1), "11 I3:1/1", Slot(9, 2)}},
      {"NOT at no nesting: slot 0, and after a nesting: slot 1",
       G3,
       N,
       {{kLd, {I(1)}}, {kNot}, {kLd, {I(2)}}, {kOrNBlk}, {kNot}},
       1,
       {"7 I1:1/1", "hint 9=173", Slot(13, 0), "22", Slot(8, 0), "7 I2:1/1", "hint 25=156",
        Acc(13, 0), "22", Acc(8, 0), "20", "hint 9=173", Slot(13, 1), "22", Slot(8, 1)}},
  });
}

TEST(ListWalkerIlFlow, Refusals) {
  RunCases({
      {"XOR block under compile type 2: 8280, nothing emitted",
       G3, T2, {{kLd, {I(1)}}, {kLd, {I(2)}}, {kXorBlk}}, 0, {"7 I1:1/1", "7 I2:1/1"}, 4, 8280},
      {"XOR with a bit under compile type 2: 8280",
       G3, T2, {{kLd, {I(1)}}, {kXor, {I(2)}}}, 0, {"7 I1:1/1"}, 4, 8280},
      {"NOT block under compile type 2: 8281",
       G2, T2, {{kLd, {I(1)}}, {kLd, {I(2)}}, {kOrNBlk}}, 0, {"7 I1:1/1", "7 I2:1/1"}, 4, 8281},
      {"NOT under compile type 2: 8282", G3, T2, {{kLd, {I(1)}}, {kNot}}, 0, {"7 I1:1/1"}, 4,
       8282},
      {"XOR with a bit needs a maximum nesting of k + 1: 1 is enough at no nesting",
       G3, N, {{kLd, {I(1)}}, {kXor, {I(2)}}}, 1,
       {"7 I1:1/1", "hint 8=62", Slot(13, 0), "12 I2:1/1", Slot(13, 1), "22", Slot(8, 0),
        "11 I2:1/1", Slot(9, 1)}, 1},
      {"... but not after a nesting (k = 1): internal error before the hint",
       G3, N, {{kLd, {I(1)}}, {kLd, {I(2)}}, {kAndNBlk}, {kXor, {I(3)}}}, 0,
       {"7 I1:1/1", "7 I2:1/1", "hint 25=155", Acc(13, 0), "22", Acc(8, 0), "19"}, 1},
      {"NOT needs a maximum nesting of k: after a nesting 1 is enough",
       G3, N, {{kLd, {I(1)}}, {kLd, {I(2)}}, {kAndNBlk}, {kNot}}, 1,
       {"7 I1:1/1", "7 I2:1/1", "hint 25=155", Acc(13, 0), "22", Acc(8, 0), "19", "hint 9=173",
        Slot(13, 1), "22", Slot(8, 1)}, 1},
      // Refused at the jump before any code is made.
      {"a jump to a label the block lacks is refused", G3, N,
       {{kLd, {I(1)}}, {kJmpC, {K(9)}}}, 0, {}},
  });
}

// The builders check the instruction's own id: an IL form on an id they do
// not know is an internal error naming it, and nothing is emitted for it.
// The ids take no operands in the set: written without any, they pass the
// operand contract and reach their builder.
TEST(ListWalkerIlFlow, UnknownIdsAreInternalErrors) {
  constexpr MoxInstrId kRetX = 802, kCallX = 803, kJmpX = 804, kXorBlkX = 805, kNotBlkX = 806,
                       kXorX = 807;
  for (MoxInstrId id : {kRetX, kCallX, kJmpX, kXorBlkX, kNotBlkX, kXorX}) {
    Harness h("MOX-1X", N);
    EBlockDoc* b = h.Block("B", 2);
    data::ListBuilder l(b);
    l.Instruction(kLd, {I(1)});
    l.Instruction(id, {});
    lw_test::DebugCapture debug;
    Result r = h.Compile(b);
    EXPECT_EQ(r.ok, 0) << id;
    EXPECT_TRUE(debug.Names(logic_compiler::list_faults::kIdNotHandled,
                            logic_compiler::kUnitListWalker))
        << id << ": " << debug.text();
    EXPECT_EQ(WithoutAccumulatorHints(r.log), std::vector<std::string>{"7 I1:1/1"}) << id;
    EXPECT_FALSE(r.pdtExists) << id;
  }
}

}  // namespace
