// script_compiler tests: the diagnostics service: texts, positions, limits,
// the warning filter and the flagged-function warning.
#include "base/report.h"

#include "api/fixture.h"
#include "base/msgid.h"
#include "base/sourcefiles.h"

namespace pvrc::testing {
namespace {

using ReportTest = CompilerTest;

// Exercises the diagnostics service from message id to delivered message: text lookup, positions,
// error and warning limits, the level filter, fatal reports and cutting of UTF-8 text. Reports
// pass through the shared compiler state, which holds counters, limits and the stop flag, and
// reach messages() through the fixture's callback. Once stop is set, ordinary errors are dropped
// while fatal forms still arrive, so the order of calls within a test matters.
TEST_F(ReportTest, TextsByteForByte) {
  struct Case {
    int id;
    const char* text;
  } cases[] = {
      {msg::kMacroRedefined, "宏重新定义"},
      {msg::kByrefAssumed, "“BYREF”已假定给 dll 函数调用的字符串参数 (性能警告)"},
      {msg::kLiteralPassedByref, "文字的字符串已传递为 BYREF，更改使用 BYVAL 的原型"},
      {msg::kUnexpectedEnd, "意外的源文件结尾"},
      {msg::kUndefinedLabel, "未定义的标签: "},
      {msg::kCloseParenAfterSwitch, "在 switch 后缺少“)” "},
      {msg::kCalledNotDefined, "调用了函数但没有定义:"},
      {msg::kSyntaxError, "句法错误"},
      {msg::kParameterMaximum, "超过最大参数数"},
      {msg::kConflict, "和先前的定义冲突"},
      {msg::kOutOfMemory, "内存不足"},
      {msg::kTooManyErrors, "到达最大的错误数"},
      {msg::kUserFatal, "用户定义的致命错误"},
      {msg::kInternal, "内部错误"},
      // Ids without a text fall back to the syntax error.
      {7502, "句法错误"},
      {msg::kFlaggedFunction, "句法错误"},
      {msg::kFileException, "句法错误"},
      {1234, "句法错误"},
  };
  for (const Case& c : cases) EXPECT_EQ(Report::text(c.id), c.text) << c.id;
}

TEST_F(ReportTest, PositionsOfEachForm) {
  SourceFiles::clear();
  SourceFiles::add("/src/main.rul");
  SourceFiles::add("/src/inc.h");
  state().currentfile = 1;
  state().currentline = 7;
  state().settings.warninglevel = 3;
  Report::error(msg::kSemicolonExpected);
  Report::errorat(msg::kSemicolonExpected, SourcePos{0, 4, 3});
  Report::errornamed(msg::kUndefinedIdentifier, "foo");
  Report::errornamedat(msg::kUndefinedIdentifier, "foo", SourcePos{1, 0, 9});
  Report::errorinfile(msg::kBadExternClass, "/x/a.obs");
  Report::errornamedinfile(msg::kDuplicate, "/x/a.obs", "f");
  Report::warningat(msg::kMissingReturnValue, SourcePos{0, 1, 2});
  Report::warningnamed(msg::kMacroRedefined, "M");
  Report::warningnamedat(msg::kMacroRedefined, "M", SourcePos{0, 2, 5});
  // File index beyond the table, and at the table's limit: empty name.
  Report::errorat(msg::kSemicolonExpected, SourcePos{2, 0, 1});
  Report::errorat(msg::kSemicolonExpected, SourcePos{2048, 0, 1});
  std::vector<Message> want = {
      {msg::kSemicolonExpected, "/src/inc.h", "需要分号", 7, 1},
      {msg::kSemicolonExpected, "/src/main.rul", "需要分号", 3, 5},
      {msg::kUndefinedIdentifier, "/src/inc.h", "'foo' : 未定义的标识符", 7, 1},
      {msg::kUndefinedIdentifier, "/src/inc.h", "'foo' : 未定义的标识符", 9, 1},
      {msg::kBadExternClass, "/x/a.obs", "无效的外部类型", 0, 0},
      {msg::kDuplicate, "/x/a.obs", "'f' : 函数超过一个定义", 0, 0},
      {msg::kMissingReturnValue, "/src/main.rul", "应该返回一个值", 2, 2},
      {msg::kMacroRedefined, "/src/inc.h", "'M' : 宏重新定义", 7, 1},
      {msg::kMacroRedefined, "/src/main.rul", "'M' : 宏重新定义", 5, 3},
      {msg::kSemicolonExpected, "", "需要分号", 1, 1},
      {msg::kSemicolonExpected, "", "需要分号", 1, 1},
  };
  ASSERT_EQ(messages().size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    const Message& m = messages()[i];
    EXPECT_EQ(m.id, want[i].id) << i;
    EXPECT_EQ(m.file, want[i].file) << i;
    EXPECT_EQ(m.text, want[i].text) << i;
    EXPECT_EQ(m.line, want[i].line) << i;
    EXPECT_EQ(m.column, want[i].column) << i;
  }
  // Six error calls before the warnings and two after them make eight; the three warnings are
  // counted apart.
  EXPECT_EQ(state().errors, 8u);
  EXPECT_EQ(state().warnings, 3u);
  SourceFiles::clear();
}

}  // namespace
}  // namespace pvrc::testing

