// A module of message texts: the file format, its refusals with file and
// line, a file read only up to its limit, and the language codes a module
// is looked for under.
#include "platform/stringmodule.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The input mixes CRLF and LF line ends, a comment, an empty line and a last line without a line
// end. Only the five id lines count, and their ids need not be in ascending order.
TEST(StringModule, ReadsIdsAndTexts) {
  auto read = platform::StringModule::Parse(
      "# comment\r\n\n9001\tinternal error\r\n7501\tmacro redefined\n8016\tundefined label: \n"
      "8000\ta\\tb\\nc\\\\d\n65535\tlast",
      "m.ENU");
  ASSERT_TRUE(read) << read.Result().Message();
  const platform::StringModule* m = read.Get();
  EXPECT_EQ(m->Count(), 5u);
  EXPECT_STREQ(m->Find(9001), "internal error");
  EXPECT_STREQ(m->Find(7501), "macro redefined");
  EXPECT_STREQ(m->Find(8016), "undefined label: ");  // a trailing blank is the text's
  // The C++ literal doubles each backslash, so the file holds two-character escapes; Parse turns
  // them into a tab, a newline and one backslash.
  EXPECT_STREQ(m->Find(8000), "a\tb\nc\\d");
  EXPECT_STREQ(m->Find(65535), "last");
  EXPECT_EQ(m->Find(7502), nullptr);
}

TEST(StringModule, MalformedFilesAreRefusedWithFileAndLine) {
  struct Case {
    // A std::string, because one case holds a zero byte: its length of 6 is passed explicitly, as
    // a conversion from a plain literal would stop after the 'a'.
    std::string text;
    const char* error;
    long line;
  } cases[] = {
      {"9001 internal error\n", "m.ENU:1: expected <id><TAB><text>", 1},
      {"\n#\nx1\ttext\n", "m.ENU:3: 'x1' is not a message id (0 to 65535)", 3},
      {"65536\ttext\n", "m.ENU:1: '65536' is not a message id (0 to 65535)", 1},
      {"\ttext\n", "m.ENU:1: '' is not a message id (0 to 65535)", 1},
      // Found once every line is read: the whole text's, line 0.
      {"1\ta\n2\tb\n1\tc\n", "m.ENU:0: message 1 is defined twice", 0},
      {std::string("1\ta\0b\n", 6), "m.ENU:1: line holds a zero byte", 1},
      {"1\t" + std::string(5000, 'x') + "\n", "m.ENU:1: line too long (the limit is 4096 bytes)", 1},
  };
  for (const Case& c : cases) {
    const auto read = platform::StringModule::Parse(c.text, "m.ENU");
    EXPECT_EQ(read.Get(), nullptr) << c.error;
    EXPECT_EQ(read.Result().Message(), c.error);
    EXPECT_EQ(read.Result().file, "m.ENU");
    EXPECT_EQ(read.Result().line, c.line) << c.error;
  }
}

TEST(StringModule, FilesAreCheckedBeforeTheyAreRead) {
  char name[] = "/tmp/stringmoduleXXXXXX";
  ASSERT_NE(::mkdtemp(name), nullptr);
  std::string dir = name;
  std::ofstream(dir + "/ok.ENU") << "1\tone\n";
  auto m = platform::StringModule::Load(dir + "/ok.ENU");
  ASSERT_TRUE(m) << m.Result().Message();
  EXPECT_EQ(m.Get()->Path(), dir + "/ok.ENU");
  // A file that cannot be read is refused without a line.
  const auto none = platform::StringModule::Load(dir + "/none.ENU");
  EXPECT_FALSE(none);
  EXPECT_EQ(none.Result().line, platform::DataFileResult::kNoLine);
  EXPECT_EQ(none.Result().Message(), dir + "/none.ENU: No such file or directory");
  EXPECT_EQ(platform::StringModule::Load(dir).Result().Message(), dir + ": is a directory");
  {
    // The inner block closes the stream, so all 1048577 bytes are written out before Load checks
    // the size. The content is one overlong line, yet the file limit is the one reported.
    std::ofstream big(dir + "/big.ENU");
    big << std::string(platform::StringModule::kMaxFileBytes + 1, '#');
  }
  EXPECT_EQ(platform::StringModule::Load(dir + "/big.ENU").Result().Message(),
            dir + "/big.ENU: file too large (1048577 bytes; the limit is 1048576)");
  std::filesystem::remove_all(dir);
}

TEST(LanguageCodes, FromLocaleNames) {
  struct Case {
    const char* locale;
    // Order matters: the regional code comes first, then the fallback, as in ENG before ENU. An
    // unknown language gives an empty list, not ENU.
    std::vector<std::string> codes;
  } cases[] = {
      {"C", {"ENU"}},
      {"POSIX", {"ENU"}},
      {"", {"ENU"}},
      {"C.UTF-8", {"ENU"}},
      {"en_GB.UTF-8", {"ENG", "ENU"}},
      {"de_AT.UTF-8@euro", {"DEA", "DEU"}},
      {"de", {"DEU"}},
      {"zh_CN.UTF-8", {"CHS", "CHT"}},
      {"zh_TW.UTF-8", {"CHT"}},
      {"nn_NO", {"NOR"}},
      {"fi_FI.UTF-8", {"FIN"}},
      {"eo_XX.UTF-8", {}},  // a language without a code
  };
  for (const Case& c : cases) EXPECT_EQ(platform::LanguageCodes(c.locale), c.codes) << c.locale;
}

}  // namespace
