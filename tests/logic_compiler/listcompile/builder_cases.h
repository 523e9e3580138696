// builder_cases.h - test helpers (test layer) for the list walker's builder
// tables: operand makers, the instruction list of a case, the compile of a
// list with the recording encoder, and the encoder log without the IL
// accumulator hints.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "listcompile/listwalker_fixture.h"

namespace builder_cases {

inline EOperand I(int n) { return data::Bit(MOX_I, n); }
inline EOperand Q(int n) { return data::Bit(MOX_Q, n); }
inline EOperand MB(int n) { return data::Bit(MOX_M, n); }
inline EOperand M(int n, unsigned size = 2) { return data::Word(MOX_M, n, size); }
inline EOperand R(int n, unsigned size = 2) { return data::Word(MOX_R, n, size); }
inline EOperand AI(int n) { return data::Word(MOX_AI, n); }
inline EOperand K(std::int32_t v) { return data::Constant(v); }
inline EOperand KD(std::int32_t v) { return data::Constant(v, PROXY_OP_DINT_CONST, 4); }
inline EOperand KRBits(std::uint32_t bits) {
  return data::Constant(static_cast<std::int32_t>(bits), PROXY_OP_REAL_CONST, 4);
}
inline EOperand KR(float f) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &f, sizeof bits);
  return KRBits(bits);
}
// A power-flow input: an operand without memory.
inline EOperand F() { return EOperand{}; }

// The compile types of the tables and the test CPUs of the two generations.
constexpr ECompileType N = COMPILE_TYPE_NORMAL, T2 = COMPILE_TYPE_IL_AS_LD;
const char* const G3 = "MOX-1L";
const char* const G2 = "KVTC2-R1L";

// One item of a case's list: an instruction with its operands, or, with
// hintMinor >= 0, an IL nesting hint item.
struct Ins {
  Ins(MoxInstrId i, std::vector<EOperand> inputs = {}, std::vector<EOperand> outputs = {})
      : id(i), in(std::move(inputs)), out(std::move(outputs)) {}
  MoxInstrId id;
  std::vector<EOperand> in, out;
  int hintMinor = -1;
};

// A block of the language holding the list, compiled by the list walker
// with the recording encoder.
inline lw_test::Result CompileList(lw_test::Harness& h, int language, const std::vector<Ins>& list) {
  EBlockDoc* b = h.Block("B", language);
  data::ListBuilder l(b);
  for (const auto& i : list) {
    if (i.hintMinor >= 0)
      l.Hint(0, i.hintMinor);
    else
      l.Instruction(i.id, i.in, i.out);
  }
  return h.Compile(b);
}

// The encoder log without the IL accumulator hints (the regions and their
// nesting 4) and the end.
inline std::vector<std::string> LogWithoutIlHints(const std::vector<std::string>& all) {
  std::vector<std::string> log;
  for (const auto& s : all)
    if (s.rfind("hint 10 ", 0) != 0 && s.rfind("hint 11 ", 0) != 0 && s != "hint 12=4")
      log.push_back(s);
  return lw_test::WithoutEnd(log);
}

// The encoder log without the accumulator hints of any nesting.
inline std::vector<std::string> WithoutAccumulatorHints(const std::vector<std::string>& all) {
  std::vector<std::string> log;
  for (const auto& s : all)
    if (s.rfind("hint 10 ", 0) != 0 && s.rfind("hint 11 ", 0) != 0 && s.rfind("hint 12=", 0) != 0)
      log.push_back(s);
  return log;
}

// A builder table's case: a CPU, a block language and compile type, the
// list, and what the compile returns and hands to the encoder.
struct Case {
  const char* name;
  const char* cpu;
  int language;  // 1 LD, 2 IL
  ECompileType type;
  std::vector<Ins> list;
  int ok;
  std::vector<std::string> log;  // without the IL accumulator hints and the end
};

// A case compiled under the normal compile type (the tables whose runner
// filters the log its own way).
struct NormalCase {
  const char* name;
  const char* cpu;
  int language;  // 1 LD, 2 IL
  std::vector<Ins> list;
  int ok;
  std::vector<std::string> log;  // without the accumulator hints and the end
};

// Runs each case; a refused compile must also leave no block file when
// refusalLeavesNoFile.
inline void RunCases(const std::vector<Case>& cases, bool refusalLeavesNoFile = true) {
  for (const auto& c : cases) {
    lw_test::Harness h(c.cpu, c.type);
    lw_test::Result r = CompileList(h, c.language, c.list);
    EXPECT_EQ(r.ok, c.ok) << c.name;
    EXPECT_EQ(LogWithoutIlHints(r.log), c.log) << c.name;
    if (refusalLeavesNoFile && !c.ok) {
      EXPECT_FALSE(r.pdtExists) << c.name;
    }
  }
}

}  // namespace builder_cases
