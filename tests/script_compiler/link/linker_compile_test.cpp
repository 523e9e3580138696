// script_compiler tests: the road from sources to a linked file: sources
// compiled through PvrcCompile, packed by PvrcCreateLib and linked through
// PvrcLink; the map file and the linked file's tables show what was kept.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/msgid.h"
#include "link/linker.h"
#include "linkfixture.h"

namespace pvrc::testing {
namespace {

class LinkCompiledTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    state().settings.maxerrors = 0;
  }
  // Compiles name.rul from text into name.obs; true without errors (each
  // compile counts its errors from 0).
  bool compile(const std::string& name, const std::string& text, uint32_t flags = 0) {
    put(name + ".rul", text);
    EXPECT_EQ(PvrcCompile(nullptr, path(name + ".rul").c_str(), path(name + ".obs").c_str(), flags), 1);
    return PvrcGetErrorCount() == 0 && fs::exists(path(name + ".obs"));
  }
};

constexpr const char* kMain = R"(external prototype NUMBER AddOne(NUMBER);
external NUMBER nShared;
STRING szName[40];
program
  nShared = AddOne(41);
  szName = "done";
endprogram
)";

constexpr const char* kUtil = R"(export prototype NUMBER AddOne(NUMBER);
export NUMBER nShared;
prototype NUMBER Twice(NUMBER);
function NUMBER AddOne(nValue)
begin
  return Twice(nValue) + 1;
end;
function NUMBER Twice(nValue)
begin
  return nValue * 2;
end;
)";

constexpr const char* kSpare = R"(export prototype NUMBER Spare(NUMBER);
function NUMBER Spare(nValue)
begin
  return nValue;
end;
)";

TEST_F(LinkCompiledTest, CompiledSourcesLinkWithALibrary) {
  ASSERT_TRUE(compile("main", kMain, PVRC_FLAG_DEBUG));
  ASSERT_TRUE(compile("util", kUtil, PVRC_FLAG_DEBUG));
  ASSERT_TRUE(compile("spare", kSpare));
  std::string members = path("util.obs") + ";" + path("spare.obs");
  ASSERT_EQ(PvrcCreateLib(nullptr, members.c_str(), path("tools.obl").c_str(), 0), 1);

  messages().clear();
  ASSERT_EQ(link({"main.obs", "tools.obl"}, "setup.pvx", PVRC_FLAG_DEBUG), 1)
      << (messages().empty() ? "" : messages()[0].text);
  EXPECT_TRUE(messages().empty());
  // Spare is exported: kept although nothing calls it; Twice is reached
  // from AddOne's code.
  EXPECT_EQ(read("setup.map"),
            "***** External Functions *****\n"
            "1    AddOne                                             tools.obl(util.obs)\n"
            "2    Spare                                              tools.obl(spare.obs)\n"
            "3    program                                            main.obs\n"
            "\n\n"
            "***** External Variables *****\n"
            "1    Err                                                main.obs\n"
            "2    LAST_RESULT                                        main.obs\n"
            "3    NOTHING                                            main.obs\n"
            "4    nShared                                            main.obs\n");
  PvxReader pvx = linked("setup.pvx");
  auto protos = pvx.prototypes();
  ASSERT_EQ(protos.size(), 4u);  // program, AddOne, Twice, Spare
  EXPECT_EQ(protos[0].name, "program");
  EXPECT_EQ(protos[1].name, "AddOne");
  EXPECT_EQ(protos[2].name, "");  // Twice: not exported
  EXPECT_EQ(protos[3].name, "Spare");
  size_t vars = pvx.u32(104);
  EXPECT_EQ(pvx.u16(vars), 1u);  // nShared, one variable for both modules
  std::string dbg = read("setup.dbg");
  EXPECT_EQ(dbg.substr(0, 4), "kUtZ");
  EXPECT_NE(dbg.find("main.rul"), std::string::npos);
  EXPECT_NE(dbg.find("util.rul"), std::string::npos);
}

