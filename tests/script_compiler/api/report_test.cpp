// script_compiler tests: the diagnostics service: texts, positions, limits,
// the warning filter and the flagged-function warning.
#include "api/report.h"

#include "api/fixture.h"
#include "api/sourcefiles.h"

namespace pvrc::testing {
namespace {

using ReportTest = CompilerTest;

// Checks two things by numeric id: the text stored for a message, and the file, line and column
// that each reporting form delivers. Reports go through the fixture's message callback into
// messages(), where they are compared in call order. Position tests depend on shared state set
// beforehand, namely the source file table, the current file and line, and the warning level.
TEST_F(ReportTest, TextsByteForByte) {
  struct Case {
    int id;
    const char* text;
  } cases[] = {
      {7501, "宏重新定义"},
      {7507, "“BYREF”已假定给 dll 函数调用的字符串参数 (性能警告)"},
      {7511, "文字的字符串已传递为 BYREF，更改使用 BYVAL 的原型"},
      {8013, "意外的源文件结尾"},
      {8016, "未定义的标签: "},
      {8083, "在 switch 后缺少“)” "},
      {8092, "调用了函数但没有定义:"},
      {8097, "句法错误"},
      {8132, "超过最大参数数"},
      {8407, "和先前的定义冲突"},
      {8506, "内存不足"},
      {8516, "到达最大的错误数"},
      {8519, "用户定义的致命错误"},
      {9001, "内部错误"},
      // Ids without a text fall back to the syntax error.
      {7502, "句法错误"},
      {7512, "句法错误"},
      {8522, "句法错误"},
      {1234, "句法错误"},
  };
  for (const Case& c : cases) EXPECT_EQ(Report::text(c.id), c.text) << c.id;
}

TEST_F(ReportTest, PositionsOfEachForm) {
  // The positions below refer to files by index, so the table must start empty for main.rul to get
  // 0 and inc.h to get 1.
  SourceFiles::clear();
  SourceFiles::add("/src/main.rul");
  SourceFiles::add("/src/inc.h");
  state().currentfile = 1;
  state().currentline = 7;
  // At level 0 the warnings further down would be filtered out and the list would come up three
  // short.
  state().settings.warninglevel = 3;
  Report::error(8012);
  Report::errorat(8012, SourcePos{0, 4, 3});
  Report::errornamed(8025, "foo");
  Report::errornamedat(8025, "foo", SourcePos{1, 0, 9});
  Report::errorinfile(8413, "/x/a.obs");
  Report::errornamedinfile(8410, "/x/a.obs", "f");
  Report::warningat(7506, SourcePos{0, 1, 2});
  Report::warningnamed(7501, "M");
  Report::warningnamedat(7501, "M", SourcePos{0, 2, 5});
  // File index beyond the table, and at the table's limit: empty name.
  Report::errorat(8012, SourcePos{2, 0, 1});
  Report::errorat(8012, SourcePos{2048, 0, 1});
  std::vector<Message> want = {
      {8012, "/src/inc.h", "需要分号", 7, 1},
      {8012, "/src/main.rul", "需要分号", 3, 5},
      {8025, "/src/inc.h", "'foo' : 未定义的标识符", 7, 1},
      {8025, "/src/inc.h", "'foo' : 未定义的标识符", 9, 1},
      {8413, "/x/a.obs", "无效的外部类型", 0, 0},
      {8410, "/x/a.obs", "'f' : 函数超过一个定义", 0, 0},
      {7506, "/src/main.rul", "应该返回一个值", 2, 2},
      {7501, "/src/inc.h", "'M' : 宏重新定义", 7, 1},
      {7501, "/src/main.rul", "'M' : 宏重新定义", 5, 3},
      {8012, "", "需要分号", 1, 1},
      {8012, "", "需要分号", 1, 1},
  };
  // Stops the test on a count mismatch, since the loop indexes messages() by the size of want.
  ASSERT_EQ(messages().size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    const Message& m = messages()[i];
    EXPECT_EQ(m.id, want[i].id) << i;
    EXPECT_EQ(m.file, want[i].file) << i;
    EXPECT_EQ(m.text, want[i].text) << i;
    EXPECT_EQ(m.line, want[i].line) << i;
    EXPECT_EQ(m.column, want[i].column) << i;
  }
  EXPECT_EQ(state().errors, 8u);
  EXPECT_EQ(state().warnings, 3u);
  SourceFiles::clear();
}

}  // namespace
}  // namespace pvrc::testing
