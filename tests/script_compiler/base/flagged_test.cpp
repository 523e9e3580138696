// script_compiler tests: the ini reader, the flagged-function list and its
// warning 7512.
#include "base/flagged.h"

#include <fstream>

#include "api/fixture.h"
#include "base/flagged_test_access.h"
#include "base/inifile.h"
#include "base/msgid.h"
#include "base/report.h"

namespace pvrc::testing {
namespace {

// Follows flagged functions from ini text to warning. IniFile looks up values by section and key,
// PvrcSetInfo with PVRC_INFO_FLAGGED_INI loads them into one shared list, and Report::flagged
// formats the listed text into a message if the warning level allows it. The list outlives a
// single load, so the fixture empties it before each test.
TEST(IniFile, SectionsAndKeysIgnoreCaseValuesAreTrimmed) {
  IniFile ini = IniFile::parse(
      "; comment\r\n"
      "[Function0]\r\n"
      "  FUNCTION =  Foo  \r\n"
      "warning=%s is flagged\n"
      "function=Second\n"
      "[ other ]\n"
      "key = a = b\n"
      "novalue\n"
      "[function0]\n"
      "function=Later\n");
  // The key also occurs as Second in the same section and as Later in a repeated one; the earliest
  // wins over both.
  EXPECT_EQ(ini.get("function0", "function", 100), "Foo");  // first key of the name
  EXPECT_EQ(ini.get("FUNCTION0", "Warning", 100), "%s is flagged");
  // Only the first equals sign separates key from value, and the blanks inside the section
  // brackets are ignored.
  EXPECT_EQ(ini.get("other", "key", 100), "a = b");
  // A line without an equals sign counts as no key at all, not as a key with an empty value.
  EXPECT_EQ(ini.get("other", "novalue", 100), std::nullopt);
  EXPECT_EQ(ini.get("missing", "key", 100), std::nullopt);
  EXPECT_EQ(ini.get("function0", "warning", 4), "%s i");  // cut to the buffer
}

TEST(IniFile, MissingFileIsEmpty) {
  EXPECT_EQ(IniFile::load("/nonexistent/flagged.ini").get("function0", "function", 10),
            std::nullopt);
  EXPECT_EQ(IniFile::load(nullptr).get("a", "b", 10), std::nullopt);
}

TEST(FlaggedFormat, SubstitutesLiterally) {
  struct Case {
    const char* templ;
    const char* out;
  } cases[] = {
      {"%s is obsolete", "Foo is obsolete"},
      {"100%% sure: %s, %s", "100% sure: Foo, Foo"},
      {"%d %n %x %", "%d %n %x %"},  // other conversions stay text
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FlaggedFunctions::format(c.templ, "Foo"), c.out);
}

class FlaggedTest : public CompilerTest {
 protected:
  // Returns the same path for every call within a test, so a second call overwrites the first
  // file.
  std::string write(const std::string& text) {
    // One file per test: ctest runs tests in parallel processes.
    std::string path = ::testing::TempDir() +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the path is handed out.
    std::ofstream(path) << text;
    return path;
  }
};

// Sections are read as function0, function1 and so on, so the gap at 1 hides function2.
TEST_F(FlaggedTest, ListEndsAtTheFirstMissingSection) {
  std::string path = write(
      "[function0]\nfunction=A\nwarning=a %s\n"
      "[function2]\nfunction=C\nwarning=c\n");
  EXPECT_EQ(PvrcSetInfo(nullptr, PVRC_INFO_FLAGGED_INI, reinterpret_cast<intptr_t>(path.c_str())),
            1);
  EXPECT_EQ(FlaggedFunctionsTestAccess::count(), 1u);
  ASSERT_NE(FlaggedFunctions::find("A"), nullptr);
  EXPECT_EQ(FlaggedFunctions::find("a"), nullptr);  // names are case-sensitive
  EXPECT_EQ(FlaggedFunctions::find("C"), nullptr);

  // Without this, A from the first load could still be counted below.
  FlaggedFunctionsTestAccess::clear();
  path = write("[function1]\nfunction=B\n");
  PvrcSetInfo(nullptr, PVRC_INFO_FLAGGED_INI, reinterpret_cast<intptr_t>(path.c_str()));
  EXPECT_EQ(FlaggedFunctionsTestAccess::count(), 0u);
}

TEST_F(FlaggedTest, ALaterLoadReplacesTheText) {
  std::string path = write("[function0]\nfunction=A\nwarning=old\n");
  PvrcSetInfo(nullptr, PVRC_INFO_FLAGGED_INI, reinterpret_cast<intptr_t>(path.c_str()));
  path = write("[function0]\nfunction=A\nwarning=new\n");
  PvrcSetInfo(nullptr, PVRC_INFO_FLAGGED_INI, reinterpret_cast<intptr_t>(path.c_str()));
  EXPECT_EQ(*FlaggedFunctions::find("A"), "new");
}

TEST_F(FlaggedTest, WarningOnlyWhenListedAndEnabled) {
  std::string path = write("[function0]\nfunction=Delete\nwarning=%s: 100%% gone %d\n");
  PvrcSetInfo(nullptr, PVRC_INFO_FLAGGED_INI, reinterpret_cast<intptr_t>(path.c_str()));
  Report::flagged("Delete", SourcePos{0, 4, 2});  // level 0: nothing
  EXPECT_TRUE(messages().empty());
  PvrcSetInfo(nullptr, PVRC_INFO_WARNING_LEVEL, 1);
  // An unlisted name yields nothing even at level 1, so the single message below must come from
  // Delete.
  Report::flagged("Other", SourcePos{0, 4, 2});
  Report::flagged("Delete", SourcePos{0, 4, 2});
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].id, msg::kFlaggedFunction);
  EXPECT_EQ(messages()[0].text, "Delete: 100% gone %d");
  EXPECT_EQ(messages()[0].line, 2);
  EXPECT_EQ(messages()[0].column, 5);
  EXPECT_EQ(PvrcGetWarnCount(), 1u);
}

}  // namespace
}  // namespace pvrc::testing
