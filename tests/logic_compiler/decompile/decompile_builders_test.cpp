// decompile_builders_test.cpp - the list inserter's builders on proxies as
// the decoders fill them: the tail's operand placement, MOVEN, the block
// moves, the mask compare's swapped outputs, rule 49, rules not dealt
// with, the operand-free instructions and the REAL
// move's accumulator refusal (CPU MOX-1D carries the test shapes).
#include <gtest/gtest.h>

#include <cstring>

#include "base/errorreporter_test_access.h"
#include "decompile/decompile_fixture.h"
#include "decompile/ebin_decompilelistinserter_faults.h"
#include "decompile/inserter_probe.h"

// Reaches the builders with a block attached as if a decompile were running.
class BuilderProbe : public inserter_probe::InserterProbe {
 public:
  using EBin_DecompileListInserter::CreateInstruction;
  using EBin_DecompileListInserter::CreateNormalInstruction;
  using InserterProbe::InserterProbe;
  using EBin_DecompileListInserter::NewInstructionAndAddToList;
};

namespace {

using codegen_test::Bit;
using codegen_test::Const;
using codegen_test::Word;
using decompile_test::ProjectDir;

class Builders : public inserter_probe::InserterFixture<BuilderProbe> {
 protected:
  void SetUp() override { Open("MOX-1D", 1); }
};

TEST_F(Builders, MovenInsertsTheConstantOneAndRefusesOtherIds) {
  for (auto [id, built] : {std::pair<int, int>{52, 235}, {230, 233}}) {
    ASSERT_EQ(probe_->CreateInstruction(Decoded(id, {Word(MOX_R, 1), Word(MOX_R, 9)})), 1) << id;
    EInstruction* i = Last();
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->GetInstructionIndex(), built);
    ASSERT_EQ(i->GetInputOperandCount(), 2);
    EXPECT_EQ(i->GetNthInputOperand(0)->Proxy().value, 1);
    EXPECT_EQ(i->GetNthInputOperand(0)->Proxy().area, MOX_R);
    EXPECT_EQ(i->GetNthInputOperand(1)->Proxy().area, MOX_CONST);
    EXPECT_EQ(i->GetNthInputOperand(1)->Proxy().value, 1);
    ASSERT_EQ(i->GetOutputOperandCount(), 1);
    EXPECT_EQ(i->GetNthOutputOperand(0)->Proxy().value, 9);
  }
  // Another id under the MOVEN rule would be listed as id 0: refused.
  sorn::ConsoleRecorder quiet;
  const std::size_t before = Listed();
  EXPECT_EQ(probe_->CreateInstruction(Decoded(231, {Word(MOX_R, 1), Word(MOX_R, 9)})), 0);
  EXPECT_EQ(Listed(), before);
  EXPECT_STREQ(ErrorReporterTestAccess::LastFault(), logic_compiler::decompile::kRuleHasNoBuilder.text);
}

