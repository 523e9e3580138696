// Tests of the CASE encodings of the newer family's IL: the choice between
// table, range and lookup forms with its ties, the op-codes per selector
// type, back-patched targets, and the refusals.
#include <gtest/gtest.h>

#include "vesk/evesk_il_fixture.h"

using namespace vesk_test;

namespace {

constexpr int kNOT = 12;

struct Cond {
  std::int64_t low, high;
  int label;
};

EILConditionList* Conditions(int defaultLabel, std::initializer_list<Cond> conditions) {
  auto* list = new EILConditionList(defaultLabel);
  for (const auto& c : conditions) list->AddCondition(c.low, c.high, c.label);
  return list;
}

class ILCaseTest : public ILFixture {
 protected:
  // The CASE at code offset 0 (its jumps count from 1), then label 0, a
  // NOT and label 1: every target comes later and is patched.
  void CaseThenLabels(unsigned long type, EILConditionList* conditions) {
    Labels(2);
    auto il = IL();
    il.Case(type, conditions);
    il.Label(0);
    il.Op(kNOT, 16);
    il.Label(1);
  }
};

TEST_F(ILCaseTest, SinglesCloseTogetherMakeATableWithDefaultsInItsGaps) {
  // 1, 2, 3, 5: n 4, t 4, span 5 <= 8 and 4 <= 16.
  CaseThenLabels(16, Conditions(1, {{1, 1, 0}, {2, 2, 0}, {3, 3, 1}, {5, 5, 1}}));
  ASSERT_TRUE(Compiles()) << ::testing::PrintToString(ErrorCodes());
  constexpr std::int64_t l0 = 35 - 1, l1 = 36 - 1;  // label offset minus the base
  EXPECT_EQ(Body(), (Bytes{0xFF, 0x2B, 0x00} + L32(l1) + L32(1) + L32(5) + L32(l0) + L32(l0) +
                     L32(l1) + L32(l1) + L32(l1) + Bytes{0x4C}));
  EXPECT_EQ(target_->FeatureNumbers(), std::vector<std::uint32_t>{35});
}

TEST_F(ILCaseTest, DistantSinglesMakeALookup) {
  // 1 and 100: span 100 > 4, r 0 not > 0.
  CaseThenLabels(32, Conditions(0, {{1, 1, 1}, {100, 100, 0}}));
  ASSERT_TRUE(Compiles());
  EXPECT_EQ(Body(), (Bytes{0xFF, 0x2F, 0x00} + L32(26) + L32(2) + L32(1) + L32(27) + L32(100) +
                     L32(26) + Bytes{0x4C}));
}

TEST_F(ILCaseTest, WideRangesMakeARangeForm) {
  // 1..10, 500..600, 1000: t 112, span 1000 > 224, r 111 > 2.
  CaseThenLabels(64, Conditions(1, {{1, 10, 0}, {500, 600, 1}, {1000, 1000, 0}}));
  ASSERT_TRUE(Compiles());
  EXPECT_EQ(Body(),
            (Bytes{0xFF, 0x33, 0x00} + L32(47) + L32(3) + L32(1) + L32(10) + L32(46) + L32(500) +
             L32(600) + L32(47) + L32(1000) + L32(1000) + L32(46) + Bytes{0x4C}));
}

TEST_F(ILCaseTest, FormChoicesAndTies) {
  const struct {
    const char* what;
    unsigned long type;
    std::vector<Cond> conditions;
    Bytes opCode;
    std::size_t bytes;  // of the whole CASE
  } cases[] = {
      {"one range 0..199: t > 4n, range form", 16, {{0, 199, 0}}, {0xFF, 0x31, 0x00}, 3 + 8 + 12},
      {"span = 2t and t = 4n: still a table",
       16,
       {{0, 3, 0}, {12, 15, 1}},
       {0xFF, 0x2B, 0x00},
       3 + 4 + 8 + 4 * 16},
      {"r = 2s: lookup",
       32,
       {{1, 1, 0}, {1000, 1000, 1}, {2000, 2003, 0}},
       {0xFF, 0x2F, 0x00},
       3 + 4 + 4 + 8 * 6},
      {"16-bit lookup", 16, {{1, 1, 0}, {100, 100, 0}}, {0xFF, 0x2E, 0x00}, 3 + 4 + 4 + 16},
      {"32-bit table", 32, {{1, 1, 0}}, {0xFF, 0x2C, 0x00}, 3 + 4 + 8 + 4},
      {"32-bit range", 32, {{0, 199, 0}}, {0xFF, 0x32, 0x00}, 3 + 8 + 12},
      {"64-bit table", 64, {{1, 1, 0}}, {0xFF, 0x2D, 0x00}, 3 + 4 + 8 + 4},
      {"64-bit lookup", 64, {{1, 1, 0}, {100, 100, 0}}, {0xFF, 0x30, 0x00}, 3 + 4 + 4 + 16},
      {"type 0x20000 table", 0x20000, {{1, 1, 0}}, {0xFF, 0x2C, 0x00}, 3 + 4 + 8 + 4},
      {"type 0x20000 range: the 32-bit op-code",
       0x20000,
       {{0, 199, 0}},
       {0xFF, 0x32, 0x00},
       3 + 8 + 12},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UseBlock((std::string("K") + std::to_string(n++)).c_str());
    auto* list = new EILConditionList(1);
    for (const auto& k : c.conditions) list->AddCondition(k.low, k.high, k.label);
    CaseThenLabels(c.type, list);
    ASSERT_TRUE(Compiles()) << ::testing::PrintToString(ErrorCodes());
    Bytes body = Body();
    ASSERT_EQ(body.size(), c.bytes + 1);
    EXPECT_EQ(Slice(body, 0, 3), c.opCode);
  }
}

TEST_F(ILCaseTest, BackwardTargetsAreWrittenAtOnce) {
  Labels(2);
  auto il = IL();
  il.Label(0);
  il.Op(kNOT, 16);
  il.Label(1);                              // offset 1
  il.Case(16, Conditions(0, {{4, 4, 1}}));  // offset 1, base 2: a table
  ASSERT_TRUE(Compiles());
  EXPECT_EQ(Body(), (Bytes{0x4C, 0xFF, 0x2B, 0x00} + L32(-2) + L32(4) + L32(4) + L32(-1)));
}

TEST_F(ILCaseTest, AnEmptyConditionListIsALookupWithoutPairs) {
  CaseThenLabels(16, Conditions(1, {}));
  ASSERT_TRUE(Compiles());
  EXPECT_EQ(Body(), (Bytes{0xFF, 0x2E, 0x00} + L32(11) + L32(0) + Bytes{0x4C}));
}

TEST_F(ILCaseTest, ASelectorTypeWithoutOpCodesIsAFailedVerification) {
  CaseThenLabels(8, Conditions(1, {{1, 1, 0}}));
  EXPECT_FALSE(Compiles());
  EXPECT_EQ(Code(), (Bytes{0x37, 0xFF})) << "nothing after the prefix; the compile was abandoned";
  ASSERT_EQ(host_->diagnostics.size(), 1u);
  EXPECT_EQ(host_->diagnostics[0].first, 20);
  EXPECT_EQ(host_->diagnostics[0].second, "GVERIFY triggered");
  EXPECT_EQ(ErrorCodes(), std::vector<long>{TOLV_VESK_INTERNAL_ERROR});
  EXPECT_FALSE(Exists(Base() + ".pdt"));
}

TEST_F(ILCaseTest, ConditionListsOutOfOrderOrOutOfRangeAreRefused) {
  // The selector is an INT (16): a value it cannot hold is 13014, an order
  // or an overlap the forms cannot take 13183, a label the block does not
  // have 13004.
  const struct {
    const char* what;
    std::vector<Cond> conditions;
    int defaultLabel;
    long code;
  } cases[] = {
      {"descending", {{5, 5, 0}, {1, 1, 0}}, 1, TOLV_IL_CASE_VALUE_TAKEN},
      {"overlapping", {{1, 5, 0}, {5, 9, 0}}, 1, TOLV_IL_CASE_VALUE_TAKEN},
      {"low above high", {{9, 1, 0}}, 1, TOLV_IL_CASE_VALUE_TAKEN},
      {"value beyond 32 bits", {{1, 0x100000000ll, 0}}, 1, TOLV_CONSTANT_WRONG_TYPE},
      {"value beyond the INT", {{1, 32768, 0}}, 1, TOLV_CONSTANT_WRONG_TYPE},
      {"value below the INT", {{-32769, 1, 0}}, 1, TOLV_CONSTANT_WRONG_TYPE},
      {"target beyond the label array", {{1, 1, 7}}, 1, TOLV_BIN_COMP_EXT_EXCEPT},
      {"default beyond the label array", {{1, 1, 0}}, 7, TOLV_BIN_COMP_EXT_EXCEPT},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UseBlock((std::string("R") + std::to_string(n++)).c_str());
    auto* list = new EILConditionList(c.defaultLabel);
    for (const auto& k : c.conditions) list->AddCondition(k.low, k.high, k.label);
    CaseThenLabels(16, list);
    host_->errors.clear();
    EXPECT_FALSE(Compiles());
    EXPECT_EQ(ErrorCodes(), std::vector<long>{c.code});
  }
}

}  // namespace
