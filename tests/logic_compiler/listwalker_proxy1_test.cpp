// listwalker_proxy1_test.cpp - the builders of the generation-2 label, jump,
// MCR and call, control blocks, shift registers, DINT searches, REAL into
// the accumulator, requests, block moves and clear, scale and drum, as
// tables: the proxies and hints the list walker hands to the encoder, in
// order, and the refusals (internal error, nothing after the first failure).
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "listwalker_fixture.h"

namespace {

using namespace lw_test;

// Checks the operand lists built for the larger functions, and how a compile stops when one cannot
// be built. Each test gives RunCases a table, and each row is compiled in its own harness; the log
// is then compared entry by entry, and a refused block must also leave no output. The log holds
// whatever was passed on before a failure, so a refusal row shows how far the builder got. The
// helpers after RunCases join expected fragments, because the IL forms mostly wrap the ladder
// operand list in a load of %S7 and an ENO store.
EOperand I(int n) { return data::Bit(MOX_I, n); }
EOperand Q(int n) { return data::Bit(MOX_Q, n); }
// A single bit, as opposed to the word form M on the same area. The shift register and the bit
// sequencer take their %M array this way and work out its size from the length operand.
EOperand MB(int n) { return data::Bit(MOX_M, n); }
EOperand M(int n, unsigned size = 2) { return data::Word(MOX_M, n, size); }
EOperand R(int n, unsigned size = 2) { return data::Word(MOX_R, n, size); }
EOperand K(std::int32_t v) { return data::Constant(v); }
// A generation-3 block move or search splits this into two operands; generation 2 passes it whole,
// as #700:3/4 in the DINT add.
EOperand KD(std::int32_t v) { return data::Constant(v, PROXY_OP_DINT_CONST, 4); }
EOperand KR(float f) {
  std::int32_t bits = 0;
  // Keeps the IEEE pattern rather than the number, so 1.5f is carried as 0x3FC00000 and splits
  // into 0 and 0x3FC0 = 16320.
  std::memcpy(&bits, &f, sizeof bits);
  return data::Constant(bits, PROXY_OP_REAL_CONST, 4);
}
// A power-flow input: an operand without memory.
EOperand F() { return EOperand{}; }

struct Ins {
  // Implicit on purpose of the brace lists in the tables; the drum cases call it by name instead,
  // to reuse one operand list under another id.
  Ins(MoxInstrId i, std::vector<EOperand> inputs = {}, std::vector<EOperand> outputs = {})
      : id(i), in(std::move(inputs)), out(std::move(outputs)) {}
  MoxInstrId id;
  std::vector<EOperand> in, out;
};

// Filled by position in the tables, so the field order must stay as it is.
struct Case {
  const char* name;
  const char* cpu;
  int language;  // 1 LD, 2 IL
  ECompileType type;
  std::vector<Ins> list;
  int ok;
  // On a refused row these are the entries logged before the failure: empty when the builder stops
  // at once, or just the loads when it stops later.
  std::vector<std::string> log;  // without the IL accumulator hints and the end
};

// T2 rows show which entries depend on the compile type: the IL scale and drum lose their hints,
// while the %S7 load before an MCR or a scale stays.
constexpr ECompileType N = COMPILE_TYPE_NORMAL, T2 = COMPILE_TYPE_IL_AS_LD;
const char* const G3 = "MOX-1L";
const char* const G2 = "KVTC2-R1L";
const char* const G3X = "MOX-1X";     // forms with faults
const char* const G2X = "KVTC2-R1X";  // ENDMCR of rule 56, MCR rule on another id, a drum

// Instruction ids of the test sets.
constexpr MoxInstrId kLbl = 25, kJmp = 26, kMcr = 27, kEndMcr = 28, kCall = 29, kMcrN = 331,
                     kJmpN = 333, kLblN = 344, kAddDint = 319, kShiftW = 267, kShiftB = 268,
                     kPid = 300, kBitSeq = 301, kSearch = 302, kIlSearch = 303, kRealAcc = 304,
                     kSvcReq = 306, kSer = 307, kCommReq = 308, kIlCommReq = 309, kMoveInt = 310,
                     kMoveReal = 311, kMoveDint = 312, kMoveDword = 313, kClear = 314, kScale = 315,
                     kIlScale = 316, kDrum = 317, kIlDrum = 318;
// Placed after an IL function to provoke the reload of its ENO result, since AND needs the current
// result. A plain load in the same place gets no reload.
constexpr MoxInstrId kAnd = 11;

void RunCases(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    // Compile state such as a pending ENO result must not pass from one row to the next, hence a
    // harness for each row.
    Harness h(c.cpu, c.type);
    EBlockDoc* b = h.Block("B", c.language);
    data::ListBuilder l(b);
    for (const auto& i : c.list) l.Instruction(i.id, i.in, i.out);
    Result r = h.Compile(b);
    EXPECT_EQ(r.ok, c.ok) << c.name;
    std::vector<std::string> log;
    // Drops the two accumulator hints by prefix, and hint 12 only with the value 4. A different
    // nesting value stays in the log and makes the row fail.
    for (const auto& s : r.log)
      if (s.rfind("hint 10 ", 0) != 0 && s.rfind("hint 11 ", 0) != 0 && s != "hint 12=4")
        log.push_back(s);
    EXPECT_EQ(WithoutEnd(log), c.log) << c.name;
    // A failed compile must not leave a partial block behind, even when the log shows that some
    // entries had already been passed on.
    if (!c.ok) {
      EXPECT_FALSE(r.pdtExists) << c.name;
    }
  }
}