TEST_F(Builders, BlockMovesJoinSevenValuesBehindOneOutput) {
  // REAL: 1.0 seven times as (low, high) word constants.
  _InstructionProxy* p =
      Decoded(601, {Word(MOX_R, 100), Const(0), Const(0x3F80), Const(0), Const(0x3F80), Const(0),
                    Const(0x3F80), Const(0), Const(0x3F80), Const(0), Const(0x3F80), Const(0),
                    Const(0x3F80), Const(0), Const(0x3F80)});
  ASSERT_EQ(probe_->CreateInstruction(p), 1);
  EInstruction* i = Last();
  ASSERT_EQ(i->GetOutputOperandCount(), 1);
  EXPECT_EQ(i->GetNthOutputOperand(0)->Proxy().size, 28u);
  ASSERT_EQ(i->GetInputOperandCount(), 7);
  for (int k = 0; k < 7; ++k) {
    const _OperandProxy& in = i->GetNthInputOperand(k)->Proxy();
    EXPECT_EQ(in.kind, PROXY_OP_REAL_CONST) << k;
    float f = 0;
    std::memcpy(&f, &in.value, sizeof f);
    EXPECT_EQ(f, 1.0f) << k;
  }
  // The same words as a DINT block move: DINT constants 0x3F800000.
  p = Decoded(608, {Word(MOX_R, 100), Const(0), Const(0x3F80), Const(0), Const(0x3F80), Const(0),
                    Const(0x3F80), Const(0), Const(0x3F80), Const(0), Const(0x3F80), Const(0),
                    Const(0x3F80), Const(0), Const(0x3F80)});
  ASSERT_EQ(probe_->CreateInstruction(p), 1);
  EXPECT_EQ(Last()->GetNthInputOperand(6)->Proxy().kind, PROXY_OP_DINT_CONST);
  EXPECT_EQ(Last()->GetNthInputOperand(6)->Proxy().value, 0x3F800000);
  // Integer block move: output of 14 bytes first, seven word inputs.
  p = Decoded(602, {Word(MOX_R, 100), Const(1), Const(2), Const(3), Const(4), Const(5), Const(6),
                    Const(7)});
  ASSERT_EQ(probe_->CreateInstruction(p), 1);
  EXPECT_EQ(Last()->GetNthOutputOperand(0)->Proxy().size, 14u);
  EXPECT_EQ(Last()->GetNthInputOperand(6)->Proxy().value, 7);
}

TEST_F(Builders, MaskCompareListsItsOutputsSwapped) {
  _InstructionProxy* p =
      Decoded(245, {Word(MOX_R, 1), Word(MOX_R, 2), Word(MOX_R, 3), Word(MOX_R, 4), Word(MOX_R, 5),
                    Word(MOX_R, 6), Word(MOX_R, 7)});
  ASSERT_EQ(probe_->CreateInstruction(p), 1);
  EInstruction* i = Last();
  ASSERT_EQ(i->GetInputOperandCount(), 5);
  // Output 0 of the definition is power flow: the two outputs land on 1, 2.
  ASSERT_GE(i->GetOutputOperandCount(), 2);
  EXPECT_EQ(i->GetNthOutputOperand(i->GetOutputOperandCount() - 2)->Proxy().value, 7);
  EXPECT_EQ(i->GetNthOutputOperand(i->GetOutputOperandCount() - 1)->Proxy().value, 6);
}

TEST_F(Builders, DintSearchJoinsItsThirdInput) {
  _InstructionProxy* p = Decoded(603, {Word(MOX_R, 1), Word(MOX_R, 2), Const(0x5678), Const(0x1234),
                                       Word(MOX_R, 4), Word(MOX_R, 5)});
  ASSERT_EQ(probe_->CreateInstruction(p), 1);
  EInstruction* i = Last();
  ASSERT_EQ(i->GetInputOperandCount(), 4);
  EXPECT_EQ(i->GetNthInputOperand(2)->Proxy().value, 0x12345678);
  EXPECT_EQ(i->GetNthInputOperand(3)->Proxy().value, 4);
  EXPECT_EQ(i->GetNthOutputOperand(0)->Proxy().value, 5);
}

TEST_F(Builders, Rule49ByOperandCount) {
  ASSERT_EQ(probe_->CreateInstruction(Decoded(605, {})), 1);
  EXPECT_EQ(Last()->GetInputOperandCount(), 0);
  ASSERT_EQ(probe_->CreateInstruction(Decoded(605, {Const(4)})), 1);
  EXPECT_EQ(Last()->GetNthInputOperand(0)->Proxy().value, 4);
  sorn::ConsoleRecorder quiet;
  EXPECT_EQ(probe_->CreateInstruction(Decoded(605, {Const(4), Const(5)})), 0);
  EXPECT_STREQ(ErrorReporterTestAccess::LastFault(), logic_compiler::decompile::kNotOfShape.text);
}

