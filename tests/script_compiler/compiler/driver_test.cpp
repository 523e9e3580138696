// script_compiler tests: the compile driver across compiles of one process
// and with the host's settings: repeated compiles give the same object,
// host macros and predefined names, the version macro and include paths.
#include <string>
#include <utility>
#include <vector>

#include "base/msgid.h"
#include "compiler/compilefixture.h"

namespace pvrc::testing {
namespace {

class DriverTest : public CompileTest {};

const char* const kFirst =
    "prototype number F(number);\nnumber n; string s;\n"
    "function number F(x) begin return x + 1; end;\n"
    "program n = F(2); s = \"a\" + s; if n then n--; endif; endprogram\n";
const char* const kSecond =
    "typedef T begin number a; end;\nT t; variant v;\nprototype K.Beep(number);\n"
    "program t.a = 1; K.Beep(t.a); l: v = 1; goto l; endprogram\n";

TEST_F(DriverTest, EachCompileStartsFromACleanState) {
  ASSERT_TRUE(compile(kFirst)) << dump();
  std::vector<char> first = bytes_;
  ASSERT_TRUE(compile(kSecond)) << dump();
  std::vector<char> second = bytes_;
  // A failed compile in between leaves nothing behind for the next one.
  EXPECT_FALSE(compile("number n;\nprogram n = (1 + x; l: endprogram\n"));
  ASSERT_TRUE(compile(kFirst)) << dump();
  EXPECT_EQ(bytes_, first);
  ASSERT_TRUE(compile(kSecond)) << dump();
  EXPECT_EQ(bytes_, second);
}

TEST_F(DriverTest, HostMacrosAndPredefinedNames) {
  EXPECT_EQ(PvrcDefineSym(nullptr, "LIMIT=40"), 1);
  EXPECT_EQ(PvrcDefineSym(nullptr, "FAST"), 1);
  // Predefined functions are bound once built; system variables need the
  // global scope of a compile.
  EXPECT_EQ(PvrcDefineSym(nullptr, "StrSub"), 0);
  ASSERT_TRUE(compile("number n;\nprogram\n#ifdef FAST\nn = LIMIT + 2;\n#endif\nendprogram\n"))
      << dump();
  EXPECT_EQ(code(), "6(n0,#42) 3()");
  // The version macro of the host program (no version resource here).
  ASSERT_TRUE(compile("number n;\nprogram n = _PARVSCRIPT_VER; endprogram\n")) << dump();
  EXPECT_EQ(code(), "6(n0,#0) 3()");
}

TEST_F(DriverTest, IncludeFilesWithTheirMacrosAndPrototypes) {
  std::ofstream(path("part.rh")) << "#define VALUE 7\nprototype void P();\n";
  std::string include = dir_.string();
  state().settings.includepath = include.c_str();
  ASSERT_TRUE(
      compile("#include \"part.rh\"\nnumber n;\nfunction P() begin n = VALUE; end;\n"
              "program P(); endprogram\n"))
      << dump();
  EXPECT_EQ(code(), "34(#24) 6(n0,#7) 36() 38() | 33[2]() 3()");
  state().settings.includepath = nullptr;
}

// Each message of an include file hands the host the chain of #includes
// that read it (PVRC_INFO_INCLUDED_FROM, asked in the callback); a file
// included twice has the chain of each reading.
TEST_F(DriverTest, MessagesOfIncludeFilesGiveTheirIncludeChain) {
  std::ofstream(path("a.rh")) << "\n#include \"b.rh\"\nnumber k = ;\n#include \"b.rh\"\n";
  std::ofstream(path("b.rh")) << "numbr z;\n";  // the second reading: also z again
  std::string include = dir_.string();
  state().settings.includepath = include.c_str();
  EXPECT_FALSE(compile("number n;\n#include \"a.rh\"\nprogram n = q; endprogram\n"));
  state().settings.includepath = nullptr;
  const std::string a = path("a.rh"), b = path("b.rh"), main = path("main.rul");
  const std::vector<std::pair<std::string, std::string>> want{
      {b, a + ":2 " + main + ":2"}, {a, main + ":2"},        {b, a + ":4 " + main + ":2"},
      {b, a + ":4 " + main + ":2"}, {main, ""},
  };
  ASSERT_EQ(messages().size(), want.size()) << dump();
  ASSERT_EQ(includechains().size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k) {
    EXPECT_EQ(messages()[k].file, want[k].first) << k;
    EXPECT_EQ(includechains()[k], want[k].second) << k;
  }
  // Outside a message the chain is empty.
  const auto* none =
      reinterpret_cast<const PvrcIncludedFrom*>(PvrcQueryInfo(nullptr, PVRC_INFO_INCLUDED_FROM));
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->file, nullptr);
}

TEST_F(DriverTest, ErrorLimitEndsTheCompile) {
  state().settings.maxerrors = 3;
  std::string text = "number n;\nprogram\n";
  for (int i = 0; i < 10; ++i) text += "n = x;\n";
  text += "endprogram\n";
  EXPECT_FALSE(compile(text));
  EXPECT_EQ(ids(), (std::vector<int>{msg::kUndefinedIdentifier, msg::kUndefinedIdentifier,
                                     msg::kUndefinedIdentifier, msg::kTooManyErrors}));
}

}  // namespace
}  // namespace pvrc::testing
