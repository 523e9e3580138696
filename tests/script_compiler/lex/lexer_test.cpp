// script_compiler tests: the lexer: tokens and their codes, numbers and
// their limits, strings and escapes, comments, long lines, line ends,
// columns after macro expansion, progress and bad input.
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "base/msgid.h"
#include "lex/frontfixture.h"
#include "lex/pool.h"
#include "lex/symbolhash_test_access.h"

namespace pvrc::testing {
namespace {

using namespace lex;

class LexerTest : public FrontTest {};

TEST_F(LexerTest, TokenCodesOfKeywordsNamesAndOperators) {
  open("begin BEGIN If if PSZ pointer WSTRING Exit @Msg_1 x_9 <<= ... -> != = == || ; : Err\n");
  std::vector<std::pair<int, std::string>> expected = {
      {TokBegin, "begin"},   {TokIdent, "BEGIN"},     {TokIdent, "If"},        {TokIf, "if"},
      {TokPointer, "PSZ"},   {TokPointer, "pointer"}, {TokWstring, "WSTRING"}, {TokExit, "Exit"},
      {TokAtName, "@Msg_1"}, {TokIdent, "x_9"},       {TokShlAssign, "<<="},   {TokEllipsis, "..."},
      {TokArrow, "->"},      {TokNe, "!="},           {TokAssign, "="},        {TokEq, "=="},
      {TokOrOr, "||"},       {TokSemicolon, ";"},     {TokColon, ":"},         {TokIdent, "Err"}};
  // Err is built on its first lookup; without a scope that is an internal
  // error, so give the reader a scope the way the driver does first.
  compiler::Scope global(false);
  ASSERT_NE(SymbolHash::lookup("Err", &global), nullptr);
  auto got = tokens();
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].code, expected[i].first) << i;
    EXPECT_STREQ(got[i].text, expected[i].second.c_str()) << i;
  }
  EXPECT_STREQ(Counted::text(got[8].string), "Msg_1");
  EXPECT_TRUE(messages().empty());
}

TEST_F(LexerTest, LineAndFileNames) {
  std::string text;
  for (int i = 1; i < 12; ++i) text += "\n";
  text += "__LINE__ __LINE__x __FILE__\n";
  open(text);
  auto t = tokens();
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].code, TokNumber);
  EXPECT_EQ(t[0].number, 12);
  EXPECT_EQ(t[1].code, TokIdent);
  EXPECT_STREQ(t[1].text, "__LINE__x");
  EXPECT_EQ(t[2].code, TokString);
  EXPECT_EQ(std::string(Counted::text(t[2].string)), path("main.rul"));
}

TEST_F(LexerTest, NumberLimits) {
  struct Case {
    const char* text;
    uint32_t value;
    bool error;
  } cases[] = {
      {"0xFFFFFFFF", 0xFFFFFFFFu, false},
      {"0x0FFFFFFFF", 0xFFFFFFFFu, false},
      {"0x1FFFFFFFF", 0xFFFFFFFFu, true},
      {"4294967295", 4294967295u, false},
      {"4294967296", 0u, true},
      {"12L", 12u, false},
      {"0777", 777u, false},
      {"0X1f", 31u, false},
  };
  for (const Case& c : cases) {
    messages().clear();
    compiler::FrontEnd::reset();
    open(std::string(c.text) + "\n");
    ASSERT_EQ(lx.next(), TokNumber) << c.text;
    EXPECT_EQ(static_cast<uint32_t>(lx.token.number), c.value) << c.text;
    EXPECT_STREQ(lx.token.text, c.text);
    EXPECT_EQ(lx.next(), TokEof);
    EXPECT_EQ(ids(), c.error ? std::vector<int>{msg::kIntegerTooLarge} : std::vector<int>{})
        << c.text;
  }
}

