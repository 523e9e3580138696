// decompile_roundtrip_test.cpp - compile, decompile, compile again: the
// list compiler's block file of a document block, decompiled into a second
// block and compiled again, is the same file byte for byte (the rung map is
// not compared: rung markers are not in the block file).
#include <gtest/gtest.h>

#include "decompile/decompile_fixture.h"
#include "listcompile/listwalker_fixture.h"

namespace {

using data::Bit;
using data::Constant;
using data::Word;

struct RoundTrip {
  int first = 0, decompiled = 0, second = 0;
  lw_test::Bytes a, b;
  std::vector<MoxInstrId> ids;
};

// Compiles the block that fill builds, decompiles its file into a new
// block and compiles that block.
template <class Fill>
RoundTrip CompileDecompileCompile(const char* cpuName, Fill fill) {
  RoundTrip t;
  lw_test::Harness h(cpuName, COMPILE_TYPE_NORMAL, 1, false);
  EBlockDoc* original = h.Block("ORIG", 1);
  data::ListBuilder l(original);
  fill(l);
  lw_test::Result r = h.Compile(original);
  t.first = r.ok;
  t.a = r.pdt;
  if (!t.first) return t;

  // The copy lives in the same project under another name. The tests still expect equal bytes, so
  // the name must not reach the block file.
  EBlockDoc* copy = h.Block("COPY", 1);
  HCpuDefinition* cpu = SornGetCpuDefinition(cpuName);
  CList<int, int> indexes;
  {
    // The inserter exists only inside these braces: it is destroyed before the copy's list is
    // walked and compiled.
    EBin_DecompileListInserter inserter(&h.project().VarDec(), &indexes, cpu->GetInstructionSet(),
                                        cpu, &h.project().Folder(), &h.project().BlockIndexer());
    // Must name the block as it was created above, since the file is found by block name.
    const std::string path = h.Path("ORIG", "pdt");
    t.decompiled =
        inserter.DeCompileBlock(copy, path.c_str(), &h.project().ControlTextIndexer()).Ok();
  }
  EProgramDataList* list = copy->ListContent()->GetDataList();
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    auto* item = static_cast<ETarvikObject*>(list->GetNext(pos));
    // The list can hold items that are not instructions; the class type has to be checked before
    // the cast to EInstruction.
    if (item->GetClassType() == TARVIK_INSTRUCTION)
      t.ids.push_back(static_cast<EInstruction*>(item)->GetInstructionIndex());
  }
  if (!t.decompiled) return t;
  lw_test::Result r2 = h.Compile(copy);
  t.second = r2.ok;
  t.b = r2.pdt;
  return t;
}

// Operands are given as inputs first, then outputs; an empty first list marks an instruction that
// only writes.
void BooleanRungs(data::ListBuilder& l) {
  l.Rung();
  l.Instruction(7, {Bit(MOX_I, 1)});
  l.Instruction(11, {Bit(MOX_M, 17)});
  l.Instruction(10, {Bit(MOX_I, 2)});
  l.Instruction(13, {}, {Bit(MOX_Q, 3)});
  l.Rung();
  l.Instruction(8, {Bit(MOX_I, 4)});
  l.Instruction(7, {Bit(MOX_T, 2)});
  l.Instruction(12, {Bit(MOX_G, 9)});
  l.Instruction(9, {Bit(MOX_I, 5)});
  l.Instruction(19);
  l.Instruction(7, {Bit(MOX_M, 100)});
  l.Instruction(20);
  l.Instruction(21);
  l.Instruction(14, {}, {Bit(MOX_Q, 4)});
  l.Instruction(22);
  l.Instruction(17, {}, {Bit(MOX_M, 3)});
  l.Instruction(18, {}, {Bit(MOX_M, 4)});
  l.Instruction(30, {}, {Bit(MOX_Q, 9)});
  l.Instruction(31, {}, {Bit(MOX_Q, 10)});
}