TEST_F(LinkCompiledTest, MissingDefinitionAndDuplicateMain) {
  ASSERT_TRUE(compile("main", kMain));
  EXPECT_EQ(link({"main.obs"}), 0);
  ASSERT_EQ(ids(), std::vector<int>{msg::kUndefined});
  EXPECT_EQ(messages()[0].text, "'AddOne' : 没有对函数作出定义");
  EXPECT_EQ(messages()[0].file, "main.obs");

  ASSERT_TRUE(compile("util", kUtil));
  ASSERT_TRUE(compile("again", kMain));
  messages().clear();
  EXPECT_EQ(link({"main.obs", "util.obs", "again.obs"}), 0);
  ASSERT_EQ(ids(), std::vector<int>{msg::kDuplicate});
  EXPECT_EQ(messages()[0].text, "'program' : 函数超过一个定义");
  EXPECT_EQ(messages()[0].file, "again.obs");
}

// The name lists of a debug file: the linker gives the k-th name of a class
// to the k-th variable of that class, so a temporary's place holds an empty
// name and every declared variable stands at its own index.
struct DebugNames {
  using Lists = std::vector<std::vector<std::string>>;  // numbers, strings, variants
  Lists globals;
  std::vector<std::pair<std::string, Lists>> functions;
};

DebugNames readdebugnames(const std::string& dbg) {
  PvxReader r{dbg};
  size_t at = 118;  // the header
  auto name = [&] {
    const uint32_t n = r.u16(at);
    std::string s = dbg.substr(at + 2, n);
    at += 2 + n;
    return s;
  };
  auto list = [&] {
    std::vector<std::string> names(r.u16(at));
    at += 2;
    for (auto& n : names) n = name();
    return names;
  };
  auto lists = [&] {
    DebugNames::Lists l;
    for (int c = 0; c < 3; ++c) l.push_back(list());
    return l;
  };
  DebugNames out;
  list();  // files
  out.globals = lists();
  const uint32_t functions = r.u32(at);
  at += 4;
  for (uint32_t f = 0; f < functions; ++f) {
    std::string n = name();
    out.functions.emplace_back(n, lists());
    at += 2 + 8 * r.u16(at);  // the line table
  }
  EXPECT_EQ(at, dbg.size());
  return out;
}

TEST_F(LinkCompiledTest, DebugNamesStandAtTheirVariablesPlacesBesideTemporaries) {
  // The global after the program is number 4: numbers 2 and 3 are the
  // comparisons' temporaries.
  ASSERT_TRUE(compile("short",
                      "prototype F(); number a; program a = (a > 1) + (a < 2); F(); endprogram "
                      "number late; function F() begin late = 7; end;",
                      PVRC_FLAG_DEBUG));
  ASSERT_EQ(link({"short.obs"}, "short.pvx", PVRC_FLAG_DEBUG), 1);
  EXPECT_EQ(readdebugnames(read("short.dbg")).globals,
            (DebugNames::Lists{{"a", "", "", "late"}, {}, {"LAST_RESULT", "NOTHING", "Err"}}));

  // Globals declared after the program has used temporaries, locals after
  // a parameter: comparisons take number temporaries, a concatenation
  // string temporaries, each a slot between the declared variables.
  ASSERT_TRUE(compile("late", R"(prototype F(STRING);
STRING s[20];
number a;
program
  a = (a > 1) + (a < 2);
  s = s + "x" + s;
  F(s + "y");
endprogram
STRING late[10];
number n;
function F(text)
  STRING local[8];
  number k;
begin
  k = (k > 1) + (n < 2);
  local = text + local;
  late = local;
  n = k;
end;
)",
                      PVRC_FLAG_DEBUG));
  ASSERT_EQ(link({"late.obs"}, "late.pvx", PVRC_FLAG_DEBUG), 1);
  const DebugNames names = readdebugnames(read("late.dbg"));
  EXPECT_EQ(names.globals, (DebugNames::Lists{{"a", "", "", "n"},
                                              {"s", "", "late"},
                                              {"LAST_RESULT", "NOTHING", "Err"}}));
  ASSERT_EQ(names.functions.size(), 2u);
  EXPECT_EQ(names.functions[0].first, "program");
  EXPECT_EQ(names.functions[0].second, (DebugNames::Lists{{}, {}, {}}));
  EXPECT_EQ(names.functions[1].first, "F");
  EXPECT_EQ(names.functions[1].second, (DebugNames::Lists{{"k", "", ""}, {"text", "local"}, {}}));
}

}  // namespace
}  // namespace pvrc::testing
