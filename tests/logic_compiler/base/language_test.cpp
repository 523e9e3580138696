// Tests of the language module: file format, locale fall-backs, version
// check and the library's attach and detach.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <utility>

#include "base/ebin_ids.h"
#include "base/ebin_language.h"
#include "base/ebin_library.h"
#include "com/tolvhostservices.h"
#include "mfc/afx.h"
#include "platform/modulepath.h"
#include "sorn/instructionset.h"

namespace {

using logic_compiler::LanguageModule;
using logic_compiler::OpenLanguageModule;

// A scratch directory holding a fake library path and module files; the
// locale variables are set for the test and restored after.
class LanguageFixture : public ::testing::Test {
 protected:
  // Each test gets an empty folder named after itself; leftovers of an earlier run are removed
  // first, since a stray module would change which file is found.
  void SetUp() override {
    dir_ = ::testing::TempDir() + "langtest_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG", "LOGIC_COMPILER_VERSION_LOG"}) {
      const char* old = std::getenv(v);
      // The value is copied before unsetenv, which may invalidate the pointer from getenv. nullopt
      // keeps an unset variable apart from an empty one, so TearDown can put back either state.
      saved_.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
      ::unsetenv(v);
    }
    if (const auto* m = logic_compiler::CurrentLanguageModule()) modulePath_ = m->Path();
  }
  void TearDown() override {
    // The variables come back before any reload below, so a module chosen by locale is chosen
    // under the process's own settings.
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
    // The attach tests load the library from a folder of their own: the
    // load the other tests run under comes back.
    const auto* m = logic_compiler::CurrentLanguageModule();
    // A null module also counts as changed, which covers the tests that end detached. Tests that
    // only open modules of their own leave the current one alone and skip the reload.
    if (!m || m->Path() != modulePath_) {
      logic_compiler::ProcessDetach();
      logic_compiler::ProcessAttach(logic_compiler::LibraryPath());
    }
  }
  void Write(const std::string& name, const std::string& body) {
    std::ofstream(dir_ + name) << body;
  }
  // Only the folder of this path matters for finding modules; no such library file is made.
  std::string Lib() const { return dir_ + "liblogic_compiler.so"; }

  std::string dir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
  std::string modulePath_;
};

TEST_F(LanguageFixture, FallsBackFromLocaleToPrimaryLanguageToEnglish) {
  ::setenv("LANG", "de_AT.UTF-8", 1);
  // With de_AT the search order is DEA, DEU, ENU. The test adds the files from the last choice to
  // the first, so each open must move one step up to the newest file.
  Write("compiler.ENU", "FileVersion\t1.0.0.1\n1\tenglish\n");
  mfc::MessageRecorder boxes;
  std::unique_ptr<LanguageModule> m(
      OpenLanguageModule(Lib().c_str(), "compiler", "Logic Compiler", 1));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Path(), dir_ + "compiler.ENU");
  Write("compiler.DEU", "FileVersion\t1.0.0.1\n1\tdeutsch\n");
  m.reset(OpenLanguageModule(Lib().c_str(), "compiler", "Logic Compiler", 1));
  EXPECT_EQ(m->Path(), dir_ + "compiler.DEU");
  Write("compiler.DEA", "FileVersion\t1.0.0.1\n1\tösterreichisch\n");
  m.reset(OpenLanguageModule(Lib().c_str(), "compiler", "Logic Compiler", 1));
  EXPECT_EQ(m->Path(), dir_ + "compiler.DEA");
  EXPECT_TRUE(boxes.messages().empty());
}

