// Tests of EBin_ErrorReporter and the internal-error procedure: which calls
// count, which show, and the check of module texts used as formats.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "base/ebin_errorreporter.h"
#include "base/ebin_language.h"
#include "base/ebin_library.h"
#include "base/errorreporter_test_access.h"
#include "sorn/sorn.h"

namespace {

using logic_compiler::LanguageModule;

// Installs a language module made from text for the test's duration.
class ModuleFixture : public ::testing::Test {
 protected:
  // Writes body to a file named after the process id, so two runs of the binary at the same time
  // do not overwrite each other's module, then loads it and makes it the current one. The ASSERT
  // leaves only this helper, not the calling test.
  void UseModule(const std::string& body) {
    std::string path = ::testing::TempDir() + "reporter_test_" + std::to_string(::getpid()) + ".ENU";
    // The unnamed stream dies at the end of the statement, which flushes and closes the file
    // before Load opens it.
    std::ofstream(path) << body;
    auto loaded = LanguageModule::Load(path);
    ASSERT_TRUE(loaded) << loaded.Result().Message();
    logic_compiler::SetCurrentLanguageModule(loaded.Take().release());
  }
  // The module the other tests of the binary run under comes back.
  void TearDown() override {
    logic_compiler::ProcessDetach();
    logic_compiler::ProcessAttach(logic_compiler::LibraryPath());
  }
};

TEST(ErrorReporter, WhichCallsCountAndWhichShow) {
  struct Case {
    const char* name;
    std::function<void(EBin_ErrorReporter&)> call;
    int counted;
    std::size_t lines;
    // -1 marks a console line without an error number. Rows that expect no line hold 0, which is
    // not compared.
    int code;
  } cases[] = {
      {"PostMessageA text", [](EBin_ErrorReporter& r) { r.PostMessageA("hi"); }, 0, 1, -1},
      {"PostMessageA null",
       [](EBin_ErrorReporter& r) { r.PostMessageA(static_cast<const char*>(nullptr)); }, 0, 0, 0},
      {"PostMessageA id", [](EBin_ErrorReporter& r) { r.PostMessageA(99999u); }, 0, 1, -1},
      {"ReportError text", [](EBin_ErrorReporter& r) { r.ReportError("bad"); }, 1, 1, -1},
      {"ReportError null",
       [](EBin_ErrorReporter& r) { r.ReportError(static_cast<const char*>(nullptr)); }, 0, 0, 0},
      {"ReportError code", [](EBin_ErrorReporter& r) { r.ReportError(8270u); }, 1, 1, 8270},
      {"ReportDebugError text", [](EBin_ErrorReporter& r) { r.ReportDebugError("x"); }, 1, 0, 0},
      {"ReportDebugError code", [](EBin_ErrorReporter& r) { r.ReportDebugError(5u); }, 1, 0, 0},
  };
  for (const auto& c : cases) {
    sorn::ConsoleRecorder rec;
    // Constructing the reporter sets the shared static count to 0, so the expected count holds for
    // this case alone.
    EBin_ErrorReporter r;
    c.call(r);
    EXPECT_EQ(EBin_ErrorReporter::iNumberOfErrors, c.counted) << c.name;
    ASSERT_EQ(rec.lines().size(), c.lines) << c.name;
    if (c.lines) {
      EXPECT_EQ(rec.lines()[0].code, c.code) << c.name;
      EXPECT_EQ(rec.lines()[0].tab, 1) << c.name;
    }
  }
}

// Module ids end at 65535, so 99999 can be in no module and the fixed text appears whichever
// module is in place.
TEST(ErrorReporter, UnknownStringIdPostsTheNotLoadedText) {
  sorn::ConsoleRecorder rec;
  EBin_ErrorReporter r;
  r.PostMessageA(99999u);
  ASSERT_EQ(rec.lines().size(), 1u);
  EXPECT_EQ(rec.lines()[0].text,
            "  Resource File is Not Loaded and an attempt to post a message has occurred");
}

// FirstError raises the count on each call and answers non-zero only when the count was 0 before
// it: 0 to 1 gives non-zero, 1 to 2 and 2 to 3 give 0.
TEST(ErrorReporter, FirstErrorThreeTimesOnAFreshCount) {
  EBin_ErrorReporter r;
  EXPECT_NE(r.FirstError(), 0);
  EXPECT_EQ(r.FirstError(), 0);
  EXPECT_EQ(r.FirstError(), 0);
  EXPECT_EQ(EBin_ErrorReporter::iNumberOfErrors, 3);
}

// The count belongs to the class, not to one reporter: constructing b wipes the two errors of a,
// and a then reports a first error again.
TEST(ErrorReporter, ANewReporterResetsTheSharedCount) {
  EBin_ErrorReporter a;
  a.ReportDebugError("x");
  a.ReportDebugError("y");
  EXPECT_EQ(EBin_ErrorReporter::iNumberOfErrors, 2);
  EBin_ErrorReporter b;
  EXPECT_EQ(EBin_ErrorReporter::iNumberOfErrors, 0);
  EXPECT_NE(a.FirstError(), 0);
}

TEST_F(ModuleFixture, InternalErrorWithReporterOnlyCounts) {
  UseModule("8519\tfailure at %d in %s\n");
  mfc::MessageRecorder boxes;
  sorn::ConsoleRecorder console;
  EBin_ErrorReporter r;
  EXPECT_EQ(logic_compiler::InternalError(&r, 0, 10, "ebin_compilehelper"), 0);
  EXPECT_EQ(EBin_ErrorReporter::iNumberOfErrors, 2) << "FirstError and ReportDebugError";
  EXPECT_EQ(logic_compiler::InternalError(&r, 0, 11, "ebin_compilehelper"), 0);
  EXPECT_EQ(EBin_ErrorReporter::iNumberOfErrors, 3) << "later errors only raise the count";
  EXPECT_TRUE(boxes.messages().empty());
  EXPECT_TRUE(console.lines().empty());
}

TEST_F(ModuleFixture, InternalErrorWithoutReporterShowsTheFormattedText) {
  UseModule("8519\tfailure at %d in %s\n");
  mfc::MessageRecorder boxes;
  // With a null reporter the text goes to a message box; the line fills %d and the unit name %s.
  logic_compiler::ReportInternalError(nullptr, 42, "ebin_compiler");
  ASSERT_EQ(boxes.messages().size(), 1u);
  EXPECT_EQ(boxes.messages()[0].text, "failure at 42 in ebin_compiler");
}

// A named reason follows the module's sentence, takes the caller's line and
// is kept as the last fault, also when the count already hides the text.
TEST_F(ModuleFixture, ANamedReasonFollowsTheTextAndIsKept) {
  // This sentence ends in a full stop, unlike those above: the reason must go in front of the
  // stop, after a colon.
  UseModule("8519\tfailure at %d in %s.\n");
  mfc::MessageRecorder boxes;
  constexpr logic_compiler::Fault kNoTable{"the table is not made"};
  // The fault records the line of the call itself, so the call must stay directly below; anything
  // put between the two breaks the expected text.
  const int line = __LINE__ + 1;
  EXPECT_EQ(logic_compiler::InternalError<int>(nullptr, 0, kNoTable, "ebin_compiler"), 0);
  ASSERT_EQ(boxes.messages().size(), 1u);
  EXPECT_EQ(boxes.messages()[0].text,
            "failure at " + std::to_string(line) + " in ebin_compiler: the table is not made.");
  EBin_ErrorReporter r;
  EXPECT_EQ(ErrorReporterTestAccess::LastFault(), nullptr) << "a new reporter forgets it";
  constexpr logic_compiler::Fault kSecond{"a second fault"};
  logic_compiler::InternalError(&r, 0, kNoTable, "ebin_compiler");
  // The first call raised the count to 2, so this one shows no text, yet its reason replaces the
  // earlier one.
  logic_compiler::InternalError(&r, 0, kSecond, "ebin_compiler");
  EXPECT_STREQ(ErrorReporterTestAccess::LastFault(), "a second fault");
  const logic_compiler::ReadResult read = logic_compiler::Failed(kNoTable);
  EXPECT_TRUE(read.Internal());
  EXPECT_STREQ(read.reason, "the table is not made");
}

// The arguments are an int and a string. Here %s would take the int as a pointer, and %n would
// write to memory, so the text is rejected and the built-in sentence is filled in instead.
TEST_F(ModuleFixture, AModuleTextWithWrongConversionsIsNotUsedAsFormat) {
  UseModule("8519\tfailure %s at %d %n\n");
  mfc::MessageRecorder boxes;
  logic_compiler::ReportInternalError(nullptr, 7, "ebin_compiler");
  ASSERT_EQ(boxes.messages().size(), 1u);
  EXPECT_EQ(boxes.messages()[0].text, "Internal error at line 7 of ebin_compiler.");
}

// A missing 8519 is not treated like a wrong one: the box still comes up, but empty, without the
// built-in sentence.
TEST_F(ModuleFixture, WithoutMessage8519TheTextIsEmpty) {
  UseModule("6107\tMOX\n");
  mfc::MessageRecorder boxes;
  logic_compiler::ReportInternalError(nullptr, 7, "ebin_compiler");
  ASSERT_EQ(boxes.messages().size(), 1u);
  EXPECT_EQ(boxes.messages()[0].text, "");
}

TEST(ErrorReporter, OutOfMemoryIsError8270) {
  sorn::ConsoleRecorder rec;
  EBin_ErrorReporter r;
  logic_compiler::ReportOutOfMemory(&r);
  ASSERT_EQ(rec.lines().size(), 1u);
  EXPECT_EQ(rec.lines()[0].code, 8270);
  EXPECT_EQ(EBin_ErrorReporter::iNumberOfErrors, 1);
}

// The first numbered error put on the console is kept until the count is
// reset; a run's result takes it in place of a failure without a number.
TEST(ErrorReporter, FirstNumberedErrorIsKeptUntilANewReporter) {
  using logic_compiler::ReadResult;
  sorn::ConsoleRecorder rec;
  EBin_ErrorReporter a;
  a.ReportError("no number");
  // Neither call leaves a number: the first has only a text, and the second, though it carries 5,
  // goes to the debug channel and not the console.
  a.ReportDebugError(5u);
  EXPECT_EQ(EBin_ErrorReporter::FirstErrorNumber(), 0u);
  EXPECT_TRUE(logic_compiler::WithFirstNumber(ReadResult::Failed(7)).Internal());
  a.ReportError(8271u);
  a.ReportError(8276u, "text");
  EXPECT_EQ(EBin_ErrorReporter::FirstErrorNumber(), 8271u);
  const ReadResult run = logic_compiler::WithFirstNumber(ReadResult::Failed(7));
  EXPECT_FALSE(run.Ok());
  EXPECT_FALSE(run.Internal());
  EXPECT_EQ(run.number, 8271u);
  EXPECT_EQ(logic_compiler::WithFirstNumber(ReadResult::Refused("why")).number, 8271u);
  // A result with a number of its own keeps it, and the success below stays a success although
  // 8271 is kept.
  EXPECT_EQ(logic_compiler::WithFirstNumber(ReadResult::Refused(8283, 0, {})).number, 8283u);
  EXPECT_TRUE(logic_compiler::WithFirstNumber(ReadResult::Read()).Ok());
  EBin_ErrorReporter b;
  EXPECT_EQ(EBin_ErrorReporter::FirstErrorNumber(), 0u);
}

TEST_F(ModuleFixture, ReportReadShowsEachKindOfResultOnce) {
  using logic_compiler::ReadResult;
  UseModule("8519\tfailure at %d in %s\n");
  struct Case {
    const char* name;
    ReadResult read;
    int code;            // of the console line; -2: no line
    std::string debug;   // the debug channel's report
  } cases[] = {
      {"read", ReadResult::Read(), -2, ""},
      {"numbered", ReadResult::Refused(8271, 0, {}), 8271, ""},
      {"text", ReadResult::Refused("bad input"), -1, ""},
      {"internal", ReadResult::Failed(42), -2, "failure at 42 in unit"},
  };
  for (auto& c : cases) {
    sorn::ConsoleRecorder rec;
    std::string debug;
    logic_compiler::SetDebugSink([&debug](const std::string& t) { debug += t; });
    EBin_ErrorReporter r;
    const ReadResult back = logic_compiler::ReportRead(&r, c.read, "unit");
    // Must come before debug goes out of scope, as the sink holds a reference to it.
    logic_compiler::SetDebugSink(nullptr);
    EXPECT_EQ(back.number, c.read.number) << c.name;
    EXPECT_EQ(back.Ok(), c.read.Ok()) << c.name;
    ASSERT_EQ(rec.lines().size(), c.code == -2 ? 0u : 1u) << c.name;
    if (c.code != -2) { EXPECT_EQ(rec.lines()[0].code, c.code) << c.name; }
    if (c.code == -1) { EXPECT_EQ(rec.lines()[0].text, "bad input"); }
    EXPECT_EQ(debug, c.debug) << c.name;
    // A refusal adds one error. An internal failure adds two on a fresh count, one from FirstError
    // and one from the debug report.
    EXPECT_EQ(EBin_ErrorReporter::iNumberOfErrors, c.read.Ok() ? 0 : c.read.Internal() ? 2 : 1)
        << c.name;
  }
  // Without a reporter a refusal goes nowhere.
  sorn::ConsoleRecorder rec;
  EXPECT_EQ(logic_compiler::ReportRead(nullptr, ReadResult::Refused(8271, 0, {}), "u").number,
            8271u);
  EXPECT_TRUE(rec.lines().empty());
}

TEST(FormatCheck, ConversionsMustMatchTheArguments) {
  struct Case {
    const char* format;
    // One letter for each argument passed, in order: i an int, s a string, l a long, f a double, p
    // a pointer.
    const char* kinds;
    bool ok;
  } cases[] = {
      {"line %d file %s", "is", true},
      {"%s %d", "is", false},
      {"%d", "is", true},
      {"%d %s %d", "is", false},
      {"100%% %d", "i", true},
      {"%n", "i", false},
      {"%*d", "ii", false},
      {"%1$d", "i", false},
      {"%lu bytes", "l", true},
      {"%u bytes", "l", false},
      {"%-08.3f", "f", true},
      {"%ls", "s", false},
      {"%", "i", false},
      {"%p", "p", true},
      {"%hhx", "i", true},
  };
  // Spare arguments are allowed, as in "%d" against "is", but missing ones are not. %% uses none,
  // and %hhx matches i because a char is passed as an int. %n, star widths and positional forms
  // are refused even when the argument count fits.
  for (const auto& c : cases)
    EXPECT_EQ(logic_compiler::FormatMatches(c.format, c.kinds), c.ok) << c.format;
}

}  // namespace