namespace pvrc::testing {
namespace {

using LimitTest = CompilerTest;

// The maximum of 20 comes from PvrcCreate. The twentieth error is delivered and followed at once
// by the closing message, which counts as an error too, giving 21. That sets stop, so the
// remaining ten calls leave no trace.
TEST_F(LimitTest, TwentyErrorsThenTooManyErrors) {
  for (int i = 0; i < 30; ++i) Report::error(msg::kSemicolonExpected);
  ASSERT_EQ(messages().size(), 21u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(messages()[i].id, msg::kSemicolonExpected);
  EXPECT_EQ(messages()[20].id, msg::kTooManyErrors);
  EXPECT_EQ(messages()[20].text, "到达最大的错误数");
  EXPECT_EQ(PvrcGetErrorCount(), 21u);
  EXPECT_TRUE(state().stop);
}

// The false result tells the caller to give up. It already comes with the error that reaches the
// maximum, although that error is still delivered, so the three messages are two errors and the
// closing one.
TEST_F(LimitTest, ErrorFormsReturnFalseAtTheLimit) {
  PvrcSetInfo(nullptr, PVRC_INFO_MAX_ERRORS, 2);
  EXPECT_TRUE(Report::error(msg::kSemicolonExpected));
  EXPECT_FALSE(Report::error(msg::kSemicolonExpected));  // the second reaches the maximum
  EXPECT_FALSE(Report::error(msg::kSemicolonExpected));  // dropped: stopped
  EXPECT_EQ(messages().size(), 3u);
}

// The setting keeps only the low 16 bits, so 65536 is stored as 0, and 0 means no limit.
TEST_F(LimitTest, MaximumZeroOr65536NeverTriggers) {
  for (intptr_t max : {intptr_t{0}, intptr_t{65536}}) {
    messages().clear();
    // Both rounds share one fixture, so the counter and messages of the first must not carry over
    // into the second.
    state().errors = 0;
    PvrcSetInfo(nullptr, PVRC_INFO_MAX_ERRORS, max);
    for (int i = 0; i < 100; ++i) Report::error(msg::kSemicolonExpected);
    EXPECT_EQ(messages().size(), 100u) << max;
    EXPECT_FALSE(state().stop);
  }
}

TEST_F(LimitTest, WarningLimitEndsInTooManyErrors) {
  PvrcSetInfo(nullptr, PVRC_INFO_WARNING_LEVEL, 3);
  PvrcSetInfo(nullptr, PVRC_INFO_MAX_WARNINGS, 3);
  // Three warnings are delivered, the third brings the closing message, and the last two calls are
  // dropped. The closing message counts as an error, which is why the counts below are 3 and 1.
  for (int i = 0; i < 5; ++i) Report::warningat(msg::kMissingReturnValue, {});
  ASSERT_EQ(messages().size(), 4u);
  EXPECT_EQ(messages()[3].id, msg::kTooManyErrors);
  // The id stays; the text says warnings (issue 27 item 11).
  EXPECT_EQ(messages()[3].text, "到达最大的警告数");
  EXPECT_EQ(PvrcGetWarnCount(), 3u);
  EXPECT_EQ(PvrcGetErrorCount(), 1u);
}

TEST_F(LimitTest, WarningFilterByLevel) {
  // The table shows the lowest level for each id: 1 for kLevelOneWarning and kFlaggedFunction, 2
  // for kMissingReturnValue and kUserWarning, 3 for kMacroRedefined and kUnusedFunction. Levels
  // above 3 act like 3.
  const int ids[] = {msg::kMacroRedefined,     msg::kUnusedFunction, msg::kLevelOneWarning,
                     msg::kMissingReturnValue, msg::kUserWarning,    msg::kFlaggedFunction};
  struct Case {
    uint16_t level;
    std::vector<bool> enabled;  // in the order of ids
  } cases[] = {
      {0, {false, false, false, false, false, false}},
      {1, {false, false, true, false, false, true}},
      {2, {false, false, true, true, true, true}},
      {3, {true, true, true, true, true, true}},
      {9, {true, true, true, true, true, true}},
  };
  for (const Case& c : cases) {
    state().settings.warninglevel = c.level;
    for (size_t i = 0; i < std::size(ids); ++i)
      EXPECT_EQ(Report::warningenabled(ids[i]), c.enabled[i]) << c.level << " " << ids[i];
  }
  // A filtered warning is neither delivered nor counted.
  state().settings.warninglevel = 0;
  // Filtering is not a failure: the result stays true so that the caller carries on.
  EXPECT_TRUE(Report::warningnamed(msg::kMacroRedefined, "X"));
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(state().warnings, 0u);
}

TEST_F(LimitTest, FatalFormsStopAndAreDeliveredWhileStopped) {
  state().currentline = 4;
  EXPECT_FALSE(Report::fatal(msg::kCannotOpenSource));
  EXPECT_TRUE(state().stop);
  EXPECT_TRUE(state().endreported);
  EXPECT_FALSE(Report::error(msg::kSemicolonExpected));  // dropped while stopped
  // Stop is already set here, yet this and the next report must get through; only the plain error
  // above is lost.
  EXPECT_FALSE(Report::internal("Compiler::resolve"));
  EXPECT_FALSE(Report::fileexception("/a/b.obs", "No such file or directory"));
  state().flags = kFlagFatalNoPosition;
  Report::fatal(msg::kOutOfMemory);
  ASSERT_EQ(messages().size(), 4u);
  EXPECT_EQ(messages()[0].text, "无法打开脚本输入文件");
  EXPECT_EQ(messages()[0].line, 4);
  EXPECT_EQ(messages()[0].column, 1);
  EXPECT_EQ(messages()[1].id, msg::kInternal);
  EXPECT_EQ(messages()[1].text, "内部错误 : Compiler::resolve");
  EXPECT_EQ(messages()[2].id, msg::kFileException);
  EXPECT_EQ(messages()[2].file, "/a/b.obs");
  EXPECT_EQ(messages()[2].text, "No such file or directory");
  EXPECT_EQ(messages()[2].line, 0);
  EXPECT_EQ(messages()[3].file, "<null>");
  EXPECT_EQ(messages()[3].line, 0);
  EXPECT_EQ(messages()[3].column, 0);
  // Each of the four delivered reports is counted, but the dropped error is not.
  EXPECT_EQ(PvrcGetErrorCount(), 4u);
}

TEST_F(LimitTest, MissingCallbacksAreSkipped) {
  state().message = nullptr;
  state().progress = nullptr;
  // Counting and the result do not depend on a host listening: the error still returns true and
  // raises the counter to 1.
  EXPECT_TRUE(Report::error(msg::kSemicolonExpected));
  pvrc::progress(50);
  EXPECT_EQ(state().errors, 1u);
}

// The limit is in bytes, and a character that does not fit whole is left out. "ab内部" has 2 + 3 + 3
// = 8 bytes, so a limit of 4 falls inside the first wide character and leaves "ab", while 5 just
// fits it. A four-byte character under a limit of 3 leaves nothing.
TEST(ReportCut, NeverSplitsAUtf8Sequence) {
  struct Case {
    std::string in;
    size_t max;
    std::string out;
  } cases[] = {
      {"abcdef", 10, "abcdef"},
      {"abcdef", 3, "abc"},
      {"ab内部", 3, "ab"},      // 内 is three bytes: cut before it
      {"ab内部", 4, "ab"},
      {"ab内部", 5, "ab内"},
      {"ab内部", 8, "ab内部"},
      {"\xF0\x9F\x98\x80x", 3, ""},  // a four-byte character
  };
  for (const Case& c : cases) {
    // cututf8 shortens its argument in place, so it works on a copy of the constant case.
    std::string s = c.in;
    Report::cututf8(s, c.max);
    EXPECT_EQ(s, c.out) << c.in << " " << c.max;
  }
}

// The composed text is longer than the 255-character name, as quotes, separator and message are
// added around it, and none of it may be cut.
TEST_F(LimitTest, LongNamesAreComposedWhole) {
  std::string name(255, 'n');
  Report::errornamed(msg::kUndefinedIdentifier, name);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].text, "'" + name + "' : 未定义的标识符");
}

}  // namespace
}  // namespace pvrc::testing