// The flag false asks for the code of language and country, true for the fall-back of the
// language: de_CH gives DES, then DEU. The part after the dot or @ plays no role in these cases, C
// and POSIX count as English, and an unknown locale gives an empty string for both.
TEST(LocaleCodes, PosixLocalesMapToThreeLetterCodes) {
  struct Case {
    const char* locale;
    const char* own;
    const char* primary;
  } cases[] = {
      {"en_US.UTF-8", "ENU", "ENU"},
      {"en_GB", "ENG", "ENU"},
      {"de_CH.UTF-8@euro", "DES", "DEU"},
      {"fr_CA", "FRC", "FRA"},
      {"zh_CN.GB2312", "CHS", "CHT"},
      {"C", "ENU", "ENU"},
      {"POSIX", "ENU", "ENU"},
      {"xx_YY", "", ""},
      {"de", "DEU", "DEU"},
      {"C.UTF-8", "ENU", "ENU"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(logic_compiler::LocaleAbbreviation(c.locale, false), c.own) << c.locale;
    EXPECT_EQ(logic_compiler::LocaleAbbreviation(c.locale, true), c.primary) << c.locale;
  }
}

TEST_F(LanguageFixture, NoModuleShowsOnlyWhenAsked) {
  ::setenv("LANG", "fr_FR", 1);
  mfc::MessageRecorder boxes;
  EXPECT_EQ(OpenLanguageModule(Lib().c_str(), "compiler", "Logic Compiler", 0), nullptr);
  EXPECT_TRUE(boxes.messages().empty());
  // The last argument decides only whether the failure is shown; the result is null both times.
  // The box names the English file, the last one tried, though the locale is French.
  EXPECT_EQ(OpenLanguageModule(Lib().c_str(), "compiler", "Logic Compiler", 1), nullptr);
  ASSERT_EQ(boxes.messages().size(), 1u);
  EXPECT_EQ(boxes.messages()[0].text, "Unable to load language file " + dir_ +
                                          "compiler.ENU.\nPlease re-install the software.");
  EXPECT_EQ(boxes.messages()[0].flags, MB_ICONHAND);
}

TEST_F(LanguageFixture, MalformedModulesAreNamedAndSkipped) {
  struct Case {
    std::string body;
    std::string message;
  } cases[] = {
      {"8519 no tab\n", "compiler.FRA:1: expected <id><TAB><text>"},
      {"\n12x\ttext\n", "compiler.FRA:2: '12x' is not a message id (0 to 65535)"},
      {"1\ta\n1\tb\n", "compiler.FRA:2: message 1 is defined twice"},
      {"70000\tbig\n", "compiler.FRA:1: '70000' is not a message id"},
  };
  ::setenv("LANG", "fr_FR", 1);
  // A sound English module with the library's version adds no box of its own, so the one counted
  // below comes from the French file.
  Write("compiler.ENU", "FileVersion\t1.0.0.1\n");
  for (const auto& c : cases) {
    Write("compiler.FRA", c.body);
    mfc::MessageRecorder boxes;
    std::unique_ptr<LanguageModule> m(
        OpenLanguageModule(Lib().c_str(), "compiler", "Logic Compiler", 1));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Path(), dir_ + "compiler.ENU") << "falls back past the bad module";
    ASSERT_EQ(boxes.messages().size(), 1u);
    std::string expected = dir_ + c.message;
    EXPECT_EQ(boxes.messages()[0].text.substr(0, expected.size()), expected) << c.body;
  }
}

TEST_F(LanguageFixture, VersionMismatchAppendsToAnExistingLogOnly) {
  // SetUp unset the locale, so the English file is opened; its 9.9 differs from the library's
  // 1.0.0.1.
  Write("compiler.ENU", "FileVersion\t9.9\n");
  std::string log = dir_ + "regerror.txt";
  ::setenv("LOGIC_COMPILER_VERSION_LOG", log.c_str(), 1);
  {
    mfc::MessageRecorder boxes;
    std::unique_ptr<LanguageModule> m(
        OpenLanguageModule(Lib().c_str(), "compiler", "Logic Compiler", 1));
    ASSERT_NE(m, nullptr) << "a mismatch never stops the load";
    ASSERT_EQ(boxes.messages().size(), 1u) << "the log does not exist: shown instead";
    EXPECT_EQ(boxes.messages()[0].flags, MB_ICONEXCLAMATION);
    std::ifstream probe(log);
    EXPECT_FALSE(probe.good()) << "the log is never created";
  }
  // Now that the log exists, the same open adds its report after the old text and shows no box.
  Write("regerror.txt", "old\n");
  mfc::MessageRecorder boxes;
  std::unique_ptr<LanguageModule> m(
      OpenLanguageModule(Lib().c_str(), "compiler", "Logic Compiler", 1));
  EXPECT_TRUE(boxes.messages().empty());
  std::ifstream in(log);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The library's code is named by the file that carries it, which exists
  // (the lookup name Lib() need not).
  const std::string carrier =
      platform::ModulePath(reinterpret_cast<const void*>(&logic_compiler::OpenLanguageModule));
  EXPECT_TRUE(std::filesystem::exists(carrier)) << carrier;
  EXPECT_EQ(all, "old\nLanguage file is a different version.\n\n" + carrier + ":\t1.0.0.1\n" + dir_ +
                     "compiler.ENU:\t9.9\n\nPlease re-install the software.\n");
}