TEST_F(LexerTest, StringEscapes) {
  struct Case {
    const char* source;
    std::string value;
    std::vector<int> errors;
  } cases[] = {
      {R"("\x41")", "A", {}},
      {R"("\a\b\t\f\n\r\v")", std::string("\x08\x09\x09\x0C\x0A\x0D\x0B", 7), {}},
      {R"("\101B")", "AB", {}},
      {R"("\400")", std::string(1, '\0'), {msg::kCharacterTooLarge}},
      {R"("a\"b\\c\q")", "a\"b\\cq", {}},
      {R"('it''s')", "it", {}},
      {"\"\xE4\xB8\xAD\\\xE6\x96\x87\"", "\xE4\xB8\xAD\xE6\x96\x87", {}},
      {"\"open", "open", {msg::kStringEndMissing}},
  };
  for (const Case& c : cases) {
    messages().clear();
    compiler::FrontEnd::reset();
    open(std::string(c.source) + "\n");
    ASSERT_EQ(lx.next(), TokString) << c.source;
    ASSERT_EQ(Counted::length(lx.token.string), c.value.size()) << c.source;
    EXPECT_EQ(std::memcmp(Counted::text(lx.token.string), c.value.data(), c.value.size()), 0)
        << c.source;
    EXPECT_EQ(ids(), c.errors) << c.source;
  }
}

TEST_F(LexerTest, StringOver255CharactersIsCut) {
  open("\"" + std::string(300, 'z') + "\"\n");
  ASSERT_EQ(lx.next(), TokString);
  EXPECT_EQ(Counted::length(lx.token.string), 255u);
  EXPECT_EQ(std::strlen(lx.token.text), Token::kMaxText);
  EXPECT_EQ(ids(), std::vector<int>{msg::kStringTooLong});
}

TEST_F(LexerTest, CommentsAndLineEnds) {
  open("a /* one\r\n two */ b // rest\r\nc\r\n/* never closed\n d\n");
  auto t = tokens();
  ASSERT_EQ(t.size(), 3u);
  EXPECT_STREQ(t[1].text, "b");
  EXPECT_EQ(t[1].pos.line, 2);
  EXPECT_EQ(t[1].pos.column, 8);
  EXPECT_STREQ(t[2].text, "c");
  EXPECT_EQ(t[2].pos.line, 3);
  ASSERT_EQ(ids(), std::vector<int>{msg::kUnterminatedComment});
  EXPECT_EQ(messages()[0].line, 4);  // at the comment's start
}

TEST_F(LexerTest, OverlongLineReportsOnceAndGoesOn) {
  std::string line = "x" + std::string(1499, 'y');
  open(line + "\nz\n");
  auto t = tokens();
  ASSERT_EQ(ids(), std::vector<int>{msg::kLineTooLong});
  EXPECT_EQ(messages()[0].line, 1);
  ASSERT_EQ(t.size(), 3u);  // the first 1022 characters, the rest, then z
  EXPECT_EQ(t[1].pos.line, 2);
  EXPECT_EQ(t[2].pos.line, 3);
  EXPECT_STREQ(t[2].text, "z");
}

