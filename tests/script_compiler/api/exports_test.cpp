// script_compiler tests: the exported API: handle, settings, callbacks,
// predefined macros, stop, the compile and link wrappers and their mended
// faults.
#include "api/exports.h"

#include <cstring>

#include "api/fixture.h"
#include "api/inputs.h"
#include "base/messages.h"
#include "base/msgid.h"
#include "base/predefined.h"
#include "base/report.h"
#include "platform/stringmodule.h"

namespace pvrc::testing {
namespace {

using ExportsTest = CompilerTest;

TEST_F(ExportsTest, CreateReturnsOneHandleAndResetsLimits) {
  void* h = PvrcCreate(nullptr, nullptr);
  PvrcSetInfo(h, PVRC_INFO_MAX_ERRORS, 5);
  PvrcSetInfo(h, PVRC_INFO_COOKIE, 77);
  PvrcSetInfo(h, PVRC_INFO_WARNING_LEVEL, 2);
  EXPECT_EQ(PvrcCreate(nullptr, nullptr), h);
  EXPECT_EQ(PvrcQueryInfo(h, PVRC_INFO_MAX_ERRORS), 20);
  EXPECT_EQ(PvrcQueryInfo(h, PVRC_INFO_COOKIE), 77);          // kept
  EXPECT_EQ(PvrcQueryInfo(h, PVRC_INFO_WARNING_LEVEL), 2);    // kept
  state().busy = true;
  EXPECT_EQ(PvrcCreate(nullptr, nullptr), nullptr);
  state().busy = false;
}

// PvrcCreate adopts the host's message module: its texts replace the
// library's own, with the fall-backs of the lookup (8097, then "unknown
// error"); a later create without one keeps it.
TEST_F(ExportsTest, CreateAdoptsTheHostsMessageModule) {
  auto module = platform::StringModule::Parse("8025\tundefined identifier\n8097\tsyntax error\n",
                                              "test");
  ASSERT_TRUE(module) << module.Result().Message();
  ASSERT_NE(PvrcCreate(module.Get(), nullptr), nullptr);
  EXPECT_EQ(Report::text(msg::kUndefinedIdentifier), "undefined identifier");
  EXPECT_EQ(Report::text(msg::kAlreadyDeclared), "syntax error");
  ASSERT_NE(PvrcCreate(nullptr, nullptr), nullptr);
  Report::errorat(msg::kUndefinedIdentifier, {});
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].text, "undefined identifier");
  auto bare = platform::StringModule::Parse("1\tone\n", "bare");
  PvrcCreate(bare.Get(), nullptr);
  EXPECT_EQ(Report::text(msg::kUndefinedIdentifier), "unknown error");
  state().messagemodule = nullptr;  // the library's own table
  EXPECT_EQ(Report::text(msg::kUndefinedIdentifier), "未定义的标识符");
}

// The English module shipped beside the library has a text for every id of
// the library's own table and for no other id.
TEST(EnglishMessages, CoverTheLibrarysTable) {
  auto read = platform::StringModule::Load(std::string(PLC_SOURCE_DIR) +
                                           "/script_compiler/data/script_compiler.ENU");
  ASSERT_TRUE(read) << read.Result().Message();
  const platform::StringModule* en = read.Get();
  size_t ours = 0;
  for (int id = 7501; id <= 9033; ++id) {
    bool own = Messages::find(id) != nullptr;
    EXPECT_EQ(en->Find(static_cast<unsigned>(id)) != nullptr, own) << id;
    if (!own) continue;
    ++ours;
    EXPECT_STRNE(en->Find(static_cast<unsigned>(id)), "") << id;
  }
  EXPECT_EQ(en->Count(), ours);
}

TEST_F(ExportsTest, SetAndQueryInfo) {
  const char* path = "/inc;/more";
  struct Case {
    int type;
    intptr_t value;
    int setresult;
    intptr_t query;
  } cases[] = {
      {PVRC_INFO_COOKIE, -5, 1, -5},
      {PVRC_INFO_MAX_WARNINGS, 0x12345, 1, 0x2345},
      {PVRC_INFO_MAX_ERRORS, 65536, 1, 0},
      {PVRC_INFO_INCLUDE_PATH, reinterpret_cast<intptr_t>(path), 1,
       reinterpret_cast<intptr_t>(path)},
      {PVRC_INFO_WARNING_LEVEL, 3, 1, 3},
      {PVRC_INFO_CODE_PAGE, 1252, 1, 1252},
      {PVRC_INFO_VERSION, 1, 0, -1},
      {42, 1, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PvrcSetInfo(nullptr, c.type, c.value), c.setresult) << c.type;
    if (c.query != -1) {
      EXPECT_EQ(PvrcQueryInfo(nullptr, c.type), c.query) << c.type;
    }
  }
  // No version resource on this platform: the text stays empty.
  auto* version = reinterpret_cast<const char*>(PvrcQueryInfo(nullptr, PVRC_INFO_VERSION));
  ASSERT_NE(version, nullptr);
  EXPECT_STREQ(version, "");
}

TEST_F(ExportsTest, SetPfnKnowsTwoIds) {
  EXPECT_EQ(PvrcSetPfn(nullptr, 21, reinterpret_cast<void*>(&onprogress)), 1);
  EXPECT_EQ(PvrcSetPfn(nullptr, 22, reinterpret_cast<void*>(&onmessage)), 1);
  EXPECT_EQ(PvrcSetPfn(nullptr, 23, reinterpret_cast<void*>(&onmessage)), 0);
  PvrcSetInfo(nullptr, PVRC_INFO_COOKIE, 99);
  pvrc::progress(12);
  ASSERT_EQ(percents().size(), 1u);
  EXPECT_EQ(percents()[0], 12);
}

