// Tests of the IL compiler rules that the newer family's IL compile reads
// from the instruction-set library: lookups of the shipped table and the
// table reader's refusals.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "sorn/sorn_il.h"

namespace {

TEST(ILRules, ExactTypeFirstThenTheOperatorsRowForAnyType) {
  const HILCompilerRule* add = SornGetILCompilerRule(5, 16);
  ASSERT_NE(add, nullptr);
  EXPECT_TRUE(add->IsExtended());
  EXPECT_EQ(add->GetSimpleOpCode(), 0x0123);
  EXPECT_EQ(SornGetILCompilerRule(5, 2), nullptr) << "ADD has no row for type 2";
  const HILCompilerRule* ld = SornGetILCompilerRule(1, 0x20000);
  ASSERT_NE(ld, nullptr) << "LD holds for any type";
  EXPECT_EQ(ld->GetGeneralOpCode(), 0x41);
  EXPECT_LT(ld->GetFeatureID(), 0);
  const HILCompilerRule* limit = SornGetILCompilerRule(20, 16);
  ASSERT_NE(limit, nullptr);
  EXPECT_EQ(limit->GetFeatureID(), 40);
  ASSERT_EQ(limit->GetPostOpCodes().size(), 1u);
  EXPECT_TRUE(limit->GetPostOpCodes()[0].extended);
  EXPECT_EQ(limit->GetPostOpCodes()[0].code, 0x0150);
}

class ILRuleTableTest : public ::testing::Test {
 protected:
  // Puts the shipped table back for the tests that follow in this process.
  void TearDown() override {
    std::ifstream in(sorn::DefaultILRulesPath());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(sorn::LoadILRulesText(text, "shipped").Message(), "");
  }
};

TEST_F(ILRuleTableTest, MalformedTablesAreRefusedAndTheLoadedOneStays) {
  const char* header = "op type feature pre operand simple general extended post\n";
  const struct {
    const char* rows;
    const char* message;
  } cases[] = {
      {"1 * - - 1 0x40\n", "t:2: row has 6 fields"},
      {"x * - - 1 0x40 0x41 0 -\n", "t:2: column 'op'"},
      {"1 * - - 2 0x40 0x41 0 -\n", "t:2: column 'operand'"},
      {"1 * - - 1 0x140 0x41 0 -\n", "t:2: column 'simple'"},
      {"1 * - 0x2C,x0x10000 1 0x40 0x41 0 -\n", "t:2: column 'pre'"},
      {"1 * - - 1 0x40 0x41 0 -\n1 * - - 1 0x40 0x41 0 -\n", "t:3: the rule of operator 1"},
      {"1 - - - 1 0x40 0x41 0 -\n", "t:2: a rule needs op and type"},
      // Empty and blank lines count; a last line without its end is read.
      {"\n\t \r\n1 * - - 1 0x40\n", "t:4: row has 6 fields"},
      {"1 * - - 1 0x40", "t:2: row has 6 fields"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    const platform::DataFileResult loaded = sorn::LoadILRulesText(std::string(header) + c.rows, "t");
    EXPECT_FALSE(loaded);
    EXPECT_EQ(loaded.Message().rfind(c.message, 0), 0u) << loaded.Message();
    EXPECT_NE(SornGetILCompilerRule(1, 16), nullptr) << "the shipped table stays";
  }
  ASSERT_EQ(sorn::LoadILRulesText(std::string(header) + "7 2 3 0x2C,x0x0101 0 - - 0 9\n"
                                                        "-3 * - - 0 - - 0 -\r\n",
                                  "t")
                .Message(),
            "");
  EXPECT_EQ(SornGetILCompilerRule(1, 16), nullptr);
  // Operators between, before and after the table's own, and its negative one.
  for (const int id : {-1024, -4, -2, 6, 8, 1023})
    EXPECT_EQ(SornGetILCompilerRule(id, 2), nullptr) << id;
  EXPECT_NE(SornGetILCompilerRule(-3, 64), nullptr);
  EXPECT_EQ(SornGetILCompilerRule(7, 4), nullptr) << "operator 7 has a row for type 2 only";
  const HILCompilerRule* r = SornGetILCompilerRule(7, 2);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetFeatureID(), 3);
  ASSERT_EQ(r->GetPreOpCodes().size(), 2u);
  EXPECT_FALSE(r->GetPreOpCodes()[0].extended);
  EXPECT_TRUE(r->GetPreOpCodes()[1].extended);
  EXPECT_FALSE(r->UsesOperandOpCode());
}

}  // namespace
