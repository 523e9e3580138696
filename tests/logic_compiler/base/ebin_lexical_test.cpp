// ebin_lexical_test.cpp - the text readers' shared pieces: lines with their
// numbers, words with their columns, and where a comment starts.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/ebin_lexical.h"

namespace {

namespace lexical = logic_compiler::lexical;

std::vector<std::string> AllLines(std::string_view text) {
  std::vector<std::string> out;
  lexical::Lines lines(text);
  for (std::string_view line; lines.Next(line);) {
    EXPECT_EQ(lines.Number(), static_cast<int>(out.size()) + 1);
    out.emplace_back(line);
  }
  return out;
}

TEST(Lexical, LinesEndAtLineFeedsAndTheLastNeedsNone) {
  using L = std::vector<std::string>;
  EXPECT_EQ(AllLines(""), L{});
  EXPECT_EQ(AllLines("\n"), L{""});
  EXPECT_EQ(AllLines("a"), L{"a"});
  EXPECT_EQ(AllLines("a\n"), L{"a"});
  EXPECT_EQ(AllLines("a\n\nb c\r"), (L{"a", "", "b c\r"}));
  EXPECT_EQ(AllLines(std::string_view("x\0y\nz", 5)), (L{std::string("x\0y", 3), "z"}));
  // A UTF-8 byte-order mark at the start is no text; elsewhere it stays.
  EXPECT_EQ(AllLines("\xEF\xBB\xBF" "a\n\xEF\xBB\xBF" "b"), (L{"a", "\xEF\xBB\xBF" "b"}));
  EXPECT_EQ(AllLines("\xEF\xBB\xBF"), L{});
  EXPECT_EQ(AllLines("\xEF\xBB"), L{"\xEF\xBB"});
}

TEST(Lexical, WordsArePartedByEveryBlankOfTheCLocale) {
  struct Case {
    std::string_view line;
    lexical::WordComment comment;
    std::vector<std::string_view> words;
    std::vector<int> columns;
  };
  constexpr auto kNone = lexical::WordComment::kNone;
  constexpr auto kAtStart = lexical::WordComment::kAtWordStart;
  const Case cases[] = {
      {"", kNone, {}, {}},
      {" \t\v\f\r", kNone, {}, {}},
      {"LD %I3", kNone, {"LD", "%I3"}, {1, 4}},
      {"\tMOVE\v16#FF\f x\r", kNone, {"MOVE", "16#FF", "x"}, {2, 7, 14}},
      // A '#' that starts a word ends the line; one inside a word is its own.
      {"LD INT#5 # note", kAtStart, {"LD", "INT#5"}, {1, 4}},
      {"#all comment", kAtStart, {}, {}},
      {"a #b", kNone, {"a", "#b"}, {1, 3}},
  };
  for (const Case& c : cases) {
    std::vector<std::string_view> words;
    lexical::SplitWords(c.line, words, c.comment);
    EXPECT_EQ(words, c.words) << c.line;
    std::vector<int> columns;
    for (const std::string_view w : words) columns.push_back(lexical::Column(c.line, w));
    EXPECT_EQ(columns, c.columns) << c.line;
  }
  EXPECT_EQ(lexical::BeforeComment("name X # the block"), "name X ");
  EXPECT_EQ(lexical::BeforeComment("param A#B"), "param A");
}

TEST(Lexical, CaseFoldingTouchesAsciiLettersOnly) {
  EXPECT_EQ(lexical::Upper("aZ_9\xe4"), "AZ_9\xe4");
  EXPECT_TRUE(lexical::SameUpper("True", "TRUE"));
  EXPECT_FALSE(lexical::SameUpper("Tru", "TRUE"));
  EXPECT_FALSE(lexical::SameUpper("\xe4", "\xc4"));
}

}  // namespace
