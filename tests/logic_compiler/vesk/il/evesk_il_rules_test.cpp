// Tests of the IL compiler rules that the newer family's IL compile reads
// from the instruction-set library: lookups of the shipped table and the
// table reader's refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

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

// Every row of the shipped table is keyed by the type its op-code is for:
// the type its comment names ("# ADD DINT") has the row's type code in the
// IL's type codes, one bit a type (written here from the type table, not
// taken from the library), and a row for any type ("*") names none. The
// table's DINT rows were once keyed 32 (UINT): a DINT add found no rule
// and a UINT add took the DINT op-code.
TEST(ILRules, EveryRowIsKeyedByTheTypeItsCommentNames) {
  const struct {
    const char* name;
    unsigned long code;
  } types[] = {{"BOOL", 1},  {"BYTE", 2},  {"WORD", 4},   {"DWORD", 8},  {"INT", 16},
               {"UINT", 32}, {"DINT", 64}, {"REAL", 128}, {"LREAL", 256}};
  std::ifstream in(sorn::DefaultILRulesPath());
  ASSERT_TRUE(in) << sorn::DefaultILRulesPath();
  int rows = 0, typed = 0;
  bool header = true;
  for (std::string line; std::getline(in, line);) {
    const std::size_t hash = line.find('#');
    const std::string fields = line.substr(0, hash);
    std::istringstream words(fields);
    std::string op, type;
    if (!(words >> op >> type)) continue;
    if (header) {  // the column names
      header = false;
      continue;
    }
    ++rows;
    SCOPED_TRACE(line);
    ASSERT_NE(hash, std::string::npos) << "every row says what it is";
    std::istringstream comment(line.substr(hash + 1));
    std::string mnemonic, named;
    comment >> mnemonic >> named;
    const auto* t = std::find_if(std::begin(types), std::end(types),
                                 [&](const auto& x) { return named == x.name; });
    if (type == "*") {
      EXPECT_EQ(t, std::end(types)) << "a row for any type names none";
      continue;
    }
    ASSERT_NE(t, std::end(types)) << "a typed row names its type";
    EXPECT_EQ(std::stoul(type, nullptr, 0), t->code);
    ++typed;
    // The lookup finds the row for its own type.
    const HILCompilerRule* rule = SornGetILCompilerRule(std::stoi(op), t->code);
    ASSERT_NE(rule, nullptr);
  }
  EXPECT_GE(rows, 15);
  EXPECT_GE(typed, 10);
  // A DINT add and subtract find their rows (op-codes 0x0127, 0x0137); a
  // UINT one finds none.
  ASSERT_NE(SornGetILCompilerRule(5, 64), nullptr);
  EXPECT_EQ(SornGetILCompilerRule(5, 64)->GetSimpleOpCode(), 0x0127);
  ASSERT_NE(SornGetILCompilerRule(6, 64), nullptr);
  EXPECT_EQ(SornGetILCompilerRule(6, 64)->GetSimpleOpCode(), 0x0137);
  EXPECT_EQ(SornGetILCompilerRule(5, 32), nullptr);
  EXPECT_EQ(SornGetILCompilerRule(6, 32), nullptr);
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
