// motion_compiler tests: tokenizer (CParser), line collection and line walk
// (CWorkCollection).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cparser.h"
#include "cworkcollection.h"

namespace {

using motion_compiler::CParser;
using motion_compiler::CWorkCollection;
using motion_compiler::LineCollection;
using Lines = std::vector<std::vector<std::string>>;

struct Split {
  Lines lines;
  std::string rebuilt;
};

// Pass keep when the test needs the parser afterwards, since a local one is gone on return and its
// line collection may go with it. The words are copied out, so the returned Split depends on
// neither.
Split SplitText(const std::string& text, CParser* keep = nullptr) {
  CParser local;
  CParser& p = keep ? *keep : local;
  p.SourceText(text);
  // Parse fills a collection it is given and makes none itself, so this must come before it.
  p.Lines(std::make_shared<LineCollection>());
  EXPECT_EQ(p.Parse(), 0);
  Split out;
  for (const auto& line : *p.Lines()) {
    out.lines.emplace_back();
    for (const auto& w : *line->ColObjects) out.lines.back().push_back(w);
  }
  // RebuildText overwrites the source text with the normal form, so SourceText below no longer
  // returns the input.
  p.RebuildText();
  out.rebuilt = p.SourceText();
  return out;
}

TEST(Tokenizer, SplitsAndRebuildsInNormalForm) {
  // A line of blanks ended by a line feed vanishes, but an empty line stays as one empty word, so
  // "N10\n   \nN20" gives two lines and "N10\n\nN20" three.
  const struct {
    std::string text;
    Lines lines;
    std::string rebuilt;
  } cases[] = {
      {"n10 x5", {{"N10", "X5"}}, "N10 X5\n"},
      {"n10\r\nx5\r\n", {{"N10"}, {"X5"}}, "N10\nX5\n"},
      {"N10 ;Hello World", {{"N10", ";Hello World"}}, "N10 ;Hello World\n"},
      {"N10 ;a b;c\r\nn20", {{"N10", ";a b;c"}, {"N20"}}, "N10 ;a b;c\nN20\n"},
      {"N10;Glued", {{"N10;GLUED"}}, "N10;GLUED\n"},  // not a comment word: all upper-cased
      {"N10\n   \nN20", {{"N10"}, {"N20"}}, "N10\nN20\n"},
      {"N10\n\nN20", {{"N10"}, {""}, {"N20"}}, "N10\n\nN20\n"},
      {"N10 /", {{"N10", "/"}}, "N10 /\n"},
      {"\tN10 \t X5  \r\n", {{"N10", "X5"}}, "N10 X5\n"},
      {"N10  ", {{"N10"}}, "N10\n"},
      {"  N10", {{"N10"}}, "N10\n"},
      {"", {}, ""},
      {"\n", {{""}}, "\n"},
      {"   ", {{""}}, "\n"},  // no line feed: the one empty word stays
      {"N10 X5 \r\nN20 \r\n", {{"N10", "X5"}, {"N20"}}, "N10 X5\nN20\n"},
      {"\xC3\xA4x \x01", {{"\xC3\xA4X", "\x01"}}, "\xC3\xA4X \x01\n"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.text);
    const Split s = SplitText(t.text);
    EXPECT_EQ(s.lines, t.lines);
    EXPECT_EQ(s.rebuilt, t.rebuilt);
  }
}

TEST(Tokenizer, NextTokenMarksTheWordThatEndsTheText) {
  CParser p;
  p.SourceText("AB C\nD");
  long position = 0, counter = 1;
  EXPECT_EQ(p.NextToken(position, counter), "AB");
  EXPECT_EQ(counter, 1);
  EXPECT_EQ(p.NextToken(position, counter), "C");
  EXPECT_EQ(counter, 2);
  EXPECT_EQ(p.NextToken(position, counter), "D");
  EXPECT_EQ(counter, -1);
  // Positions count from 1, and one past the end gives an empty string.
  EXPECT_EQ(CParser::MidChar("AB", 2), "B");
  EXPECT_EQ(CParser::MidChar("AB", 3), "");
}

TEST(Tokenizer, ParseWithoutLineCollectionDoesNothing) {
  CParser p;
  p.SourceText("N10");
  // The result is 0 here too, so only the null Lines shows that nothing was collected.
  EXPECT_EQ(p.Parse(), 0);
  EXPECT_EQ(p.Lines(), nullptr);
}

TEST(WorkCollection, PassesOverEmptyAndCommentLines) {
  CParser p;
  SplitText("N10\n\n;only a comment\n  \nN20 ;c", &p);
  CWorkCollection w;
  w.Lines(p.Lines());
  std::vector<long> indexes;
  // NextLine moves i to the line it found, or to -1 at the end. Indexes count from 1: 0 finds 1, 2
  // passes over 2 and 3 to 4, and 5 ends the walk.
  for (long i = 0;;) {
    auto line = w.NextLine(i);
    if (i == -1) {
      EXPECT_EQ(line, nullptr);
      break;
    }
    indexes.push_back(i);
    EXPECT_EQ(line, p.Lines()->Item(i));
    i = i + 1;
  }
  // Lines: N10, "", ";only a comment", "N20 ;c" (the blank line vanished).
  EXPECT_EQ(indexes, (std::vector<long>{1, 4}));

  // With no collection set, the walk ends at once with the same null and -1.
  CWorkCollection none;
  long i = 0;
  EXPECT_EQ(none.NextLine(i), nullptr);
  EXPECT_EQ(i, -1);
}

}  // namespace
