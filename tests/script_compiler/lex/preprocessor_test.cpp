// script_compiler tests: the preprocessor: conditionals, constant
// expressions, macros, includes, messages and the limits that end input.
#include "base/msgid.h"
#include "lex/frontfixture.h"

namespace pvrc::testing {
namespace {

using namespace lex;

// Feeds small script sources through the lexer and checks which token texts survive and which
// message ids are reported. Most tests are tables of cases: each case goes through run(), then the
// kept texts, the ids or the stored macro text are compared. Messages, macros and the stop flag
// are shared state that outlives a single source, so the loops clear the messages and reset the
// front end before each case. A few tests bypass run() and drive the lexer token by token, or look
// into the symbol hash.
class PreprocessorTest : public FrontTest {
 protected:
  // Reads the source to its end and returns only the token texts. Messages and macros are left in
  // place afterwards, so a test can inspect them, and must clear them before an unrelated source.
  std::vector<std::string> run(const std::string& source) {
    open(source);
    return texts();
  }
};

TEST_F(PreprocessorTest, ConditionalBranches) {
  struct Case {
    const char* source;
    std::vector<std::string> kept;
  } cases[] = {
      {"#if 0\na\n#else\nb\n#endif\nc\n", {"b", "c"}},
      {"#if 1\na\n#elif 1\nb\n#else\nc\n#endif\n", {"a"}},
      {"#if 0\na\n#elif 2>1\nb\n#else\nc\n#endif\n", {"b"}},
      {"#if 0\na\n#elif 0\nb\n#elif 1\nc\n#endif\n", {"c"}},
      {"#if 0\n#if 1\na\n#else\nb\n#endif\n#else\nc\n#endif\n", {"c"}},
      {"#if 1\n#if 0\na\n#else\nb\n#endif\n#endif\nd\n", {"b", "d"}},
      {"#if 0\n\"#endif\" /* #endif\n#else */ x\n#else\ny\n#endif\n", {"y"}},
      {"#define D\n#ifdef D\na\n#endif\n#ifndef D\nb\n#endif\n#undef D\n#ifdef D\nc\n#endif\n",
       {"a"}},
      {"#define D\n#if defined(D) && !defined(E)\nyes\n#endif\n", {"yes"}},
      {"#define D 0\n#undef D\n#if defined(D)\nno\n#else\nyes\n#endif\n", {"yes"}},
      {"#if 1 // comment\na\n#endif // done\n", {"a"}},
      {"#\nx\n", {"x"}},
  };
  for (const Case& c : cases) {
    messages().clear();
    // Drops the macros of the previous case: D, defined by one source, must be unknown to the next
    // one that tests it.
    compiler::FrontEnd::reset();
    EXPECT_EQ(run(c.source), c.kept) << c.source;
    EXPECT_TRUE(messages().empty()) << c.source;
  }
}

// Pins the 32-bit arithmetic of #if. A shift count wraps at 32, so 1 << 33 is 1 << 1 = 2; division
// or remainder by zero yields 0 silently; the smallest number divided by -1 stays itself. A single
// = compares, and an unbound name counts as 0. Minus is accepted before a literal but not before a
// parenthesis.
TEST_F(PreprocessorTest, DirectiveExpressions) {
  struct Case {
    const char* expr;
    bool value;
    std::vector<int> errors;
  } cases[] = {
      {"1/0", false, {}},
      {"5%0", false, {}},
      {"-1 < 0", true, {}},
      {"1 = 1", true, {}},
      {"2+3*4 == 14", true, {}},
      {"(2+3)*4 == 20", true, {}},
      {"1 << 33 == 2", true, {}},
      {"-8 >> 1 == -4", true, {}},
      {"'A' == 65", true, {}},
      {"~0 == -1", true, {}},
      {"!0 && 3 || 0", true, {}},
      {"0x10 & 0x18 ^ 1", true, {}},
      {"UNBOUND", false, {}},
      {"-(1)", false, {msg::kNumberExpected}},
      {"(1", false, {msg::kClosingParenMissing}},
      {"1 +", false, {msg::kOperandMissing}},
      {"1 2", true, {msg::kInvalidIfExpression}},
      {"", false, {msg::kIfExpressionMissing}},
      {"\"ab\"", false, {msg::kNumberExpected}},
      {"defined X", false, {msg::kParenAfterDefined}},
      {"defined(X", false, {msg::kCloseParenAfterDefined}},
      {"-2147483648 / -1 == -2147483648", true, {}},
  };
  for (const Case& c : cases) {
    messages().clear();
    compiler::FrontEnd::reset();
    // Both branches hold a word, so exactly one is kept and the value shows even when the
    // expression is faulty: "1 2" reports an error yet still takes the true branch.
    auto kept = run(std::string("#if ") + c.expr + "\nyes\n#else\nno\n#endif\n");
    EXPECT_EQ(kept, std::vector<std::string>{c.value ? "yes" : "no"}) << c.expr;
    EXPECT_EQ(ids(), c.errors) << c.expr;
  }
}

// A name bound to a variable is an error in #if, whereas an unbound one is silently 0.
TEST_F(PreprocessorTest, BoundNamesInExpressions) {
  compiler::Scope global(false);
  open("number v;\n#if v\n#endif\nx\n");
  lx.next();
  lx.next();
  // Two next() calls have made v the current token, so its hash entry is at hand. The declaration
  // has to come before tokens() reaches the #if line.
  global.declare(lx.token.entry, compiler::Type{nullptr, compiler::BaseNumber}, false);
  tokens();
  EXPECT_EQ(ids(), std::vector<int>{msg::kInvalidIdentifierUse});

  // In compile mode, constants are numbers and one-character strings only.
  for (const char* text : {"v", "nothere"}) {
    messages().clear();
    SourceReader::close();
    open(std::string(text) + " + 1;\n", std::string(text) + ".rul");
    // evaluate() starts from the current token, so the first one is read beforehand.
    lx.next();
    bool error = false;
    ConstExpr::evaluate(lx, error, true);
    EXPECT_TRUE(error);
    EXPECT_EQ(ids(),
              std::vector<int>{text[0] == 'v' ? msg::kConstantExpected : msg::kUndefinedIdentifier})
        << text;
  }
}

// An #ifdef without a name opens no level, which is why its #endif is reported as well. A missing
// #endif is reported whether the open branch was kept or skipped.
TEST_F(PreprocessorTest, ConditionalMisuse) {
  struct Case {
    const char* source;
    std::vector<int> errors;
  } cases[] = {
      {"#ifdef\n#endif\n", {msg::kMacroNameMissing, msg::kEndifWithoutIf}},
      {"#elif 1\n", {msg::kElifWithoutIf}},
      {"#else\n", {msg::kElseWithoutIf}},
      {"#endif\n", {msg::kEndifWithoutIf}},
      {"#if 0\n#else\n#elif 1\n#endif\n", {msg::kElifAfterElse}},
      {"#if 1\nx\n", {msg::kEndifMissing}},
      {"#if 0\nx\n", {msg::kEndifMissing}},
      {"#pragma once\n#includes \"x\"\n", {msg::kUnknownDirective, msg::kUnknownDirective}},
      {"#undef NOPE\n", {msg::kNotAMacro}},
      {"#define\n", {msg::kMacroNameMissing}},
      {"#if 1 junk\n#endif\n", {msg::kInvalidIfExpression}},
  };
  for (const Case& c : cases) {
    messages().clear();
    compiler::FrontEnd::reset();
    run(c.source);
    EXPECT_EQ(ids(), c.errors) << c.source;
  }
  // Looks at the messages of the last case in the table, so the "junk" source must stay last.
  EXPECT_NE(messages()[0].text.find("'junk'"), std::string::npos);
}

TEST_F(PreprocessorTest, TenConditionalLevelsAndNoMore) {
  std::string ten, eleven;
  for (int i = 0; i < 10; ++i) ten += "#if 1\n";
  ten += "x\n";
  for (int i = 0; i < 10; ++i) ten += "#endif\n";
  EXPECT_EQ(run(ten), std::vector<std::string>{"x"});
  EXPECT_TRUE(messages().empty());
  compiler::FrontEnd::reset();
  // X is never defined, so every level is a taken branch. The eleventh gives the only message: the
  // ten levels still open add no missing #endif.
  for (int i = 0; i < 11; ++i) eleven += "#ifndef X\n";
  run(eleven);
  EXPECT_EQ(ids(), std::vector<int>{msg::kIfTooDeep});
}

// Macro text loses its outer blanks but keeps inner ones. A comment between two words becomes one
// space, // inside quotes is plain text, and a block comment left open at the line end finishes
// the text.
TEST_F(PreprocessorTest, DefineText) {
  struct Case {
    const char* define;
    const char* text;
    std::vector<int> errors;
  } cases[] = {
      {"#define M  a  b  \n", "a  b", {}},
      {"#define M a/* c */b // tail\n", "a b", {}},
      {"#define M \"x // y\" z\n", "\"x // y\" z", {}},
      {"#define M a /* open\n */ x\n", "a", {}},
      {"#define M \"open\n", "\"open", {msg::kStringEndMissing}},
      {"#define M\n", "", {}},
  };
  for (const Case& c : cases) {
    messages().clear();
    compiler::FrontEnd::reset();
    run(c.define);
    HashEntry* e = SymbolHash::find("M");
    ASSERT_TRUE(e && e->symbol) << c.define;
    EXPECT_STREQ(e->symbol->text(), c.text) << c.define;
    EXPECT_EQ(ids(), c.errors) << c.define;
  }
  messages().clear();
  compiler::FrontEnd::reset();
  run("#define M " + std::string(300, 'q') + "\n");
  // Of the 300 characters the first 255 are kept, and the macro is still defined despite the
  // message.
  EXPECT_EQ(std::string(SymbolHash::find("M")->symbol->text()), std::string(255, 'q'));
  EXPECT_EQ(ids(), std::vector<int>{msg::kMacroTextTooLarge});
}

TEST_F(PreprocessorTest, RedefinitionAndKeywordMacros) {
  auto t =
      run("#define A 1\n#define A 1\n#define A 2\n#undef A\n#ifdef A\nstale\n#endif\n"
          "#define begin (\nbegin A\n");
  // The redefinition replaces the macro, so undef leaves none behind.
  EXPECT_EQ(t, (std::vector<std::string>{"(", "A"}));
  ASSERT_EQ(ids(), std::vector<int>{msg::kMacroRedefined});
  EXPECT_EQ(messages()[0].line, 3);
  // Columns count from 1, and "#define " takes the first eight.
  EXPECT_EQ(messages()[0].column, 9);  // at the name
}

TEST_F(PreprocessorTest, DefineOfADeclaredName) {
  compiler::Scope global(false);
  global.declare(SymbolHash::lookup("v"), compiler::Type{nullptr, compiler::BaseNumber}, false);
  run("#define v 1\n");
  EXPECT_EQ(ids(), std::vector<int>{msg::kAlreadyDeclared});
}

// A warning lets reading go on, while #error gives two messages, the error and a fatal one, and
// ends input before "after". The quoted text keeps its leading blanks and drops the trailing ones.
TEST_F(PreprocessorTest, ErrorAndWarningDirectives) {
  auto t = run("#warning   look here  \nbefore\n#error stop now\nafter\n");
  EXPECT_EQ(t, std::vector<std::string>{"before"});
  EXPECT_EQ(ids(), (std::vector<int>{msg::kUserWarning, msg::kUserError, msg::kUserFatal}));
  EXPECT_EQ(messages()[0].text.substr(0, 16), "'   look here' :");
  EXPECT_EQ(messages()[1].text.substr(0, 11), "' stop now'");
  EXPECT_TRUE(state().stop);
}

TEST_F(PreprocessorTest, IncludeSearchAndPositions) {
  write("inc/a.h", "in_a\n#include \"b.h\"\nafter_b\n");
  write("inc/b.h", "in_b\n");
  // Empty entries and a directory that does not exist are passed over until inc is reached.
  std::string incpath = ";" + path("none") + ";;" + path("inc");
  state().settings.includepath = incpath.c_str();
  open("#define HDR <a.h>\nfirst\n#include HDR\nlast\n");
  auto t = tokens();
  std::vector<std::pair<std::string, int>> expected = {
      {"first", 2}, {"in_a", 1}, {"in_b", 1}, {"after_b", 3}, {"last", 4}};
  ASSERT_EQ(t.size(), expected.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    EXPECT_EQ(t[i].text, expected[i].first);
    EXPECT_EQ(t[i].pos.line, expected[i].second) << t[i].text;
  }
  EXPECT_STREQ(SourceReader::filename(t[1].pos.file), path("inc/a.h").c_str());
  EXPECT_STREQ(SourceReader::filename(t[2].pos.file), path("inc/b.h").c_str());
  EXPECT_EQ(t[4].pos.file, 0);
  EXPECT_TRUE(messages().empty());
}

TEST_F(PreprocessorTest, IncludeFailures) {
  // The header includes itself by full path, so each level opens another until the depth limit
  // stops it.
  write("self.h", "#include \"" + path("self.h") + "\"\n");
  struct Case {
    std::string source;
    std::vector<int> errors;
  } cases[] = {
      {"#include\n", {msg::kIncludeNameMissing}},
      {"#include 'x.h'\n", {msg::kIncludeDelimiterInvalid}},
      {"#include \"x.h\n", {msg::kIncludeDelimiterMissing}},
      {"#include \"missing.h\"\n", {msg::kCannotOpenInclude}},
      {"#include <" + path("self.h") + ">\n", {msg::kIncludesTooDeep}},
  };
  for (const Case& c : cases) {
    messages().clear();
    compiler::FrontEnd::reset();
    // A fatal message sets this flag, as #error does, so it is cleared by hand to let the next
    // case read its source.
    state().stop = false;
    run(c.source);
    EXPECT_EQ(ids(), c.errors) << c.source;
  }
  // 250 characters of directory plus the 8 of the file name make at least 258, which is reported
  // as too long instead of as a file that cannot be opened.
  std::string longdir(250, 'd');
  state().settings.includepath = longdir.c_str();
  messages().clear();
  compiler::FrontEnd::reset();
  state().stop = false;
  run("#include \"abcdef.h\"\n");
  EXPECT_EQ(ids(), std::vector<int>{msg::kIncludePathTooLong});
}

// Macros defined by the host outlive a reset, while those from #define do not: MINE comes back as
// a plain name in the second run.
TEST_F(PreprocessorTest, HostDefinitionsSurviveTheReset) {
  ASSERT_EQ(PvrcDefineSym(nullptr, "HOST=1 "), 1);
  // A second definition of the same name is refused with 0 and leaves the first text in force.
  ASSERT_EQ(PvrcDefineSym(nullptr, "HOST"), 0);
  ASSERT_EQ(PvrcDefineSym(nullptr, "while"), 1);  // a keyword can be defined
  EXPECT_EQ(run("#define MINE 2\nHOST MINE\n"), (std::vector<std::string>{"1", "2"}));
  compiler::FrontEnd::reset();
  EXPECT_EQ(run("HOST MINE\n"), (std::vector<std::string>{"1", "MINE"}));
  // The trailing blank is kept here, unlike in the text of a #define.
  EXPECT_STREQ(SymbolHash::find("HOST")->symbol->text(), "1 ");
}

}  // namespace
}  // namespace pvrc::testing