TEST_F(LexerTest, LastLineWithoutLineEnd) {
  open("a\nb");
  EXPECT_EQ(texts(), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(messages().empty());
}

TEST_F(LexerTest, ColumnsAfterMacroExpansionReferToTheLineAsWritten) {
  open("#define LONGNAME (1+2)\n#define S 7\nx = LONGNAME + y; S S z\n");
  auto t = tokens();
  std::vector<std::pair<std::string, int>> expected = {
      {"x", 0},  {"=", 2},  {"(", 4},  {"1", 4},  {"+", 4},  {"2", 4}, {")", 4},
      {"+", 13}, {"y", 15}, {";", 16}, {"7", 18}, {"7", 20}, {"z", 22}};
  ASSERT_EQ(t.size(), expected.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    EXPECT_EQ(t[i].text, expected[i].first) << i;
    EXPECT_EQ(t[i].pos.column, expected[i].second) << i;
  }
}

TEST_F(LexerTest, SelfReferentialMacroStopsAfter100Expansions) {
  open("#define LOOP LOOP\nLOOP\nnext\n");
  EXPECT_TRUE(tokens().empty());
  EXPECT_EQ(ids(), std::vector<int>{msg::kTooManyExpansions});
  EXPECT_TRUE(state().stop);
}

TEST_F(LexerTest, GrowingMacroOverflowsTheLineBuffer) {
  open("#define G G G G G G G G G G\nG\n");
  EXPECT_TRUE(tokens().empty());
  EXPECT_EQ(ids(), std::vector<int>{msg::kExpansionOverflow});
}

TEST_F(LexerTest, UnknownCharactersAndStrayHash) {
  open("a $ \xE4\xB8\xAD b # c\n");
  EXPECT_EQ(texts(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(ids(), (std::vector<int>{msg::kUnknownCharacter, msg::kUnknownCharacter,
                                     msg::kDirectiveNotAtLineStart}));
  EXPECT_NE(messages()[1].text.find("\xE4\xB8\xAD"), std::string::npos);  // the whole character
}

TEST_F(LexerTest, LeadByteTestFollowsTheCodePage) {
  // In a double-byte code page 0x81 0x22 is one character: the quote is not
  // the end of the string, so the string runs to the line's end.
  const std::string source = "\"\x81\"x\n";
  open(source);
  ASSERT_EQ(lx.next(), TokString);
  EXPECT_EQ(Counted::length(lx.token.string), 1u);
  EXPECT_TRUE(messages().empty());
  compiler::FrontEnd::reset();
  state().settings.codepage = 936;
  open(source);
  ASSERT_EQ(lx.next(), TokString);
  EXPECT_EQ(Counted::length(lx.token.string), 3u);
  EXPECT_EQ(ids(), std::vector<int>{msg::kStringEndMissing});
}

TEST_F(LexerTest, BinaryGarbageEndsInMessagesNotACrash) {
  std::mt19937 rng(1234);
  std::string junk;
  for (int i = 0; i < 20000; ++i) junk += static_cast<char>(rng() & 0xFF);
  open(junk);
  std::size_t n = tokens().size();
  EXPECT_GT(n, 0u);
  EXPECT_EQ(lx.token.code, TokEof);
  EXPECT_TRUE(has(msg::kUnknownCharacter));
}

TEST_F(LexerTest, ProgressOfTheMainFile) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "abc;\n";
  open(text);
  tokens();
  ASSERT_FALSE(percents().empty());
  EXPECT_EQ(percents().back(), 100);
  for (std::size_t i = 1; i < percents().size(); ++i) EXPECT_GT(percents()[i], percents()[i - 1]);
}

TEST_F(LexerTest, SkiptoReportsUnexpectedEndOnce) {
  open("a b\n");
  lx.next();
  EXPECT_EQ(lx.skipto(TokSemicolon), TokEof);
  EXPECT_FALSE(Lexer::unexpectedend());
  EXPECT_EQ(ids(), std::vector<int>{msg::kUnexpectedEnd});
}

TEST_F(LexerTest, EveryOperatorLongestFirstAndAtTheLineEnd) {
  struct Case {
    const char* source;
    std::vector<std::pair<int, std::string>> tokens;
  } cases[] = {
      {"<<= >>= ... &= ++ -- == += -= *= /= ^= %= <= >= != |= || && << >> ->",
       {{TokShlAssign, "<<="},
        {TokShrAssign, ">>="},
        {TokEllipsis, "..."},
        {TokAmpAssign, "&="},
        {TokInc, "++"},
        {TokDec, "--"},
        {TokEq, "=="},
        {TokPlusAssign, "+="},
        {TokMinusAssign, "-="},
        {TokStarAssign, "*="},
        {TokSlashAssign, "/="},
        {TokCaretAssign, "^="},
        {TokPercentAssign, "%="},
        {TokLe, "<="},
        {TokGe, ">="},
        {TokNe, "!="},
        {TokBarAssign, "|="},
        {TokOrOr, "||"},
        {TokAndAnd, "&&"},
        {TokShl, "<<"},
        {TokShr, ">>"},
        {TokArrow, "->"}}},
      {"! & ~ - = + * / ^ % < > | ( ) [ ] . , ; :",
       {{TokNot, "!"},      {TokAmp, "&"},     {TokTilde, "~"},  {TokMinus, "-"},
        {TokAssign, "="},   {TokPlus, "+"},    {TokStar, "*"},   {TokSlash, "/"},
        {TokCaret, "^"},    {TokPercent, "%"}, {TokLt, "<"},     {TokGt, ">"},
        {TokBar, "|"},      {TokLParen, "("},  {TokRParen, ")"}, {TokLBracket, "["},
        {TokRBracket, "]"}, {TokDot, "."},     {TokComma, ","},  {TokSemicolon, ";"},
        {TokColon, ":"}}},
      // Run together: the longest operator at each place.
      {"<<<=....->>===+++---!==",
       {{TokShl, "<<"},
        {TokLe, "<="},
        {TokEllipsis, "..."},
        {TokDot, "."},
        {TokArrow, "->"},
        {TokGe, ">="},
        {TokEq, "=="},
        {TokInc, "++"},
        {TokPlus, "+"},
        {TokDec, "--"},
        {TokMinus, "-"},
        {TokNe, "!="},
        {TokAssign, "="}}},
      {"a..b", {{TokIdent, "a"}, {TokDot, "."}, {TokDot, "."}, {TokIdent, "b"}}},
      // An operator's first characters at the end of the line and of input.
      {"x <<\n<\n..\n-",
       {{TokIdent, "x"},
        {TokShl, "<<"},
        {TokLt, "<"},
        {TokDot, "."},
        {TokDot, "."},
        {TokMinus, "-"}}},
  };
  for (const Case& c : cases) {
    messages().clear();
    compiler::FrontEnd::reset();
    open(c.source);
    auto got = tokens();
    ASSERT_EQ(got.size(), c.tokens.size()) << c.source;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].code, c.tokens[i].first) << c.source << " " << i;
      EXPECT_STREQ(got[i].text, c.tokens[i].second.c_str()) << c.source << " " << i;
    }
    EXPECT_TRUE(messages().empty()) << c.source;
  }
}