TEST(DecompileRoundTrip, BooleanRungsInBothGenerations) {
  // Each CPU's file is compared only with its own recompilation, never with the other
  // generation's.
  for (const char* cpu : {"MOX-1L", "KVTC2-R1L"}) {
    RoundTrip t = CompileDecompileCompile(cpu, BooleanRungs);
    ASSERT_EQ(t.first, 1) << cpu;
    ASSERT_EQ(t.decompiled, 1) << cpu;
    // Ids are checked besides the bytes because two different instructions can share one code, and
    // byte equality would then hide a wrong choice. Both rungs arrive as one flat sequence, 4 + 14
    // = 18 ids.
    EXPECT_EQ(t.ids, (std::vector<MoxInstrId>{7, 11, 10, 13, 8, 7, 12, 9, 19, 7, 20, 21, 14, 22, 17,
                                              18, 30, 31}))
        << cpu;
    ASSERT_EQ(t.second, 1) << cpu;
    EXPECT_EQ(t.a, t.b) << cpu;
  }
}

TEST(DecompileRoundTrip, FixedBitsAndTimers) {
  for (const char* cpu : {"MOX-1L"}) {
    RoundTrip t = CompileDecompileCompile(cpu, [](data::ListBuilder& l) {
      l.Rung();
      l.Instruction(58);
      l.Instruction(13, {}, {Bit(MOX_Q, 1)});
      l.Rung();
      l.Instruction(56);
      l.Instruction(57);
      l.Rung();
      l.Instruction(7, {Bit(MOX_I, 1)});
      // The 6 is a size in bytes: three registers, %R10 to %R12, which leaves %R13 free for the
      // next operand.
      l.Instruction(100, {Word(MOX_R, 10, 6), Word(MOX_R, 13)});
    });
    ASSERT_EQ(t.first, 1) << cpu;
    ASSERT_EQ(t.decompiled, 1) << cpu;
    EXPECT_EQ(t.ids, (std::vector<MoxInstrId>{58, 13, 56, 57, 7, 100})) << cpu;
    ASSERT_EQ(t.second, 1) << cpu;
    EXPECT_EQ(t.a, t.b) << cpu;
  }
}

TEST(DecompileRoundTrip, Generation2TimerSwallowsItsAlwaysOnAnd) {
  // The generation-2 encoder follows a ladder timer with an AND of %S7; the
  // decompiler consumes it, so the list holds the timer alone.
  RoundTrip t = CompileDecompileCompile("KVTC2-R1L", [](data::ListBuilder& l) {
    l.Rung();
    l.Instruction(7, {Bit(MOX_I, 1)});
    l.Instruction(100, {Word(MOX_R, 10, 6), Word(MOX_R, 13)});
    l.Instruction(13, {}, {Bit(MOX_Q, 2)});
  });
  ASSERT_EQ(t.first, 1);
  ASSERT_EQ(t.decompiled, 1);
  EXPECT_EQ(t.ids, (std::vector<MoxInstrId>{7, 100, 13}));
  ASSERT_EQ(t.second, 1);
  EXPECT_EQ(t.a, t.b);
}

