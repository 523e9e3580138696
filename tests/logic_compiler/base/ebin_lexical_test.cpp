// ebin_lexical_test.cpp - the text readers' shared pieces: lines with their
// numbers, words with their columns, and where a comment starts.
#include <gtest/gtest.h>

#include <cstdint>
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


// Lines with their words in one step (NextWords) give what Next and
// SplitWords give, over generated texts: every blank, '#' at and inside a
// word, lines about the 64 bytes the step takes at most, texts ending at
// every place of a 16-byte step, a byte-order mark, the last line with and
// without its '\n'.
TEST(Lexical, LinesWithTheirWordsAreTheLinesAndTheirWordsAsSplit) {
  constexpr char kBytes[] = {'a', 'Z', '#', '9', ' ', ' ', '\t', '\v', '\f', '\r', '\n', '\xEF', '\0'};
  std::uint32_t state = 12345;
  const auto next = [&state](std::uint32_t below) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % below;
  };
  struct Line {
    std::string_view text;
    int number;
    std::vector<std::string_view> words;
    bool operator==(const Line&) const = default;
  };
  for (int round = 0; round < 3000; ++round) {
    std::string text = round % 7 == 0 ? "\xEF\xBB\xBF" : "";
    // Lines of 0 to 70 bytes, some of them about 64.
    const std::uint32_t lines = next(6);
    for (std::uint32_t l = 0; l < lines; ++l) {
      const std::uint32_t length = next(4) == 0 ? 60 + next(8) : next(30);
      for (std::uint32_t k = 0; k < length; ++k) {
        char c = kBytes[next(sizeof kBytes)];
        if (c == '\n') c = ' ';
        text += c;
      }
      if (l + 1 < lines || next(2)) text += '\n';
    }
    for (const auto comment : {lexical::WordComment::kNone, lexical::WordComment::kAtWordStart}) {
      std::vector<Line> split, stepped;
      lexical::Lines a(text), b(text);
      for (std::string_view line; a.Next(line);) {
        Line l{line, a.Number(), {}};
        lexical::SplitWords(line, l.words, comment);
        split.push_back(l);
      }
      std::vector<std::string_view> words{"kept"};
      for (std::string_view line; b.NextWords(line, words, comment);) {
        ASSERT_EQ(words.front(), "kept");
        stepped.push_back({line, b.Number(), {words.begin() + 1, words.end()}});
        words.resize(1);
      }
      ASSERT_EQ(stepped.size(), split.size()) << round;
      for (std::size_t k = 0; k < split.size(); ++k) {
        EXPECT_EQ(stepped[k].text.data(), split[k].text.data()) << round << " line " << k;
        EXPECT_TRUE(stepped[k] == split[k]) << round << " line " << k;
      }
    }
  }
}

}  // namespace