TEST_F(Builders, RulesNotDealtWithAreReportedAndSkipped) {
  sorn::ConsoleRecorder console;
  EBin_ErrorReporter::iNumberOfErrors = 0;
  ASSERT_EQ(probe_->CreateInstruction(Decoded(606, {})), 1);
  EXPECT_EQ(Listed(), 0u);
  ASSERT_EQ(console.lines().size(), 1u);
  EXPECT_EQ(console.lines()[0].text, "NODEAL  [ KVTC3 ] not dealt with by Decompiler in debug");
  EXPECT_EQ(EBin_ErrorReporter::iNumberOfErrors, 1);
  // A hint record outside an IL block is damage: refused, and no fault of
  // the inserter.
  EXPECT_EQ(probe_->CreateNormalInstruction(Decoded(55, {Const(10), Word(MOX_R, 1)})), 0);
  EXPECT_EQ(ErrorReporterTestAccess::LastFault(), nullptr);
}

TEST_F(Builders, OperandFreeInstructionsAreListedUnlessTheCodeEndsThere) {
  // No code behind the probe, so none of these ends it: END and RET are
  // the list's own and are listed (leaving one out would make the code
  // behind it run); a NOP is never listed. (The END or RET the compiler
  // ends a block with is left out: roundtrip_forms_test.cpp.)
  for (int id : {15, 16, 23, 19}) {
    ASSERT_EQ(probe_->CreateInstruction(Decoded(id, {})), 1) << id;
  }
  EXPECT_EQ(Listed(), 3u);
}

TEST_F(Builders, MoveRealAndMoveBool) {
  ASSERT_EQ(probe_->CreateInstruction(
                Decoded(600, {Const(0), Const(0x4000), Word(MOX_R, 3), Word(MOX_R, 9001)})),
            1);
  EInstruction* i = Last();
  EXPECT_EQ(i->GetNthInputOperand(0)->Proxy().kind, PROXY_OP_REAL_CONST);
  // The destination plain: the move's length sizes it.
  EXPECT_EQ(i->GetNthOutputOperand(0)->Proxy().size, 2u);
  // In an IL block a destination inside the integer accumulator is refused.
  probe_->Attach(dir_.block(), &dir_.project().ControlTextIndexer(), 2);
  probe_->SetIntAccumulator(MOX_R, 9001, 4);
  sorn::ConsoleRecorder quiet;
  EXPECT_EQ(probe_->CreateInstruction(
                Decoded(600, {Const(0), Const(0x4000), Word(MOX_R, 3), Word(MOX_R, 9001)})),
            0);
  probe_->Attach(dir_.block(), &dir_.project().ControlTextIndexer(), 1);
  // BOOL move: word addresses of bit areas become their bits.
  ASSERT_EQ(
      probe_->CreateInstruction(Decoded(604, {Word(MOX_M, 17), Word(MOX_R, 1), Word(MOX_Q, 33)})),
      1);
  i = Last();
  EXPECT_EQ(i->GetNthInputOperand(0)->Proxy().kind, PROXY_OP_BOOL);
  EXPECT_EQ(i->GetNthInputOperand(1)->Proxy().kind, PROXY_OP_WORD);
  EXPECT_EQ(i->GetNthOutputOperand(0)->Proxy().kind, PROXY_OP_BOOL);
}

TEST_F(Builders, TheTailPassesOverPowerFlowPositions) {
  // TON (102) takes power flow at input 1: two operands fill inputs 0 and 2.
  _InstructionProxy* p = Decoded(102, {Word(MOX_R, 10), Word(MOX_R, 13)});
  EInstruction* i = probe_->NewInstructionAndAddToList(p);
  ASSERT_NE(i, nullptr);
  ASSERT_EQ(i->GetInputOperandCount(), 3);
  EXPECT_EQ(i->GetNthInputOperand(0)->Proxy().value, 10);
  EXPECT_EQ(i->GetNthInputOperand(2)->Proxy().value, 13);
  // An output first and an input second: output 0 and input 0.
  _OperandProxy out = Word(MOX_R, 3);
  out.output = 1;
  p = Decoded(200, {out, Word(MOX_R, 1)});
  i = probe_->NewInstructionAndAddToList(p);
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(i->GetNthOutputOperand(0)->Proxy().value, 3);
  EXPECT_EQ(i->GetNthInputOperand(0)->Proxy().value, 1);
}

}  // namespace
