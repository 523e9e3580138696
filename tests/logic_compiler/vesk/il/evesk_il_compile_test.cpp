// Tests of the IL compile of structured-text blocks of the newer family:
// op-codes by the IL compiler rules, the control operators, jumps with
// back-patched distances, the return byte of the main block, and the
// reports of every path that stops the compile.
#include <gtest/gtest.h>

#include "vesk/evesk_il_fixture.h"

using namespace vesk_test;

namespace {

// IL operator ids of the stand-in's rule table (sorn_ilrules.txt).
constexpr int kLD = 1, kADD = 5, kAND = 9, kNOT = 12, kLIMIT = 20, kNOP = 21;
constexpr unsigned long kBool = 1, kInt = 16;

using ILCompileTest = ILFixture;

TEST_F(ILCompileTest, OperatorsWriteTheirRulesOpCodesAndConstantOperands) {
  const struct {
    const char* what;
    int op;
    unsigned long type;
    std::int64_t value;
    int size;
    Bytes expected;
  } cases[] = {
      {"plain op-code, constant in the general form",
       kLD,
       kInt,
       0x1234,
       2,
       {0x41, 0x04, 0x34, 0x12}},
      {"extended op-code", kADD, kInt, -2, 2, {0xFF, 0x24, 0x01, 0x04, 0xFE, 0xFF}},
      {"type code 1: a Boolean constant", kAND, kBool, 1, 1, {0x49, 0x02, 0x01}},
      // A constant of another width is written at its operator's: a
      // 4-byte 7 under an INT operator is the INT 7.
      {"pre and extended post op-codes",
       kLIMIT,
       kInt,
       7,
       4,
       {0x2C, 0x4E, 0x04, 0x07, 0x00, 0xFF, 0x50, 0x01}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UseBlock((std::string("B") + std::to_string(c.op)).c_str());
    IL().Op(c.op, c.type, data::ILConstant(c.value, c.size));
    ASSERT_TRUE(Compiles()) << ::testing::PrintToString(ErrorCodes());
    EXPECT_EQ(Body(), c.expected);
  }
}

TEST_F(ILCompileTest, RulesWithoutOperandWriteOnlyTheirOwnCodes) {
  auto il = IL();
  il.Op(kNOT, kInt);
  il.Op(kNOP, kInt);
  il.Op(kNOT, kBool);
  ASSERT_TRUE(Compiles());
  EXPECT_EQ(AllCode(), (Bytes{0x37, 0x4C, 0x4C, 0x39}));
}

TEST_F(ILCompileTest, AFeatureOfTheRuleIsReportedEvenWhenTheOperatorFails) {
  IL().Op(kLIMIT, kInt, data::ILVariable(3, kInt));
  EXPECT_FALSE(Compiles());
  EXPECT_EQ(target_->FeatureNumbers(), std::vector<std::uint32_t>{40});
  EXPECT_EQ(ErrorCodes(), std::vector<long>{TOLV_BIN_COMP_EXT_EXCEPT})
      << "variable 3 is not declared: no operand proxy";
  EXPECT_EQ(Body(), (Bytes{0x2C, 0x4D})) << "simple form; nothing of the operand is written";
  EXPECT_FALSE(Exists(Base() + ".pdt"));
}

TEST_F(ILCompileTest, ControlOperatorsWithFixedBytesAndBackwardJumps) {
  // Label 0 at code offset 0, then NOT (one byte): the jump operator starts
  // at offset 1.
  const struct {
    int id;
    Bytes expected;  // after the NOT
  } cases[] = {
      {52, Bytes{0x4F} + L32(-1)},
      {53, Bytes{0x2C, 0x33} + L32(-2)},
      {54, Bytes{0x2C, 0x50} + L32(-2)},
      {55, Bytes{0x33} + L32(-1)},
      {56, Bytes{0x50} + L32(-1)},
      {57, Bytes{0x2D, 0x39}},
      {58, Bytes{0x2C, 0x50} + L32(7) + Bytes{0x2D, 0x39}},
      {59, Bytes{0x2C, 0x33} + L32(7) + Bytes{0x2D, 0x39}},
      {60, Bytes{0x50} + L32(6) + Bytes{0x39}},
      {61, Bytes{0x33} + L32(6) + Bytes{0x39}},
      {63, Bytes{0x39}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    UseBlock((std::string("C") + std::to_string(c.id)).c_str());
    Labels(1);
    auto il = IL();
    il.Label(0);
    il.Op(kNOT, kInt);
    if (c.id <= 56)
      il.Jump(c.id, 0);
    else
      il.Op(c.id, 0);
    ASSERT_TRUE(Compiles()) << ::testing::PrintToString(ErrorCodes());
    EXPECT_EQ(Body(), (Bytes{0x4C} + c.expected));
  }
}

TEST_F(ILCompileTest, TheMainBlockReturnsWith0x38InAnyLetterCase) {
  for (const char* name : {"_MAIN", "_main", "_Main"}) {
    SCOPED_TRACE(name);
    UseBlock(name);
    auto il = IL();
    il.Op(63, 0);
    il.Op(60, 0);
    ASSERT_TRUE(Compiles());
    EXPECT_EQ(AllCode(), (Bytes{0x36, 0x38, 0x50} + L32(6) + Bytes{0x38, 0x38}));
  }
  UseBlock("_MAIN2");
  IL().Op(63, 0);
  ASSERT_TRUE(Compiles());
  EXPECT_EQ(AllCode(), (Bytes{0x37, 0x39, 0x39}));
}

TEST_F(ILCompileTest, ForwardJumpsArePatchedInPlaceWhenTheirLabelComes) {
  Labels(2);
  auto il = IL();
  il.Jump(52, 1);  // offset 0, base 0
  il.Jump(53, 1);  // offset 5, base 6
  il.Op(kNOT, kInt);
  il.Jump(56, 1);  // offset 12, base 12
  il.Label(0);     // unreferenced
  il.Label(1);     // offset 17
  il.Op(kNOT, kInt);
  ASSERT_TRUE(Compiles()) << ::testing::PrintToString(ErrorCodes());
  EXPECT_EQ(Body(), (Bytes{0x4F} + L32(17) + Bytes{0x2C, 0x33} + L32(11) + Bytes{0x4C, 0x50} +
                     L32(5) + Bytes{0x4C}));
  EXPECT_EQ(State().m_ilUnresolvedJumps, 0);
  EXPECT_TRUE(Exists(Base() + ".pdt"));
  EXPECT_TRUE(Exists(Base() + ".lnk"));
  EXPECT_TRUE(Exists(Base() + ".fix"));
}

TEST_F(ILCompileTest, EveryPathThatStopsTheCompileReports) {
  const struct {
    const char* what;
    void (*build)(data::ILListBuilder&, EProgramDataList*);
  } cases[] = {
      {"jump to a label that never comes",
       [](data::ILListBuilder& il, EProgramDataList*) { il.Jump(52, 1); }},
      {"label index beyond the label array",
       [](data::ILListBuilder& il, EProgramDataList*) { il.Label(2); }},
      {"negative label index", [](data::ILListBuilder& il, EProgramDataList*) { il.Label(-1); }},
      {"jump to a label beyond the label array",
       [](data::ILListBuilder& il, EProgramDataList*) { il.Jump(52, 2); }},
      {"jump form without a label operand",
       [](data::ILListBuilder& il, EProgramDataList*) { il.Op(52, 0); }},
      {"return with an operand",
       [](data::ILListBuilder& il, EProgramDataList*) { il.Op(63, 0, data::ILLabelRef(0)); }},
      {"control id 62", [](data::ILListBuilder& il, EProgramDataList*) { il.Op(62, 0); }},
      {"control operator outside the table",
       [](data::ILListBuilder& il, EProgramDataList*) {
         EILOperatorTestAccess::SetControlOperator(*il.Op(70, 0), true);
       }},
      {"temporary-memory operator of another id",
       [](data::ILListBuilder& il, EProgramDataList*) {
         EILOperatorTestAccess::SetTempMemoryOperator(*il.Op(7, 16, data::ILTemp(1, 16)), true);
       }},
      {"operator without a rule", [](data::ILListBuilder& il, EProgramDataList*) { il.Op(99, 0); }},
      {"operand op-code without operand",
       [](data::ILListBuilder& il, EProgramDataList*) { il.Op(kLD, kInt); }},
      {"constant of three bytes under an operator of no elementary type",
       [](data::ILListBuilder& il, EProgramDataList*) {
         il.Op(kLD, 0, data::ILConstant(1, 3));
       }},
      {"list item of another class",
       [](data::ILListBuilder&, EProgramDataList* list) { list->AddItem(new EILHint(1, 2)); }},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UseBlock((std::string("E") + std::to_string(n++)).c_str());
    Labels(2);
    auto il = IL();
    c.build(il, block_->ListContent()->GetDataList());
    host_->errors.clear();
    EXPECT_FALSE(Compiles());
    EXPECT_EQ(ErrorCodes(), std::vector<long>{TOLV_BIN_COMP_EXT_EXCEPT});
    EXPECT_FALSE(Exists(Base(coord_.blockName) + ".pdt"));
  }
}

TEST_F(ILCompileTest, AFailingItemEndsTheWalkAndNullItemsAreSkipped) {
  Labels(1);
  auto il = IL();
  block_->ListContent()->GetDataList()->AddItem(nullptr);
  il.Op(kNOT, kInt);
  il.Op(99, 0);  // no rule: fails
  il.Label(5);   // not reached: no second report
  EXPECT_FALSE(Compiles());
  EXPECT_EQ(ErrorCodes(), std::vector<long>{TOLV_BIN_COMP_EXT_EXCEPT});
  EXPECT_EQ(Body(), (Bytes{0x4C}));
}

TEST_F(ILCompileTest, FunctionCallsAreRefusedWithAReport) {
  block_->ListContent()->GetDataList()->AddItem(new EInstruction(700));
  EXPECT_FALSE(Compiles());
  EXPECT_EQ(ErrorCodes(), std::vector<long>{TOLV_INST_NOT_SUPPORTED});
}

}  // namespace
