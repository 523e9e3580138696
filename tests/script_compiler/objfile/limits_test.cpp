// script_compiler tests: counters written as 16 bits never wrap silently:
// variable indices and code blocks stop at 0xFFFE, actions per block and
// fix-ups at 0xFFFF, with the numbered fatal 8520 naming the limit (a mistake of the
// input, not an internal error), and source lines past 65535 keep their true number.
#include "base/msgid.h"
#include "compiler/declfixture.h"
#include "objfile/objwriter.h"

namespace pvrc::testing {
namespace {

using namespace objfile;

class LimitsTest : public DeclTest {};

TEST_F(LimitsTest, VariableIndicesStopAt0xFFFE) {
  compiler::FrontEnd::reset();
  compiler::Scope scope(false);
  compiler::Type number{nullptr, compiler::BaseNumber};
  for (uint32_t i = 1; i <= compiler::Scope::kMaxSlots; ++i)
    ASSERT_EQ(scope.slot(nullptr, number), i);
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(scope.slot(nullptr, number), 0);
  ASSERT_EQ(ids(), std::vector<int>{msg::kLimit});
  EXPECT_NE(messages()[0].text.find(": more than 65534 number variables in one scope"),
            std::string::npos);
}

TEST_F(LimitsTest, CodeBlocksStopAt0xFFFE) {
  compiler::FrontEnd::reset();
  std::string obj = path("blocks.obs");
  ASSERT_TRUE(ActionFile::open(obj.c_str()));
  for (uint32_t i = 0; i < kMaxIndexed; ++i) {
    ActionFile::countaction(2);
    ASSERT_TRUE(ActionFile::newblock());
  }
  EXPECT_TRUE(messages().empty());
  ActionFile::countaction(2);
  EXPECT_FALSE(ActionFile::newblock());
  ASSERT_EQ(ids(), std::vector<int>{msg::kLimit});
  EXPECT_NE(messages()[0].text.find(": more than 65534 code blocks in one source"),
            std::string::npos);
  EXPECT_EQ(ActionFile::blocks().count, kMaxIndexed);
  ActionFile::discard();
}

// The action count is a plain 16-bit count: 65,535 actions fit, one more
// is the limit.
TEST_F(LimitsTest, ActionsPerBlockStopAt0xFFFF) {
  compiler::FrontEnd::reset();
  ASSERT_TRUE(ActionFile::open(path("actions.obs").c_str()));
  for (uint32_t i = 0; i < 0xFFFF; ++i) ASSERT_TRUE(ActionFile::countaction(2)) << i;
  EXPECT_TRUE(messages().empty());
  EXPECT_FALSE(ActionFile::countaction(2));
  EXPECT_EQ(ids(), std::vector<int>{msg::kLimit});
  ActionFile::discard();
}

// The fix-up table's count is a plain 16-bit count, which no index names:
// 65,535 references fit and are counted whole; the next one is the limit,
// named for what it counts.
TEST_F(LimitsTest, FixupsStopAt0xFFFF) {
  compiler::FrontEnd::reset();
  ASSERT_TRUE(ActionFile::open(path("fixups.obs").c_str()));
  for (uint32_t i = 0; i < 0xFFFF; ++i) ASSERT_TRUE(ActionFile::putfixup(256 + i, FixNumber)) << i;
  EXPECT_TRUE(messages().empty());
  const uint32_t table = ActionFile::offset();
  ASSERT_TRUE(ActionFile::putfixuptable());
  EXPECT_EQ(ActionFile::offset(), table + 2 + 0xFFFFu * 5);
  EXPECT_FALSE(ActionFile::putfixup(300, FixNumber));
  ASSERT_EQ(ids(), std::vector<int>{msg::kLimit});
  EXPECT_NE(messages()[0].text.find(": more than 65535 references to global variables, "
                                    "functions and structure types (fix-ups) in one source"),
            std::string::npos)
      << messages()[0].text;
  ActionFile::discard();
}

// The action limit names what it counts: actions, which a statement
// compiles to one or more of.
TEST_F(LimitsTest, TheActionLimitNamesActions) {
  compiler::FrontEnd::reset();
  ASSERT_TRUE(ActionFile::open(path("named.obs").c_str()));
  for (uint32_t i = 0; i < 0xFFFF; ++i) ASSERT_TRUE(ActionFile::countaction(2));
  EXPECT_FALSE(ActionFile::countaction(2));
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_NE(messages()[0].text.find(": more than 65535 actions in one code block (a function "
                                    "or the program between labels and loops; a statement "
                                    "compiles to one or more)"),
            std::string::npos)
      << messages()[0].text;
  ActionFile::discard();
}

TEST_F(LimitsTest, LinesPast65535KeepTheirNumber) {
  std::string text(65540, '\n');
  text += "x\n__LINE__\n";
  open(text);
  ASSERT_EQ(lx.next(), lex::TokIdent);
  EXPECT_EQ(lx.token.pos.line, 65541u);
  ASSERT_EQ(lx.next(), lex::TokNumber);
  EXPECT_EQ(lx.token.number, 65542);
}

TEST_F(LimitsTest, ErrorTextOf255CharactersIsDeliveredWhole) {
  // The text keeps its leading blank: 255 characters in all.
  std::string text = " " + std::string(254, 'e');
  open("#error" + text + "\n");
  lx.next();
  ASSERT_EQ(ids(), (std::vector<int>{msg::kUserError, msg::kUserFatal}));
  EXPECT_EQ(messages()[0].text.substr(0, 260), "'" + text + "' : ");
}

}  // namespace
}  // namespace pvrc::testing