TEST(PredefinedSplit, NameAndText) {
  struct Case {
    const char* def;
    const char* name;
    const char* text;
  } cases[] = {
      {"DEBUG", "DEBUG", ""},
      {"X=1", "X", "1"},
      {"X=a b ", "X", "a b "},  // the trailing blank belongs to the text
      {"X=a=b", "X", "a=b"},
      {"X=", "X", ""},
      {"=1", "", "1"},
  };
  for (const Case& c : cases) {
    Predefined::Macro m = Predefined::split(c.def);
    EXPECT_EQ(m.name, c.name) << c.def;
    EXPECT_EQ(m.text, c.text) << c.def;
  }
  std::string longname(70, 'N');
  EXPECT_EQ(Predefined::split(longname + "=t").name, std::string(63, 'N'));
}

TEST_F(ExportsTest, DefineSymOncePerName) {
  EXPECT_EQ(PvrcDefineSym(nullptr, "DEBUG"), 1);
  EXPECT_EQ(PvrcDefineSym(nullptr, "DEBUG=1"), 0);
  std::string longname(70, 'L');
  EXPECT_EQ(PvrcDefineSym(nullptr, longname.c_str()), 1);
  // Defined under its first 63 characters.
  EXPECT_EQ(PvrcDefineSym(nullptr, std::string(63, 'L').c_str()), 0);
  EXPECT_EQ(PvrcDefineSym(nullptr, "=x"), 0);
  EXPECT_EQ(PvrcDefineSym(nullptr, nullptr), 0);
  ASSERT_EQ(Predefined::list().size(), 2u);
  EXPECT_EQ(Predefined::list()[0].text, "");
  // The definitions go with the heap.
  PvrcDestroy(nullptr);
  EXPECT_TRUE(Predefined::list().empty());
  PvrcCreate(nullptr, nullptr);
  EXPECT_EQ(PvrcDefineSym(nullptr, "DEBUG"), 1);
}

TEST_F(ExportsTest, StopOnlyDuringACompile) {
  EXPECT_EQ(PvrcStop(), 0);
  EXPECT_FALSE(state().stop);
  state().busy = true;
  EXPECT_EQ(PvrcStop(), 1);
  EXPECT_TRUE(state().stop);
  EXPECT_TRUE(state().endreported);
  EXPECT_EQ(PvrcCompile(nullptr, "a.rul", "a.obs", 0), 0);  // refused while busy
  state().busy = false;
}

// What the flags look like when the compile reports its first message.
bool g_stopseen, g_endseen;
int snapshot(void*, intptr_t, int, const char*, const char*, int, int, int) {
  g_stopseen = state().stop;
  g_endseen = state().endreported;
  return 0;
}

TEST_F(ExportsTest, CompileStartsClean) {
  state().stop = true;
  state().endreported = true;  // left by an earlier truncated source
  state().errors = 5;
  PvrcSetPfn(nullptr, PVRC_PFN_MESSAGE, reinterpret_cast<void*>(&snapshot));
  g_stopseen = g_endseen = true;
  EXPECT_EQ(PvrcCompile(nullptr, "a.rul", "a.obs", PVRC_FLAG_DEBUG), 1);
  EXPECT_FALSE(g_stopseen);
  EXPECT_FALSE(g_endseen);
  EXPECT_EQ(PvrcGetErrorCount(), 1u);  // only this compile's report
  EXPECT_EQ(state().flags, uint32_t{PVRC_FLAG_DEBUG});
  EXPECT_FALSE(state().busy);
}

TEST_F(ExportsTest, LinkHearsItsOwnErrors) {
  state().stop = true;  // left by a stopped compile
  state().errors = 3;
  EXPECT_EQ(PvrcLink(nullptr, "a.obs", "out.pvx", 0x101), 0);
  ASSERT_EQ(messages().size(), 1u);  // the linker's report was not swallowed
  EXPECT_EQ(state().linkerrorbase, 3u);
  EXPECT_EQ(state().errors, 4u);
  EXPECT_EQ(state().flags, 0x101u);
}

TEST_F(ExportsTest, InputListsSplitAndClassify) {
  std::vector<TextString> in = Inputs::split("/x/a.obs;;/y/B.OBL;rel/c.Obl;");
  ASSERT_EQ(in.size(), 3u);
  EXPECT_STREQ(in[0].narrow(), "/x/a.obs");
  EXPECT_FALSE(Inputs::islibrary(in[0]));
  EXPECT_TRUE(Inputs::islibrary(in[1]));
  EXPECT_TRUE(Inputs::islibrary(in[2]));
  EXPECT_EQ(in[2].narrow()[0], '/');  // made absolute
  EXPECT_FALSE(Inputs::islibrary(TextString("/x/obl")));
  EXPECT_FALSE(Inputs::islibrary(TextString("/x.obl/a")));
  EXPECT_TRUE(Inputs::split(nullptr).empty());
}

TEST_F(ExportsTest, CreateLibReportsFileErrorsAs8522) {
  std::string missing = ::testing::TempDir() + "no-such-member.obs";
  std::string out = ::testing::TempDir() + "never.obl";
  EXPECT_EQ(PvrcCreateLib(nullptr, missing.c_str(), out.c_str(), 0), 0);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].id, msg::kFileException);
  EXPECT_EQ(messages()[0].file, missing);
  EXPECT_EQ(messages()[0].text, std::strerror(2));
  FILE* f = std::fopen(out.c_str(), "rb");
  EXPECT_EQ(f, nullptr);  // nothing half-written left behind
  if (f) std::fclose(f);
}

}  // namespace
}  // namespace pvrc::testing