TEST(DecompileRoundTrip, TypedFunctionsJoinTheirWordPairs) {
  RoundTrip g3 = CompileDecompileCompile("MOX-1L", [](data::ListBuilder& l) {
    l.Rung();
    l.Instruction(7, {Bit(MOX_I, 1)});
    l.Instruction(200, {Word(MOX_R, 1), Word(MOX_R, 2)}, {Word(MOX_R, 3)});
    l.Rung();
    // 70000 is 0x11170, so it needs both words: low 0x1170, high 1. Losing the high word would
    // bring back 4464.
    l.Instruction(210, {Word(MOX_R, 20, 4), Constant(70000, PROXY_OP_DINT_CONST, 4)},
                  {Word(MOX_R, 30, 4)});
    l.Rung();
    // 0x3FC00000 is the bit pattern of the single-precision value 1.5.
    l.Instruction(220, {Word(MOX_R, 40, 4), Constant(0x3FC00000, PROXY_OP_REAL_CONST, 4)},
                  {Word(MOX_R, 50, 4)});
    l.Rung();
    l.Instruction(211, {Word(MOX_R, 60, 4), Word(MOX_R, 62, 4)}, {Word(MOX_R, 64, 4)});
    // Covers the sign in both directions: -5 is the words 0xFFFB and 0xFFFF, while 100000 is
    // 0x86A0 and 1, whose low word has its top bit set and must not be taken as negative.
    l.Instruction(214, {Word(MOX_R, 70, 4), Constant(-5, PROXY_OP_DINT_CONST, 4),
                        Constant(100000, PROXY_OP_DINT_CONST, 4)});
    l.Instruction(235, {Word(MOX_R, 80), Constant(4)}, {Word(MOX_R, 90)});
  });
  ASSERT_EQ(g3.first, 1);
  ASSERT_EQ(g3.decompiled, 1);
  EXPECT_EQ(g3.ids, (std::vector<MoxInstrId>{7, 200, 210, 220, 211, 214, 235}));
  ASSERT_EQ(g3.second, 1);
  EXPECT_EQ(g3.a, g3.b);

  // The four-byte operands here are all register pairs; generation 2 keeps only 16 bits of a DINT
  // constant, so 70000 could not be used.
  RoundTrip g2 = CompileDecompileCompile("KVTC2-R1L", [](data::ListBuilder& l) {
    l.Rung();
    l.Instruction(7, {Bit(MOX_I, 1)});
    l.Instruction(200, {Word(MOX_R, 1), Word(MOX_R, 2)}, {Word(MOX_R, 3)});
    l.Instruction(212, {Word(MOX_R, 30, 4)}, {Word(MOX_R, 40, 4)});
    l.Instruction(213, {Word(MOX_R, 30, 4), Word(MOX_R, 40, 4)});
    // The constant is a length in words: %R1 to %R3 go to %R10 to %R12, although neither operand
    // states a size.
    l.Instruction(233, {Word(MOX_R, 1), Constant(3)}, {Word(MOX_R, 10)});
  });
  ASSERT_EQ(g2.first, 1);
  ASSERT_EQ(g2.decompiled, 1);
  EXPECT_EQ(g2.ids, (std::vector<MoxInstrId>{7, 200, 212, 213, 233}));
  ASSERT_EQ(g2.second, 1);
  EXPECT_EQ(g2.a, g2.b);
}

// (The list compiler builds generation-2 jumps and labels in a later
// issue: generation 3 only.)
TEST(DecompileRoundTrip, LabelsJumpsAndComments) {
  for (const char* cpu : {"MOX-1L"}) {
    RoundTrip t = CompileDecompileCompile(cpu, [](data::ListBuilder& l) {
      l.Rung();
      l.Instruction(7, {Bit(MOX_I, 1)});
      // The 3 matches the 3 of instruction 25 two rungs below, so the reference runs forward past
      // the whole second rung.
      l.Instruction(26, {Constant(3)});
      l.Rung();
      l.Instruction(24, {Constant(2)});
      l.Instruction(7, {Bit(MOX_I, 2)});
      l.Instruction(13, {}, {Bit(MOX_Q, 1)});
      l.Rung();
      l.Instruction(25, {Constant(3)});
      l.Instruction(7, {Bit(MOX_I, 3)});
      l.Instruction(13, {}, {Bit(MOX_Q, 2)});
    });
    ASSERT_EQ(t.first, 1) << cpu;
    ASSERT_EQ(t.decompiled, 1) << cpu;
    EXPECT_EQ(t.ids, (std::vector<MoxInstrId>{7, 26, 24, 7, 13, 25, 7, 13})) << cpu;
    ASSERT_EQ(t.second, 1) << cpu;
    EXPECT_EQ(t.a, t.b) << cpu;
  }
}

}  // namespace
