// script_compiler tests: TextString conversions, comparison and errno.
#include "base/textstring.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "base/textstring_test_access.h"

namespace pvrc {
namespace {

TEST(TextString, RoundTripsUtf8) {
  const char* texts[] = {"", "a.obs", "内部错误", "\xF0\x9F\x98\x80 smile", "mixed/路径\\x"};
  for (const char* t : texts) {
    TextString s(t);
    EXPECT_STREQ(s.narrow(), t);
  }
  EXPECT_EQ(TextString("内部").length(), 2u);
  EXPECT_EQ(TextString("\xF0\x9F\x98\x80").length(), 2u);  // a surrogate pair
}

// File names are bytes: bytes that are no UTF-8 are carried as U+DC80 to
// U+DCFF and come back unchanged, so "out\xFF.obs" is not another file.
TEST(TextString, MalformedUtf8KeepsItsBytes) {
  struct Case {
    std::string in;
    std::u16string wide;
  } cases[] = {
      {"out\xFF.obs", u"out\xDCFF.obs"},
      {"src\xE9.rul", u"src\xDCE9.rul"},   // Latin-1 e-acute
      {"\xE5\x86", u"\xDCE5\xDC86"},        // truncated sequence
      {"\xC0\xAF", u"\xDCC0\xDCAF"},        // overlong
      {"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},  // an encoded surrogate
      {"\xE5\x86" "a", u"\xDCE5\xDC86" u"a"},  // a cut sequence before ASCII
  };
  for (const Case& c : cases) {
    TextString s(c.in);
    EXPECT_EQ(s.view(), c.wide) << c.in;
    EXPECT_EQ(std::string(s.narrow()), c.in);
  }
  // A lone surrogate that is no escaped byte narrows to U+FFFD.
  EXPECT_EQ(narrowtext(u"a\xD800" u"b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(TextString(static_cast<const char*>(nullptr)).length(), 0u);
}

TEST(TextString, NarrowCacheGrowsInStepsOf64) {
  struct Case {
    size_t chars;
    size_t capacity;
  } cases[] = {{0, 64}, {62, 64}, {63, 128}, {126, 128}, {127, 192}};
  for (const Case& c : cases) {
    TextString s(std::string(c.chars, 'x'));
    s.narrow();
    EXPECT_EQ(TextStringTestAccess::narrowcapacity(s), c.capacity) << c.chars;
  }
}

TEST(TextString, EqualsNoCase) {
  struct Case {
    const char* a;
    const char16_t* b;
    int sign;
  } cases[] = {
      {".OBL", u".obl", 0}, {"abc", u"ABD", -1}, {"ab", u"abc", -1}, {"abc", u"AB", 1}, {"", u"", 0},
  };
  for (const Case& c : cases) {
    int r = TextString(c.a).equalsnocase(c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a;
  }
}

TEST(TextString, RangesAndConcatenation) {
  TextString s("hello world");
  EXPECT_STREQ(TextString(s, 6, 5).narrow(), "world");
  EXPECT_STREQ(TextString(s, 6, 100).narrow(), "world");
  EXPECT_EQ(TextString(s, 20, 1).length(), 0u);
  TextString t = s + u"!";
  EXPECT_STREQ(t.narrow(), "hello world!");
}

TEST(TextString, LeavesErrnoAlone) {
  errno = ENOENT;
  {
    TextString a("some/path");
    TextString b = a + TextString("内部");
    b.narrow();
    b.replace(0, 4, u"other");
    TextString c(b);
    c = a;
  }
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
}  // namespace pvrc