TEST_F(LexerTest, NamesKeepSixtyThreeCharactersAndMeetTheTableEntry) {
  const std::string n63(63, 'q'), n64 = n63 + "r", n100 = n63 + std::string(37, 's');
  open(n63 + " " + n64 + "\n" + n100 + "\nshort_1 " + std::string(20, 'k') + "9\n" + n63);
  auto t = tokens();
  ASSERT_EQ(t.size(), 6u);
  for (int i : {0, 1, 2, 5}) {
    EXPECT_EQ(t[i].code, TokIdent) << i;
    EXPECT_EQ(std::string(t[i].text), n63) << i;
    EXPECT_EQ(t[i].entry, t[0].entry) << i;  // the same name once cut
  }
  EXPECT_EQ(t[2].pos.line, 2);
  EXPECT_EQ(t[5].pos.line, 4);
  // The names the lexer met are the entries a lookup by text finds.
  EXPECT_EQ(SymbolHash::find(n63.c_str()), t[0].entry);
  EXPECT_EQ(SymbolHash::find("short_1"), t[3].entry);
  EXPECT_EQ(SymbolHash::find((std::string(20, 'k') + "9").c_str()), t[4].entry);
  EXPECT_EQ(SymbolHash::find(n64.c_str()), nullptr);
  EXPECT_TRUE(messages().empty());
}

TEST_F(LexerTest, KeyOfAWholeWordReadIsTheKeyOfTheName) {
  // The lexer keys a name reading whole words past it; the table keys a
  // name given as text byte by byte: both must agree on every length.
  char padded[64 + 8];
  for (std::size_t n = 1; n <= 64; ++n) {
    std::memset(padded, '#', sizeof padded);  // the bytes past the name must not count
    for (std::size_t i = 0; i < n; ++i) padded[i] = static_cast<char>('A' + (i * 7) % 26);
    std::string name(padded, n);
    EXPECT_EQ(SymbolHash::wordkey(padded, n).value, SymbolHash::key(name.c_str(), n).value) << n;
  }
  // Names that differ in one byte anywhere fall in different buckets'
  // keys' top bits often enough to spread (a weak but real check).
  EXPECT_NE(SymbolHash::key("F0_10", 5).value >> 22, SymbolHash::key("F0_11", 5).value >> 22);
  EXPECT_NE(SymbolHash::key("abcdefgh1", 9).value >> 22,
            SymbolHash::key("abcdefgh2", 9).value >> 22);
}

TEST_F(LexerTest, LinesAcrossTheReadBlocksAndLineEndForms) {
  // Lines of every length from 1 to 300 bytes, LF and CR LF alternating,
  // cross the reader's 16 KiB blocks at many offsets; each line's token is
  // its number, at column 0 of its line.
  std::string text;
  int lines = 0;
  for (int round = 0; round < 3; ++round) {
    for (int len = 1; len <= 300; ++len) {
      std::string num = std::to_string(++lines);
      std::string line =
          num + std::string(len > static_cast<int>(num.size()) ? len - num.size() : 0, ' ');
      text += line + ((len + round) % 2 ? "\r\n" : "\n");
    }
  }
  text += "x";  // the last line without its line end
  open(text);
  auto t = tokens();
  ASSERT_EQ(t.size(), static_cast<std::size_t>(lines) + 1);
  for (int i = 0; i < lines; ++i) {
    ASSERT_EQ(t[i].code, TokNumber) << i;
    EXPECT_EQ(t[i].number, i + 1);
    EXPECT_EQ(t[i].pos.line, i + 1);
    EXPECT_EQ(t[i].pos.column, 0);
  }
  EXPECT_STREQ(t[lines].text, "x");
  EXPECT_TRUE(messages().empty());
}