// The seven constants of a 32-bit block move as the encoder gets them.
std::string Halves(const std::vector<std::pair<std::int32_t, std::int32_t>>& pairs) {
  // Each pair gives the low half, then the high half, both with kind 7 and size 255. Every operand
  // starts with a blank, so the result can be appended directly to the destination: " #0:7/255
  // #16256:7/255" for 1.0f.
  std::string s;
  for (const auto& [lo, hi] : pairs)
    s += " #" + std::to_string(lo) + ":7/255 #" + std::to_string(hi) + ":7/255";
  return s;
}

// The tail of an IL function under the normal compile type. T2 rows write out the store alone,
// because the hint is missing there.
const std::vector<std::string> kEnoStore = {"hint 24=0", "13 M1001:1/2"};
// The first list is taken by value and extended, so shared lists such as kEnoStore stay unchanged
// and calls can be nested: operation, store, then reload.
std::vector<std::string> Then(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Shows the extra one-byte operands of kind 8: 4 after an MCR number, 3 after an ENDMCR number and
// 0 after a call number. In IL the jump, the nested MCR and the call load %S7 first; labels,
// ENDMCR and the non-nested MCR do not. That order shows in the failures: a call without its
// number has already logged the load, whereas the rule on id 909 stops with an empty log.
TEST(ListWalkerProxyBuilders, Generation2LabelJumpMcrAndCall) {
  RunCases({
      {"label and jump in LD",
       G2,
       1,
       N,
       {{kJmp, {K(3)}}, {kLbl, {K(3)}}},
       1,
       {"26 #3:4/2", "25 #3:4/2"}},
      {"jump in IL loads %S7 first, the label never",
       G2,
       2,
       N,
       {{kJmp, {K(3)}}, {kLbl, {K(3)}}},
       1,
       {"7 S7:1/1", "26 #3:4/2", "25 #3:4/2"}},
      {"numbered jump and label",
       G2,
       2,
       N,
       {{kJmpN, {K(9)}}, {kLblN, {K(9)}}},
       1,
       {"7 S7:1/1", "333 #9:4/2", "344 #9:4/2"}},
      {"label number forced to an integer constant", G2, 1, N, {{kLbl, {R(4)}}}, 1, {"25 #4:4/2"}},
      {"MCR in LD: the number, then the constant 4",
       G2,
       1,
       N,
       {{kMcr, {K(2)}}},
       1,
       {"27 #2:4/2 #4:8/1"}},
      {"MCR in IL", G2, 2, N, {{kMcr, {K(2)}}}, 1, {"7 S7:1/1", "27 #2:4/2 #4:8/1"}},
      {"MCR under compile type 2 also loads %S7",
       G2,
       2,
       T2,
       {{kMcr, {K(2)}}},
       1,
       {"7 S7:1/1", "27 #2:4/2 #4:8/1"}},
      {"ENDMCR in IL: the constant 3, no load",
       G2X,
       2,
       N,
       {{kEndMcr, {K(2)}}},
       1,
       {"28 #2:4/2 #3:8/1"}},
      {"the nested-MCR rule on another id is refused", G2X, 1, N, {{909, {K(2)}}}, 0, {}},
      {"non-nested MCR", G2, 2, N, {{kMcrN, {K(5)}}}, 1, {"331 #5:4/2"}},
      {"call: a one-byte zero as operand 1", G2, 1, N, {{kCall, {K(4)}}}, 1, {"29 #4:4/2 #0:8/1"}},
      {"call in IL", G2, 2, N, {{kCall, {K(4)}}}, 1, {"7 S7:1/1", "29 #4:4/2 #0:8/1"}},
      {"call without its number fails after the load", G2, 2, N, {{kCall}}, 0, {"7 S7:1/1"}},
      {"generation-2 DINT add of two inputs",
       G2,
       1,
       N,
       {{kAddDint, {R(1, 4), KD(700)}, {R(5, 4)}}},
       1,
       {"319 R1:3/4 #700:3/4 R5:3/4 #0:8/1"}},
  });
}

// Array sizes follow from the length operand, so it has to be a constant for the bit sequencer.
// Its 20 bits round up to two words, 4 bytes, and 33 bits to three words, 6 bytes. A bit shift
// register in %M instead gives the size in bits, 20, but in %R it uses whole words again. The
// operand kind also differs by CPU: 10 for %M on generation 3, 1 on generation 2. Power-flow
// inputs made by F() take no place in the operand list.
TEST(ListWalkerProxyBuilders, ControlBlocksAndShiftRegisters) {
  RunCases({
      {"PID: inputs 1 and 2, the 80-byte control block, the output",
       G3,
       1,
       N,
       {{kPid, {R(100), R(1), R(2)}, {R(3)}}},
       1,
       {"300 R1:3/2 R2:3/2 R100:3/80 R3:3/2"}},
      {"generation-2 PID",
       G2,
       1,
       N,
       {{kPid, {R(100), R(1), R(2)}, {R(3)}}},
       1,
       {"300 R1:3/2 R2:3/2 R100:3/80 R3:3/2"}},
      {"PID without a control block is refused before any operand",
       G3X,
       1,
       N,
       {{901, {R(100), R(1), R(2)}, {R(3)}}},
       0,
       {}},
      {"bit sequencer on a bit area: bits to whole words",
       G3,
       1,
       N,
       {{kBitSeq, {R(100), F(), F(), R(1), MB(17), K(20)}}},
       1,
       {"301 R1:3/2 M17:3/4 #20:4/2 R100:3/6"}},
      {"bit sequencer on a word area",
       G3,
       1,
       N,
       {{kBitSeq, {R(100), F(), F(), R(1), R(50), K(33)}}},
       1,
       {"301 R1:3/2 R50:3/6 #33:4/2 R100:3/6"}},
      {"bit sequencer of a length that is no constant",
       G3,
       1,
       N,
       {{kBitSeq, {R(100), F(), F(), R(1), R(50), R(9)}}},
       0,
       {}},
      {"bit shift register in %M: size in bits, kind 10",
       G3,
       1,
       N,
       {{kShiftB, {F(), I(1), MB(17), K(20)}, {Q(1)}}},
       1,
       {"268 I1:10/1 M17:10/20 #20:4/2 Q1:10/1"}},
      {"bit shift register in %R: whole words, kinds kept",
       G3,
       1,
       N,
       {{kShiftB, {F(), R(1), R(5), K(20)}, {R(9)}}},
       1,
       {"268 R1:3/2 R5:3/4 #20:4/2 R9:3/2"}},
      {"generation-2 bit shift register in %M: kind 1",
       G2,
       1,
       N,
       {{kShiftB, {F(), I(1), MB(17), K(20)}, {Q(1)}}},
       1,
       {"268 I1:1/1 M17:1/20 #20:4/2 Q1:1/1"}},
      {"generation-2 bit shift register in %R: kind 9",
       G2,
       1,
       N,
       {{kShiftB, {F(), R(1), R(5), K(20)}, {R(9)}}},
       1,
       {"268 R1:9/2 R5:9/4 #20:4/2 R9:9/2"}},
      {"word shift register of 10 words",
       G3,
       1,
       N,
       {{kShiftW, {F(), R(1), R(10), K(10)}, {R(20)}}},
       1,
       {"267 R1:3/2 R10:3/20 #10:4/2 R20:3/2"}},
      {"generation-2 word shift register",
       G2,
       1,
       N,
       {{kShiftW, {F(), R(1), R(10), K(10)}, {R(20)}}},
       1,
       {"267 R1:3/2 R10:3/20 #10:4/2 R20:3/2"}},
      {"bit shift register rule on id 904 is refused",
       G3X,
       1,
       N,
       {{904, {F(), I(1), MB(17), K(20)}, {Q(1)}}},
       0,
       {}},
      {"word shift register rule on id 905 is refused",
       G3X,
       1,
       N,
       {{905, {F(), R(1), R(10), K(10)}, {R(20)}}},
       0,
       {}},
  });
}

// The index output is found whether or not the found bit %Q1 precedes it, and %Q1 itself is not
// passed. Generation 3 splits the searched value into two words; generation 2 keeps it whole and
// adds a zero byte, which makes six operands in both.
TEST(ListWalkerProxyBuilders, DintSearches) {
  // Five DINTs make a table of 4 x 5 = 20 bytes. The IL-direct instruction 303 is passed on under
  // the ladder id 302, so the same text serves both forms.
  const char* ladder = "302 R1:3/20 R2:3/2 R10:3/2 R11:3/2 #5:4/2 R20:3/2";
  RunCases({
      {"ladder search: table sized 4 x length, the value split",
       G3,
       1,
       N,
       {{kSearch, {R(1), R(2), R(10, 4), K(5)}, {Q(1), R(20)}}},
       1,
       {ladder}},
      {"ladder search as the decompiler rebuilds it (index output only)",
       G3,
       1,
       N,
       {{kSearch, {R(1), R(2), R(10, 4), K(5)}, {R(20)}}},
       1,
       {ladder}},
      {"ladder search of a DINT constant",
       G3,
       1,
       N,
       {{kSearch, {R(1), R(2), KD(70000), K(5)}, {Q(1), R(20)}}},
       1,
       {"302 R1:3/20 R2:3/2 #70000:4/2 #1:4/2 #5:4/2 R20:3/2"}},
      {"generation-2 ladder search: the value whole, a zero byte",
       G2,
       1,
       N,
       {{kSearch, {R(1), R(2), R(10, 4), K(5)}, {Q(1), R(20)}}},
       1,
       {"302 R1:3/20 R2:3/2 R10:3/4 #5:4/2 R20:3/2 #0:8/1"}},
      {"IL-direct search: load, the IL form, ENO store, ENO reload before AND",
       G3,
       2,
       N,
       {{kIlSearch, {R(1), R(2), R(10, 4), K(5)}, {R(20)}}, {kAnd, {I(2)}}},
       1,
       Then(Then({"7 S7:1/1", ladder}, kEnoStore), {"hint 33=0", "7 M1001:1/2", "11 I2:1/1"})},
      {"generation-2 IL-direct search before a load: no reload",
       G2,
       2,
       N,
       {{kIlSearch, {R(1), R(2), R(10, 4), K(5)}, {R(20)}}, {7, {I(2)}}},
       1,
       Then({"7 S7:1/1", "302 R1:3/20 R2:3/2 R10:3/4 #5:4/2 R20:3/2 #0:8/1"},
            {"hint 24=0", "13 M1001:1/2", "7 I2:1/1"})},
      {"IL-direct search without an IL form is refused",
       G3X,
       2,
       N,
       {{908, {R(1), R(2), R(10, 4), K(5)}, {R(20)}}},
       0,
       {}},
  });
}

// The instruction is passed on as 222, with the accumulator as a 4-byte destination: a REAL takes
// the two words %R9001 and %R9002. The source is split low word first, so 1.5f = 0x3FC00000 gives
// 0 and 16320.
TEST(ListWalkerProxyBuilders, RealIntoTheAccumulator) {
  RunCases({
      {"REAL into the current integer accumulator",
       G3,
       2,
       N,
       {{kRealAcc, {R(40, 4)}}},
       1,
       Then({"7 S7:1/1", "222 R40:3/2 R41:3/2 R9001:3/4"}, kEnoStore)},
      {"REAL constant",
       G3,
       2,
       N,
       {{kRealAcc, {KR(1.5f)}}},
       1,
       Then({"7 S7:1/1", "222 #0:4/2 #16320:4/2 R9001:3/4"}, kEnoStore)},
  });
}

// In IL these requests load %S7, run, store ENO and load it again before an AND. The load is
// passed on before the operands are checked, so a service request without its second operand fails
// with the load already in the log. Instruction 309 is passed on as 308, with the same operands.
TEST(ListWalkerProxyBuilders, RequestsAndTheSequentialEventRecord) {
  // The last entry is the AND itself; the two before it bring back the stored ENO. This reload
  // carries hint 33, not the hint 20 that follows a timer.
  const std::vector<std::string> reload = {"hint 33=0", "7 M1001:1/2", "11 I2:1/1"};
  RunCases({
      {"service request", G3, 1, N, {{kSvcReq, {K(7), R(10)}}}, 1, {"306 #7:4/2 R10:3/2"}},
      {"service request in IL",
       G3,
       2,
       N,
       {{kSvcReq, {K(7), R(10)}}},
       1,
       Then({"7 S7:1/1", "306 #7:4/2 R10:3/2"}, kEnoStore)},
      {"generation-2 service request",
       G2,
       1,
       N,
       {{kSvcReq, {K(7), R(10)}}},
       1,
       {"306 #7:4/2 R10:3/2"}},
      {"a failure after the load leaves the load", G3, 2, N, {{kSvcReq, {K(7)}}}, 0, {"7 S7:1/1"}},
      {"sequential event record", G3, 1, N, {{kSer, {R(10)}}}, 1, {"307 R10:3/2"}},
      {"communication request: the third operand two words",
       G3,
       1,
       N,
       {{kCommReq, {R(1), R(2), R(3)}}},
       1,
       {"308 R1:3/2 R2:3/2 R3:3/4"}},
      {"generation-2 communication request: a zero byte",
       G2,
       1,
       N,
       {{kCommReq, {R(1), R(2), R(3)}}},
       1,
       {"308 R1:3/2 R2:3/2 R3:3/4 #0:8/1"}},
      {"communication request in IL: load, IL form, ENO store, reload",
       G3,
       2,
       N,
       {{kCommReq, {R(1), R(2), R(3)}}, {kAnd, {I(2)}}},
       1,
       Then(Then({"7 S7:1/1", "308 R1:3/2 R2:3/2 R3:3/4"}, kEnoStore), reload)},
      {"the complex type builds the same proxies",
       G3,
       2,
       N,
       {{kIlCommReq, {R(1), R(2), R(3)}}, {kAnd, {I(2)}}},
       1,
       Then(Then({"7 S7:1/1", "308 R1:3/2 R2:3/2 R3:3/4"}, kEnoStore), reload)},
      {"generation-2 communication request in IL",
       G2,
       2,
       N,
       {{kIlCommReq, {R(1), R(2), R(3)}}},
       1,
       Then({"7 S7:1/1", "308 R1:3/2 R2:3/2 R3:3/4 #0:8/1"}, kEnoStore)},
  });
}

// The destination size covers seven values: 7 x 2 = 14 bytes for integers and 7 x 4 = 28 for
// 32-bit values. Generation 3 puts the destination first, which with 14 halves makes 15 operands;
// generation 2 puts it after the seven integer constants. Block clear gets its fill value 0 from
// the builder, then the length, then the area, whose 8 words give 16 bytes.
TEST(ListWalkerProxyBuilders, BlockMovesAndBlockClear) {
  std::vector<EOperand> ints, reals, dints;
  for (int k = 1; k <= 7; ++k) {
    ints.push_back(K(k));
    // The first value differs from the other six, so a list passed in reverse order would fail.
    reals.push_back(KR(k == 1 ? 1.0f : -2.5f));
    dints.push_back(KD(k == 1 ? 70000 : -1));
  }
  const std::string intConsts = " #1:7/255 #2:7/255 #3:7/255 #4:7/255 #5:7/255 #6:7/255 #7:7/255";
  // The halves of 1.0f = 0x3F800000 are 0 and 0x3F80 = 16256. For 70000 the low operand keeps the
  // whole value, while the high one is 70000 >> 16 = 1.
  std::vector<std::pair<std::int32_t, std::int32_t>> realHalves = {{0, 16256}},
                                                     dintHalves = {{70000, 1}};
  for (int k = 2; k <= 7; ++k) {
    // -2.5f is 0xC0200000, so its high half is 0xC020 = 49184. In the same way, -1 gives -1 as the
    // low operand and 0xFFFF = 65535 as the high one.
    realHalves.emplace_back(0, 49184);
    dintHalves.emplace_back(-1, 65535);
  }
  RunCases({
      {"integer block move: destination first, kind-7 constants",
       G3,
       1,
       N,
       {{kMoveInt, ints, {R(10)}}},
       1,
       {"310 R10:3/14" + intConsts}},
      {"integer block move in IL",
       G3,
       2,
       N,
       {{kMoveInt, ints, {R(10)}}},
       1,
       Then({"7 S7:1/1", "310 R10:3/14" + intConsts}, kEnoStore)},
      {"REAL block move: 15 operands",
       G3,
       1,
       N,
       {{kMoveReal, reals, {R(10, 4)}}},
       1,
       {"311 R10:3/28" + Halves(realHalves)}},
      {"DINT block move",
       G3,
       1,
       N,
       {{kMoveDint, dints, {R(10, 4)}}},
       1,
       {"312 R10:3/28" + Halves(dintHalves)}},
      {"DWORD block move (rule 169) builds the DINT form",
       G3,
       1,
       N,
       {{kMoveDword, dints, {R(10, 4)}}},
       1,
       {"313 R10:3/28" + Halves(dintHalves)}},
      {"generation-2 integer block move: destination last",
       G2,
       1,
       N,
       {{kMoveInt, ints, {R(10)}}},
       1,
       {"310 #1:4/2 #2:4/2 #3:4/2 #4:4/2 #5:4/2 #6:4/2 #7:4/2 R10:3/14"}},
      {"block clear of 8 words",
       G3,
       1,
       N,
       {{kClear, {R(10), K(8)}}},
       1,
       {"314 #0:4/2 #8:7/255 R10:3/16"}},
      {"block clear in IL",
       G3,
       2,
       N,
       {{kClear, {R(10), K(8)}}},
       1,
       Then({"7 S7:1/1", "314 #0:4/2 #8:7/255 R10:3/16"}, kEnoStore)},
  });
}

// The step count sizes the drum operands: each table takes 2 bytes a step, and the step bits are
// rounded up to whole bytes. 12 and 16 steps both give 2 bytes at %M17, while 17 steps give 3
// bytes and 34-byte tables. The count must be a constant; in IL the check comes after the two
// input loads, which therefore remain in the log of that failure.
TEST(ListWalkerProxyBuilders, ScaleAndDrum) {
  const std::vector<EOperand> five = {R(1), R(2), R(3), R(4), R(5)};
  const std::string scaleIn = " R1:3/2 R2:3/2 R3:3/2 R4:3/2 R5:3/2";
  // Inputs 1 and 2 are power flow and are not passed on. Input 3, %R10, comes out first, ahead of
  // input 0, %R1.
  auto drum = [](EOperand steps, std::vector<EOperand> out) {
    return Ins(kDrum, {R(1), F(), F(), R(10), R(20), R(30), steps}, std::move(out));
  };
  // Here inputs 1 and 2 are real bits, loaded one after the other before the drum. There is no
  // word output, since the accumulator takes that place.
  auto ilDrum = [](EOperand steps) {
    return Ins(kIlDrum, {R(1), I(1), I(2), R(10), R(20), R(30), steps}, {Q(1), Q(2), Q(3), M(17)});
  };
  // The word %R40 comes first; in the IL form %R9001 stands in the same operand position.
  const std::vector<EOperand> drumOut = {R(40), Q(1), Q(2), Q(3), M(17)};
  // The IL instruction 318 is passed on under the ladder id 317. Both the normal and the T2 row
  // use this text, as the compile type changes the hints around the drum and not its operands.
  const std::string ilDrumCode =
      "317 R10:3/24 R1:3/2 R20:3/24 R30:3/24 #12:4/2 R9001:3/2 Q1:1/1 Q2:1/1 Q3:1/1 M17:3/2";
  RunCases({
      {"scale", G3, 1, N, {{kScale, five, {R(6)}}}, 1, {"315" + scaleIn + " R6:3/2"}},
      {"generation-2 scale: six operands, no padding",
       G2,
       1,
       N,
       {{kScale, five, {R(6)}}},
       1,
       {"315" + scaleIn + " R6:3/2"}},
      {"IL scale: hint, load, the accumulator as sixth operand",
       G3,
       2,
       N,
       {{kIlScale, five}},
       1,
       Then({"hint 32=316", "7 S7:1/1", "315" + scaleIn + " R9001:3/2"}, kEnoStore)},
      {"IL scale under compile type 2: no hints",
       G3,
       2,
       T2,
       {{kIlScale, five}},
       1,
       {"7 S7:1/1", "315" + scaleIn + " R9001:3/2", "13 M1001:1/2"}},
      {"generation-2 IL scale",
       G2,
       2,
       N,
       {{kIlScale, five}},
       1,
       Then({"hint 32=316", "7 S7:1/1", "315" + scaleIn + " R9001:3/2"}, kEnoStore)},
      {"IL scale without an IL form is refused before its hint", G3X, 2, N, {{906, five}}, 0, {}},
      {"drum of 12 steps: 24-byte tables, 2-byte bit array",
       G3,
       1,
       N,
       {drum(K(12), drumOut)},
       1,
       {"317 R10:3/24 R1:3/2 R20:3/24 R30:3/24 #12:4/2 R40:3/2 Q1:1/1 Q2:1/1 Q3:1/1 M17:3/2"}},
      {"drum of 16 steps",
       G3,
       1,
       N,
       {drum(K(16), drumOut)},
       1,
       {"317 R10:3/32 R1:3/2 R20:3/32 R30:3/32 #16:4/2 R40:3/2 Q1:1/1 Q2:1/1 Q3:1/1 M17:3/2"}},
      {"drum of 17 steps",
       G3,
       1,
       N,
       {drum(K(17), drumOut)},
       1,
       {"317 R10:3/34 R1:3/2 R20:3/34 R30:3/34 #17:4/2 R40:3/2 Q1:1/1 Q2:1/1 Q3:1/1 M17:3/3"}},
      {"a drum on generation 2 is refused",
       G2X,
       1,
       N,
       {Ins(910, drum(K(12), drumOut).in, drumOut)},
       0,
       {}},
      {"IL drum: hint, load of input 1, load of input 2, the drum",
       G3,
       2,
       N,
       {ilDrum(K(12))},
       1,
       Then({"hint 31=318", "7 I1:1/1", "7 I2:1/1", ilDrumCode}, kEnoStore)},
      {"IL drum under compile type 2",
       G3,
       2,
       T2,
       {ilDrum(K(12))},
       1,
       {"7 I1:1/1", "7 I2:1/1", ilDrumCode, "13 M1001:1/2"}},
      {"IL drum whose step count is no constant fails after its loads",
       G3,
       2,
       N,
       {ilDrum(R(5))},
       0,
       {"hint 31=318", "7 I1:1/1", "7 I2:1/1"}},
      {"IL drum without an IL form is refused",
       G3X,
       2,
       N,
       {Ins(907, ilDrum(K(12)).in, ilDrum(K(12)).out)},
       0,
       {}},
  });
}

}  // namespace