TEST_F(LanguageFixture, AttachLoadsTheModuleAndDetachFreesEverything) {
  // The library is already attached when the test starts, so it is detached first; otherwise the
  // count taken below would include its host services and the attach would not add one.
  logic_compiler::ProcessDetach();
  Write("compiler.ENU", "FileVersion\t1.0.0.1\n6107\tABC\n");
  int before = com::LiveTolvHostServices();
  EXPECT_EQ(logic_compiler::ProcessAttach(Lib().c_str()), 1);
  ASSERT_NE(logic_compiler::CurrentLanguageModule(), nullptr);
  EXPECT_NE(logic_compiler::HostServices(), nullptr);
  EXPECT_EQ(com::LiveTolvHostServices(), before + 1);
  CString s;
  EXPECT_TRUE(s.LoadString(6107)) << "the module joins the resource chain";
  EXPECT_EQ(s, "ABC");
  EXPECT_EQ(logic_compiler::ProcessDetach(), 1);
  EXPECT_EQ(logic_compiler::CurrentLanguageModule(), nullptr);
  EXPECT_EQ(logic_compiler::HostServices(), nullptr);
  EXPECT_EQ(com::LiveTolvHostServices(), before);
  EXPECT_FALSE(s.LoadString(6107));
}

TEST_F(LanguageFixture, AttachWithoutAnyModuleStillSucceeds) {
  logic_compiler::ProcessDetach();
  // The folder holds no module, so the search fails and shows one box; attach still answers 1, and
  // only the module is missing.
  mfc::MessageRecorder boxes;
  EXPECT_EQ(logic_compiler::ProcessAttach(Lib().c_str()), 1);
  EXPECT_EQ(logic_compiler::CurrentLanguageModule(), nullptr);
  EXPECT_EQ(boxes.messages().size(), 1u);
  // Attach succeeded, so it needs its detach; TearDown then finds no module and loads the
  // library's again.
  logic_compiler::ProcessDetach();
}

TEST(LanguageModuleFile, TheShippedModuleLoadsAndMatchesThisLibrary) {
  auto loaded = LanguageModule::Load(std::string(PLC_DATA_DIR) + "/compiler.ENU");
  ASSERT_TRUE(loaded) << loaded.Result().Message();
  std::unique_ptr<LanguageModule> m = loaded.Take();
  EXPECT_EQ(m->FileVersion(), logic_compiler::kLibraryFileVersion);
  std::string text;
  namespace ids = logic_compiler::ebin_ids;
  for (unsigned id : {ids::kMessageInternalError, ids::kMessageCompanyField, ids::kMessageBlockSize,
                      ids::kMessageArchiveSize, ids::kMessagePackageSize,
                      ids::kMessageDefaultLabel, ids::kMessageDefaultComment,
                      ids::kMessageDefaultSubroutine, ids::kMessageInRung, ids::kMessageInBlock,
                      ids::kMessageInExternalBlock, ids::kMessageInFunctionBlock,
                      ids::kMessageInStructuredText, ids::kMessageInFunctionBlockRow,
                      ids::kMessageDefaultMcr, ids::kMessageDlbFirstScanBit,
                      ids::kMessageDlbSystemVariable, ids::kMessageDlbMemoryArea,
                      ids::kMessageCallText})
    EXPECT_TRUE(m->Lookup(id, text)) << id;
  // The inserts of error 12549 are the texts their names say.
  const std::pair<unsigned, const char*> inserts[] = {
      {ids::kMessageDlbFirstScanBit, "the first-scan system bit"},
      {ids::kMessageDlbSystemVariable, "this system variable"},
      {ids::kMessageDlbMemoryArea, "this memory area"},
      {ids::kMessageCallText, "this instruction"},
  };
  // These texts are inserted into another message, so the exact wording is checked and not only
  // that a text exists.
  for (const auto& [id, expected] : inserts) {
    ASSERT_TRUE(m->Lookup(id, text)) << id;
    EXPECT_EQ(text, expected) << id;
  }
  ASSERT_TRUE(m->Lookup(8519, text));
  // Other conversions would make the internal-error text fall back to the built-in sentence, so
  // the shipped text must take an int and then a string.
  EXPECT_TRUE(logic_compiler::FormatMatches(text.c_str(), "is"));
  ASSERT_TRUE(m->Lookup(6107, text));
  EXPECT_EQ(text.size(), 3u);
}

}  // namespace

namespace {

// Nothing here attaches the library: the test relies on the load at program start, and on earlier
// tests putting that module back after their own.
TEST(LibraryLoad, TheLoadOfTheLibraryLoadedTheShippedModule) {
  // The test binary carries the library's load function: the module is the
  // one beside the library (PLC_DATA_DIR under ctest, the binary's own
  // folder when the binary is run by hand).
  ASSERT_NE(logic_compiler::CurrentLanguageModule(), nullptr);
  EXPECT_EQ(logic_compiler::CurrentLanguageModule()->Path(),
            std::filesystem::path(logic_compiler::LibraryPath()).parent_path().string() +
                "/compiler.ENU");
  EXPECT_NE(logic_compiler::HostServices(), nullptr);
  EXPECT_NE(SornGetInstructionSetByName("moxinstr"), nullptr);
}

}  // namespace