TEST_F(LexerTest, CarriageReturnsAndZeroBytesWithinALine) {
  // A carriage return alone is a blank; a zero byte is an unknown
  // character in its place; the line's other tokens keep their columns.
  open(std::string("a\rb\r\nc\0d e\n\0\n", 13));
  auto t = tokens();
  std::vector<std::tuple<std::string, int, int>> expected = {
      {"a", 1, 0}, {"b", 1, 2}, {"c", 2, 0}, {"d", 2, 2}, {"e", 2, 4}};
  ASSERT_EQ(t.size(), expected.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    EXPECT_EQ(t[i].text, std::get<0>(expected[i])) << i;
    EXPECT_EQ(t[i].pos.line, std::get<1>(expected[i])) << i;
    EXPECT_EQ(t[i].pos.column, std::get<2>(expected[i])) << i;
  }
  ASSERT_EQ(ids(), (std::vector<int>{msg::kUnknownCharacter, msg::kUnknownCharacter}));
  EXPECT_EQ(messages()[0].line, 2);
  EXPECT_EQ(messages()[0].column, 2);  // reported from 1 (column 1 of the zero byte)
  EXPECT_EQ(messages()[1].line, 3);
}

// A zero byte is refused where it stands, in a string as outside one, and
// named as the byte it is; the escape \x00 stays a character of the string.
TEST_F(LexerTest, ZeroBytesAreRefusedAtTheirPlace) {
  open(std::string("x = \"a\0b\"; \0 \"\\x00\"\n", 19));
  auto t = tokens();
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[2].code, TokString);
  EXPECT_EQ(t[4].code, TokString);
  EXPECT_EQ(std::string(Counted::text(t[4].string), Counted::length(t[4].string)),
            std::string(1, '\0'));
  ASSERT_EQ(ids(), (std::vector<int>{msg::kUnknownCharacter, msg::kUnknownCharacter}));
  for (const auto& m : messages()) EXPECT_EQ(m.text.rfind("'0x00' : ", 0), 0u) << m.text;
  EXPECT_EQ(messages()[0].column, 7);
  EXPECT_EQ(messages()[1].column, 12);
}

// Under UTF-8 a stray lead byte is one byte: it never takes the closing
// quote, the end of a comment or the next character with it, and a message
// names it (and every byte that is no printable character) as 0xHH.
TEST_F(LexerTest, StrayBytesUnderUtf8StayOneByte) {
  open("s = \"caf\xE9\"; /* \xE9*/ y \xF0\"z\" \xE9 \x01 \xE4\xB8\xAD\n");
  auto t = tokens();
  ASSERT_EQ(t.size(), 6u);
  EXPECT_EQ(std::string(Counted::text(t[2].string), Counted::length(t[2].string)), "caf\xE9");
  EXPECT_STREQ(t[4].text, "y");
  EXPECT_EQ(t[5].code, TokString);
  std::vector<std::string> named;
  for (const auto& m : messages()) named.push_back(m.text.substr(0, m.text.find(" : ")));
  EXPECT_EQ(named, (std::vector<std::string>{"'0xF0'", "'0xE9'", "'0x01'", "'\xE4\xB8\xAD'"}));
  EXPECT_EQ(ids(), std::vector<int>(4, msg::kUnknownCharacter));
}

// A character that shows nothing where it stands, or moves the text around
// it, is named by its bytes: a byte-order mark inside a line, a zero
// width, a direction override, a line separator, a soft hyphen, a C1
// control, a noncharacter; a character that shows as itself stays itself.
TEST_F(LexerTest, InvisibleCharactersAreNamedByTheirBytes) {
  const struct {
    const char* character;
    const char* named;
  } cases[] = {
      {"\xEF\xBB\xBF", "0xEF 0xBB 0xBF"},  // U+FEFF
      {"\xE2\x80\x8B", "0xE2 0x80 0x8B"},  // U+200B zero width space
      {"\xE2\x80\xAE", "0xE2 0x80 0xAE"},  // U+202E right-to-left override
      {"\xE2\x81\xA6", "0xE2 0x81 0xA6"},  // U+2066 left-to-right isolate
      {"\xE2\x80\xA8", "0xE2 0x80 0xA8"},  // U+2028 line separator
      {"\xC2\xAD", "0xC2 0xAD"},            // U+00AD soft hyphen
      {"\xC2\x85", "0xC2 0x85"},            // U+0085 next line
      {"\xEF\xBF\xBE", "0xEF 0xBF 0xBE"},  // U+FFFE
      {"\xF3\xA0\x80\x81", "0xF3 0xA0 0x80 0x81"},  // U+E0001 language tag
      {"\xE2\x82\xAC", "\xE2\x82\xAC"},  // U+20AC euro sign, as itself
      {"\xC2\xA9", "\xC2\xA9"},            // U+00A9 copyright sign, as itself
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    messages().clear();
    open(std::string("a ") + c.character + " b\n");
    tokens();
    ASSERT_EQ(ids(), std::vector<int>{msg::kUnknownCharacter});
    EXPECT_EQ(messages()[0].text.substr(0, messages()[0].text.find(" : ")),
              std::string("'") + c.named + "'");
  }
}

// A UTF-8 byte-order mark at the start of a file is no text of it; the
// columns count from after it. Elsewhere it is an unknown character.
TEST_F(LexerTest, ByteOrderMarkAtTheStartIsSkipped) {
  open("\xEF\xBB\xBF" "abc n;\n\xEF\xBB\xBF\n");
  auto t = tokens();
  ASSERT_EQ(t.size(), 3u);
  EXPECT_STREQ(t[0].text, "abc");
  EXPECT_EQ(t[0].pos.column, 0);
  EXPECT_EQ(ids(), std::vector<int>{msg::kUnknownCharacter});
}

TEST_F(LexerTest, LinesAtTheBufferLength) {
  // A line of n characters "a ... b": up to 1022 characters and the line
  // end fit; at 1023 the last character gives way to the line end (8063)
  // and the line end left over makes an empty line; at 1024 the last one
  // is read as the next line. A CR LF end is one line end throughout.
  struct Case {
    std::size_t length;
    std::vector<std::pair<std::string, int>> tokens;  // text, line
    bool cut;
  } cases[] = {
      {1021, {{"a", 1}, {"b", 1}, {"c", 2}}, false},
      {1022, {{"a", 1}, {"b", 1}, {"c", 2}}, false},
      {1023, {{"a", 1}, {"c", 3}}, true},
      {1024, {{"a", 1}, {"b", 2}, {"c", 3}}, true},
  };
  for (const char* end : {"\n", "\r\n"}) {
    for (const Case& c : cases) {
      messages().clear();
      compiler::FrontEnd::reset();
      open("a" + std::string(c.length - 2, ' ') + "b" + end + "c" + end);
      std::vector<std::pair<std::string, int>> got;
      for (const auto& k : tokens()) got.emplace_back(k.text, k.pos.line);
      EXPECT_EQ(got, c.tokens) << c.length << " " << (end[0] == '\r');
      EXPECT_EQ(ids(), c.cut ? std::vector<int>{msg::kLineTooLong} : std::vector<int>{})
          << c.length;
    }
  }
}

TEST_F(LexerTest, ProgressStepsFollowTheBytesTaken) {
  // Each percentage reported is the bytes of the lines taken so far, out
  // of the file's size, as they first reach it.
  std::string text;
  std::vector<std::size_t> ends;
  for (int i = 0; i < 700; ++i) {
    text += "v" + std::string(static_cast<std::size_t>(i * 37 % 23), ' ') + ";\n";
    ends.push_back(text.size());
  }
  open(text);
  tokens();
  std::vector<int> expected;
  for (std::size_t e : ends) {
    int p = static_cast<int>(e * 100 / text.size());
    if (expected.empty() || expected.back() != p) expected.push_back(p);
  }
  EXPECT_EQ(percents(), expected);
}

TEST_F(LexerTest, FreshTableHoldsTheBuiltinsAlone) {
  EXPECT_EQ(lex::SymbolHashTestAccess::size(), SymbolHash::kBuiltins);
}

}  // namespace
}  // namespace pvrc::testing
