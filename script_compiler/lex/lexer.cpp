// Script compiler (library), preprocessor and lexer layer: Lexer::next and
// its scanners (comments, names, numbers, strings, operators), and the
// lead-byte test of the source code page.
//
// The scan leans on the line buffer's layout (SourceReader::Reader): the
// line ends with a zero byte that no other character of it is, and the
// buffer has room past it, so the scanners stop at that zero without
// testing the length and copy a token's text in whole words.
#include "lex/lexer.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <iterator>

#include "base/msgid.h"
#include "lex/pool.h"
#include "lex/sourcereader.h"

namespace pvrc::lex {

namespace {

// Character classes of the scanner, one table lookup each.
enum : uint8_t {
  ClassBlank = 1,
  ClassLetter = 2,
  ClassDigit = 4,
  ClassUnderscore = 8,
  ClassName = 16,  // any character of a name: letter, digit or underscore
};
// What a token starting with the character is, for the scanner's one
// switch: the kinds below, or for an operator's first character that
// character itself (all above the kinds).
enum : uint8_t {
  StartOther = 0,  // an unknown character
  StartEnd,        // the zero byte after the line's last character
  StartLetter,
  StartUnderscore,
  StartDigit,
  StartQuote,
  StartHash,
  StartAt,
  StartKinds
};
constexpr char kOperatorStarts[] = "!&~-=+*/^%<>|()[].,;:";
struct ClassTable {
  uint8_t of[256] = {};
  uint8_t start[256] = {};
  constexpr ClassTable() {
    for (char b : {' ', '\t', '\n', '\v', '\f', '\r'})
      of[static_cast<unsigned char>(b)] = ClassBlank;
    for (int b = 'a'; b <= 'z'; ++b) of[b] = ClassLetter | ClassName;
    for (int b = 'A'; b <= 'Z'; ++b) of[b] = ClassLetter | ClassName;
    for (int b = '0'; b <= '9'; ++b) of[b] = ClassDigit | ClassName;
    of[static_cast<unsigned char>('_')] = ClassUnderscore | ClassName;
    for (int b = 0; b < 256; ++b) {
      if (of[b] & ClassLetter) start[b] = StartLetter;
      if (of[b] & ClassDigit) start[b] = StartDigit;
    }
    start[0] = StartEnd;
    start[static_cast<unsigned char>('_')] = StartUnderscore;
    start[static_cast<unsigned char>('"')] = StartQuote;
    start[static_cast<unsigned char>('\'')] = StartQuote;
    start[static_cast<unsigned char>('#')] = StartHash;
    start[static_cast<unsigned char>('@')] = StartAt;
    for (const char* p = kOperatorStarts; *p; ++p)
      start[static_cast<unsigned char>(*p)] = static_cast<uint8_t>(*p);
  }
};
constexpr ClassTable kClasses;
static_assert([] {
  for (const char* p = kOperatorStarts; *p; ++p)
    if (static_cast<unsigned char>(*p) < StartKinds) return false;
  return true;
}());
uint8_t classof(char c) { return kClasses.of[static_cast<unsigned char>(c)]; }
bool isletter(char c) { return classof(c) & ClassLetter; }
int hexvalue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The operators and their texts. Lexer::next matches them in its switch,
// longest first; the text of a token is taken from here by its code.
struct Op {
  const char* text;
  uint8_t code;
};
constexpr Op kOperators[] = {
    {"<<=", TokShlAssign},
    {">>=", TokShrAssign},
    {"...", TokEllipsis},
    {"&=", TokAmpAssign},
    {"++", TokInc},
    {"--", TokDec},
    {"==", TokEq},
    {"+=", TokPlusAssign},
    {"-=", TokMinusAssign},
    {"*=", TokStarAssign},
    {"/=", TokSlashAssign},
    {"^=", TokCaretAssign},
    {"%=", TokPercentAssign},
    {"<=", TokLe},
    {">=", TokGe},
    {"!=", TokNe},
    {"|=", TokBarAssign},
    {"||", TokOrOr},
    {"&&", TokAndAnd},
    {"<<", TokShl},
    {">>", TokShr},
    {"->", TokArrow},
    {"!", TokNot},
    {"&", TokAmp},
    {"~", TokTilde},
    {"-", TokMinus},
    {"=", TokAssign},
    {"+", TokPlus},
    {"*", TokStar},
    {"/", TokSlash},
    {"^", TokCaret},
    {"%", TokPercent},
    {"<", TokLt},
    {">", TokGt},
    {"|", TokBar},
    {"(", TokLParen},
    {")", TokRParen},
    {"[", TokLBracket},
    {"]", TokRBracket},
    {".", TokDot},
    {",", TokComma},
    {";", TokSemicolon},
    {":", TokColon},
};
// An operator's text by its token code, zero-padded to four bytes.
struct OperatorTexts {
  static constexpr std::size_t kText = 4;  // the longest text and its zero byte
  char of[TokColon + 1][kText] = {};
  constexpr OperatorTexts() {
    for (const Op& op : kOperators)
      for (std::size_t n = 0; op.text[n]; ++n) of[op.code][n] = op.text[n];
  }
};
constexpr OperatorTexts kOperatorTexts;
static_assert([] {
  for (const Op& op : kOperators)
    if (op.code > TokColon || std::char_traits<char>::length(op.text) >= OperatorTexts::kText)
      return false;
  return true;
}());

// The number of name characters (letters, digits, "_") at q, which is in
// the line buffer: the zero byte after the line ends every name. Names are
// short: a byte at a time costs less than setting up a wider test.
std::size_t namelength(const char* q) {
  std::size_t n = 0;
  while (classof(q[n]) & ClassName) ++n;
  return n;
}

}  // namespace

int Lexer::charlength(unsigned char c) {
  if (c < 0x80) return 1;
  switch (pvrc::state().settings.codepage) {
    case 65001:  // UTF-8
      if (c >= 0xC2 && c <= 0xDF) return 2;
      if (c >= 0xE0 && c <= 0xEF) return 3;
      if (c >= 0xF0 && c <= 0xF4) return 4;
      return 1;
    case 932:  // Japanese
      return ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) ? 2 : 1;
    case 936:  // Simplified Chinese
    case 949:  // Korean
    case 950:  // Traditional Chinese
      return (c >= 0x81 && c <= 0xFE) ? 2 : 1;
    default:
      return 1;
  }
}

std::size_t Lexer::charlength(const char* p, std::size_t avail) {
  if (avail == 0) return 0;
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  const std::size_t n = static_cast<std::size_t>(charlength(u[0]));
  if (n == 1) return 1;
  if (pvrc::state().settings.codepage != kCodePageUtf8) return std::min(n, avail);
  if (n > avail) return 1;
  // The second byte's range narrows after E0, ED, F0 and F4 (no overlong
  // form, no surrogate, nothing above U+10FFFF).
  unsigned low = 0x80, high = 0xBF;
  if (u[0] == 0xE0) low = 0xA0;
  if (u[0] == 0xED) high = 0x9F;
  if (u[0] == 0xF0) low = 0x90;
  if (u[0] == 0xF4) high = 0x8F;
  if (u[1] < low || u[1] > high) return 1;
  for (std::size_t i = 2; i < n; ++i)
    if (u[i] < 0x80 || u[i] > 0xBF) return 1;
  return n;
}

SourcePos Lexer::position() {
  const auto& s = SourceReader::state();
  int column =
      s.inexpansion && s.pos < s.expend ? s.expcolumn : static_cast<int>(s.pos) - s.correction;
  if (column < 0) column = 0;
  return SourcePos{SourceReader::currentfile(), static_cast<uint16_t>(column),
                   SourceReader::currentline()};
}

bool Lexer::unexpectedend() {
  if (!pvrc::state().endreported) {
    Report::error(msg::kUnexpectedEnd);
    pvrc::state().endreported = true;
  }
  return false;
}

void Lexer::settext(const char* p, std::size_t n) {
  if (n > Token::kMaxText) n = Token::kMaxText;
  std::memcpy(token.text, p, n);
  token.text[n] = 0;
}

// The same for text in the line buffer, which has room for the whole text
// past any start: copied at once and cut.
[[gnu::always_inline]] inline void Lexer::settextfromline(std::size_t start, std::size_t n) {
  static_assert(SourceReader::kLineSlack >= Token::kMaxText + 1);
  std::memcpy(token.text, SourceReader::state().line + start, Token::kMaxText + 1);
  token.text[n < Token::kMaxText ? n : Token::kMaxText] = 0;
}

// Inline: runs for every token. The line's file and number are set once a
// line (SourceReader::Reader::here); a token inside the text of a macro
// takes the macro name's column, one after it the column it had before
// the expansion.
[[gnu::always_inline]] inline void Lexer::columnbookkeeping(std::size_t start) {
  auto& s = SourceReader::state();
  int column;
  if (s.inexpansion && start < s.expend) [[unlikely]] {
    column = s.expcolumn;
  } else {
    if (s.inexpansion) [[unlikely]] {
      s.correction += s.expgrowth;
      s.inexpansion = false;
    }
    column = static_cast<int>(start) - s.correction;
  }
  if (column < 0) column = 0;
  token.pos = s.here;
  token.pos.column = static_cast<uint16_t>(column);
  s.tokenseen = true;
}

// An operator of n characters at start: its token.
[[gnu::always_inline]] inline uint8_t Lexer::operatortoken(std::size_t start, uint8_t code,
                                                           std::size_t n) {
  columnbookkeeping(start);
  std::memcpy(token.text, kOperatorTexts.of[code], OperatorTexts::kText);
  token.code = code;
  SourceReader::state().pos = start + n;
  return code;
}

uint8_t Lexer::endofinput(bool cross) {
  auto& s = SourceReader::state();
  if (cross && !pvrc::state().stop && !s.endofinput && s.depth >= 0) {
    Report::error(msg::kEndifMissing);
    s.depth = -1;
  }
  s.endofinput = true;
  token.code = TokEof;
  token.text[0] = 0;
  token.entry = nullptr;
  return TokEof;
}

// Block comment at the scan position ("/*" not yet passed). False when the
// comment ran to the end of input (which then has ended).
bool Lexer::comment(bool cross) {
  auto& s = SourceReader::state();
  SourcePos start = position();
  s.pos += 2;
  for (;;) {
    while (s.pos < s.length) {
      char c = s.line[s.pos];
      if (c == '*' && s.pos + 1 < s.length && s.line[s.pos + 1] == '/') {
        s.pos += 2;
        return true;
      }
      s.pos += charlength(s.line + s.pos, s.length - s.pos);
    }
    if (!cross) return true;  // the rest of the line is comment
    if (!SourceReader::nextline()) {
      if (!pvrc::state().stop) Report::errorat(msg::kUnterminatedComment, start);
      return false;
    }
  }
}

bool Lexer::filelinetoken(std::size_t start) {
  auto& s = SourceReader::state();
  const char* line = s.line;
  if (!(s.length - start >= 8 &&
        (std::strncmp(line + start, "__LINE__", 8) == 0 ||
         std::strncmp(line + start, "__FILE__", 8) == 0) &&
        !(isletter(line[start + 8]) || line[start + 8] == '_')))
    return false;
  columnbookkeeping(start);
  settext(line + start, 8);
  s.pos = start + 8;
  if (line[start + 2] == 'L') {
    token.code = TokNumber;
    token.number = static_cast<int32_t>(SourceReader::currentline());
  } else {
    const char* name = SourceReader::currentname();
    token.code = TokString;
    token.string = Counted::make(name, std::strlen(name));
  }
  return true;
}

// The name at start (the scan is past it afterwards): its kept characters
// (the first 63) become the token's text; their key is taken from the line
// buffer, which has room for the whole text past any start, so the text is
// copied at once and cut at its end.
[[gnu::always_inline]] inline std::size_t Lexer::scanname(std::size_t start, NameKey& key) {
  static_assert(SymbolHash::kMaxName <= Token::kMaxText &&
                SourceReader::kLineSlack >= Token::kMaxText + 1);
  auto& s = SourceReader::state();
  const char* q = s.line + start;
  std::size_t end = namelength(q);
  std::size_t n = end < SymbolHash::kMaxName ? end : SymbolHash::kMaxName;
  std::memcpy(token.text, q, 16);
  if (n >= 16) std::memcpy(token.text + 16, q + 16, Token::kMaxText + 1 - 16);
  token.text[n] = 0;
  s.pos = start + end;
  key = SymbolHash::wordkey(q, n);
  return n;
}

// Inline: the common name, an identifier or keyword that is no macro.
[[gnu::always_inline]] inline bool Lexer::nametoken(std::size_t start, uint8_t& code) {
  NameKey key;
  std::size_t kept = scanname(start, key);
  HashEntry* e;
  if (noexpand || !(e = SymbolHash::lookupinline(token.text, kept, key)) ||
      (e->symbol && e->symbol->ismacro())) [[unlikely]]
    return rarename(start, kept, key, code);
  token.code = e->token;
  token.entry = e;
  code = token.code;
  return true;
}

// A name read without expanding macros ("defined(" in a directive), a name
// the table cannot take, or a macro to expand.
bool Lexer::rarename(std::size_t start, std::size_t kept, NameKey key, uint8_t& code) {
  auto& s = SourceReader::state();
  const char* name = token.text;
  HashEntry* e = noexpand ? SymbolHash::find(name, kept, key) : SymbolHash::lookup(name, kept, key);
  if (noexpand && !e) e = SymbolHash::lookup(name, kept, key);
  if (!e) {
    code = endofinput(true);
    return true;
  }
  if (!noexpand && e->symbol && e->symbol->ismacro()) {
    if (s.expansions >= kMaxExpansions) {
      Report::fatal(msg::kTooManyExpansions);
      code = endofinput(true);
      return true;
    }
    ++s.expansions;
    if (!Preprocessor::expand(start, s.pos, e->symbol->text())) {
      code = endofinput(true);
      return true;
    }
    s.pos = start;
    return false;
  }
  token.code = e->token;
  token.entry = e;
  code = token.code;
  return true;
}

void Lexer::atnametoken(std::size_t start) {
  auto& s = SourceReader::state();
  NameKey key;
  std::size_t kept = scanname(start + 1, key);
  token.string = Counted::make(s.line + start + 1, kept);
  settext(s.line + start, s.pos - start);
  token.code = TokAtName;
}

// Inline: a number is every tenth token.
[[gnu::always_inline]] inline void Lexer::numbertoken(std::size_t start) {
  auto& s = SourceReader::state();
  const char* line = s.line;
  bool hex = line[start] == '0' && (line[start + 1] == 'x' || line[start + 1] == 'X') &&
             hexvalue(line[start + 2]) >= 0;
  std::size_t p = start;
  uint32_t v = 0;
  bool reported = false;
  auto over = [&](std::size_t at) {
    reported = true;
    settext(line + start, at - start + 1);
    Report::errornamedat(msg::kIntegerTooLarge, token.text, token.pos);
  };
  if (hex) {
    for (p = start + 2;; ++p) {
      int d = hexvalue(line[p]);
      if (d < 0) break;
      if (v > 0x0FFFFFFFu && !reported) over(p);
      v = (v << 4) + static_cast<uint32_t>(d);
    }
  } else {
    for (;; ++p) {
      auto d = static_cast<uint32_t>(static_cast<unsigned char>(line[p])) - '0';
      if (d > 9) break;
      if ((v > 429496729u || (v == 429496729u && d > 5)) && !reported) over(p);
      v = v * 10u + d;
    }
  }
  if (line[p] == 'L' || line[p] == 'l') ++p;
  s.pos = p;
  settextfromline(start, p - start);
  token.code = TokNumber;
  token.number = static_cast<int32_t>(v);
}

uint8_t Lexer::next(bool cross) {
  auto& s = SourceReader::state();
  token.string = nullptr;
  token.entry = nullptr;
  token.number = 0;
  for (;;) {
    if (pvrc::state().stop || s.endofinput) {
      token.code = TokEof;
      token.text[0] = 0;
      return TokEof;
    }
    const char* line = s.line;
    std::size_t start = s.pos;
    while (classof(line[start]) & ClassBlank) ++start;
    s.pos = start;
    const char* at = line + start;
    // Operators, longest first.
    switch (kClasses.start[static_cast<unsigned char>(*at)]) {
      case StartLetter: {
        columnbookkeeping(start);
        uint8_t code;
        if (nametoken(start, code)) return code;
        continue;  // a macro expanded in place: read again
      }
      case '(':
        return operatortoken(start, TokLParen, 1);
      case ')':
        return operatortoken(start, TokRParen, 1);
      case ';':
        return operatortoken(start, TokSemicolon, 1);
      case ',':
        return operatortoken(start, TokComma, 1);
      case '=':
        if (at[1] == '=') return operatortoken(start, TokEq, 2);
        return operatortoken(start, TokAssign, 1);
      case StartEnd:
        if (start < s.length) break;  // a zero byte within the line: unknown
        if (!cross) return endofinput(false);
        if (!SourceReader::nextline()) return endofinput(true);
        continue;
      case StartDigit:
        columnbookkeeping(start);
        numbertoken(start);
        return TokNumber;
      case '/':
        if (at[1] == '*') {
          if (!comment(cross)) return endofinput(true);
          continue;
        }
        if (at[1] == '/') {  // the rest of the line is comment
          if (!cross) return endofinput(false);
          if (!SourceReader::nextline()) return endofinput(true);
          continue;
        }
        if (at[1] == '=') return operatortoken(start, TokSlashAssign, 2);
        return operatortoken(start, TokSlash, 1);
      case '+':
        if (at[1] == '+') return operatortoken(start, TokInc, 2);
        if (at[1] == '=') return operatortoken(start, TokPlusAssign, 2);
        return operatortoken(start, TokPlus, 1);
      case '-':
        if (at[1] == '-') return operatortoken(start, TokDec, 2);
        if (at[1] == '=') return operatortoken(start, TokMinusAssign, 2);
        if (at[1] == '>') return operatortoken(start, TokArrow, 2);
        return operatortoken(start, TokMinus, 1);
      case '*':
        if (at[1] == '=') return operatortoken(start, TokStarAssign, 2);
        return operatortoken(start, TokStar, 1);
      case '<':
        if (at[1] == '<') {
          if (at[2] == '=') return operatortoken(start, TokShlAssign, 3);
          return operatortoken(start, TokShl, 2);
        }
        if (at[1] == '=') return operatortoken(start, TokLe, 2);
        return operatortoken(start, TokLt, 1);
      case '>':
        if (at[1] == '>') {
          if (at[2] == '=') return operatortoken(start, TokShrAssign, 3);
          return operatortoken(start, TokShr, 2);
        }
        if (at[1] == '=') return operatortoken(start, TokGe, 2);
        return operatortoken(start, TokGt, 1);
      case '&':
        if (at[1] == '=') return operatortoken(start, TokAmpAssign, 2);
        if (at[1] == '&') return operatortoken(start, TokAndAnd, 2);
        return operatortoken(start, TokAmp, 1);
      case '|':
        if (at[1] == '=') return operatortoken(start, TokBarAssign, 2);
        if (at[1] == '|') return operatortoken(start, TokOrOr, 2);
        return operatortoken(start, TokBar, 1);
      case '!':
        if (at[1] == '=') return operatortoken(start, TokNe, 2);
        return operatortoken(start, TokNot, 1);
      case '^':
        if (at[1] == '=') return operatortoken(start, TokCaretAssign, 2);
        return operatortoken(start, TokCaret, 1);
      case '%':
        if (at[1] == '=') return operatortoken(start, TokPercentAssign, 2);
        return operatortoken(start, TokPercent, 1);
      case '.':
        if (at[1] == '.' && at[2] == '.') return operatortoken(start, TokEllipsis, 3);
        return operatortoken(start, TokDot, 1);
      case '~':
        return operatortoken(start, TokTilde, 1);
      case '[':
        return operatortoken(start, TokLBracket, 1);
      case ']':
        return operatortoken(start, TokRBracket, 1);
      case ':':
        return operatortoken(start, TokColon, 1);
      case StartQuote:
        columnbookkeeping(start);
        stringtoken(start);
        return TokString;
      case StartUnderscore: {
        if (filelinetoken(start)) return token.code;
        columnbookkeeping(start);
        uint8_t code;
        if (nametoken(start, code)) return code;
        continue;
      }
      case StartHash:
        if (cross && !s.tokenseen) {
          ++s.pos;
          s.tokenseen = true;
          if (!Preprocessor::directive(*this)) return endofinput(true);
          continue;
        }
        Report::errornamedat(msg::kDirectiveNotAtLineStart, "#", position());
        ++s.pos;
        continue;
      case StartAt:
        if (classof(at[1]) & (ClassLetter | ClassUnderscore)) {
          columnbookkeeping(start);
          atnametoken(start);
          return TokAtName;
        }
        break;
      default:
        break;
    }
    unknowncharacter(start);
  }
}

namespace {

// ORDER INVISIBLE: the characters that show nothing where they stand or
// move the text around them: the controls (Cc), the format characters
// (Cf: zero widths, joiners, the direction marks and overrides, the
// byte-order mark), the line and paragraph separators (Zl, Zp) and the
// noncharacters of the Basic Multilingual Plane, as ranges of code points.
struct CodeRange {
  std::uint32_t first, last;
};
constexpr CodeRange kInvisible[] = {
    {0x0000, 0x001F},   {0x007F, 0x009F},   {0x00AD, 0x00AD},   {0x0600, 0x0605},
    {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},
    {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},
    {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFDD0, 0xFDEF},   {0xFEFF, 0xFEFF},
    {0xFFF9, 0xFFFB},   {0xFFFE, 0xFFFF},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
};

// The code point of a well-formed UTF-8 character of n bytes (2 to 4).
std::uint32_t codepoint(const unsigned char* u, std::size_t n) {
  std::uint32_t c = u[0] & (0x7Fu >> n);
  for (std::size_t i = 1; i < n; ++i) c = c << 6 | (u[i] & 0x3Fu);
  return c;
}

bool invisible(std::uint32_t c) {
  for (const CodeRange& r : kInvisible)
    if (c >= r.first && c <= r.last) return true;
  return false;
}

// A character as a message names it: printable ASCII and (under UTF-8) a
// well-formed character that shows as itself; any other byte (a control
// character, a stray byte, a byte of another code page) and the bytes of a
// character that shows nothing (kInvisible: U+FEFF, U+200B, U+202E, ...)
// as 0xHH, so that a message never carries a raw byte, an invisible
// character or a line break.
std::string shownbytes(const char* p, std::size_t n) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  if (n == 1 && u[0] >= 0x20 && u[0] < 0x7F) return std::string(p, 1);
  if (n > 1 && pvrc::state().settings.codepage == kCodePageUtf8 && !invisible(codepoint(u, n)))
    return std::string(p, n);
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%s0x%02X", i ? " " : "", u[i]);
    out += hex;
  }
  return out;
}

}  // namespace

// An unknown character at start (a whole multi-byte character at once):
// reported and passed over.
void Lexer::unknowncharacter(std::size_t start) {
  auto& s = SourceReader::state();
  columnbookkeeping(start);
  const char* line = s.line;
  std::size_t n = charlength(line + start, s.length - start);
  Report::errornamedat(msg::kUnknownCharacter, shownbytes(line + start, n), token.pos);
  s.pos = start + n;
}

namespace {

// The decoded bytes of a string token: never more than its content, which
// is never more than a line.
struct StringValue {
  char bytes[SourceReader::kLineBuffer];
  std::size_t size = 0;
  StringValue& operator+=(char c) {
    bytes[size++] = c;
    return *this;
  }
  void append(const char* p, std::size_t n) {
    std::memcpy(bytes + size, p, n);
    size += n;
  }
};

// A string token's value: its content line[from, contentend) with the
// escapes decoded into out; an octal escape above 255 is reported at pos.
void stringvalue(const char* line, std::size_t from, std::size_t contentend, const SourcePos& pos,
                 StringValue& out) {
  for (std::size_t i = from; i < contentend;) {
    char c = line[i];
    if (c == '\\' && i + 1 < contentend) {
      char d = line[i + 1];
      i += 2;
      switch (d) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case 'a':
          out += '\x08';
          break;  // as the runtime has always read it
        case 'b':
          out += '\t';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'v':
          out += '\v';
          break;
        case 'x': {
          uint32_t v = 0;
          while (i < contentend && hexvalue(line[i]) >= 0) {
            v = ((v << 4) + static_cast<uint32_t>(hexvalue(line[i]))) & 0xFFFu;
            ++i;
          }
          out += static_cast<char>(v & 0xFF);
          break;
        }
        default:
          if (d >= '0' && d <= '7') {
            uint32_t v = static_cast<uint32_t>(d - '0');
            while (i < contentend && line[i] >= '0' && line[i] <= '7') {
              v = v * 8 + static_cast<uint32_t>(line[i] - '0');
              if (v > 0xFFFF) v = 0x10000;  // stays above 255 without overflowing
              ++i;
            }
            if (v > 255) Report::errorat(msg::kCharacterTooLarge, pos);
            out += static_cast<char>(v & 0xFF);
          } else {
            std::size_t from = i - 1;
            std::size_t to = from + Lexer::charlength(line + from, contentend - from);
            out.append(line + from, to - from);
            i = to;
          }
          break;
      }
    } else {
      std::size_t to = i + Lexer::charlength(line + i, contentend - i);
      out.append(line + i, to - i);
      i = to;
    }
  }
}

}  // namespace

void Lexer::stringtoken(std::size_t start) {
  auto& s = SourceReader::state();
  const char* line = s.line;
  char quote = line[start];
  std::size_t p = start + 1;
  auto atend = [&](std::size_t i) { return i >= s.length || line[i] == '\n'; };
  while (!atend(p) && line[p] != quote) {
    if (line[p] == '\\') {
      if (atend(p + 1)) {
        ++p;
        break;
      }
      p += 1 + charlength(line + p + 1, s.length - p - 1);
    } else {
      p += charlength(line + p, s.length - p);
    }
    if (p > s.length) p = s.length;
  }
  std::size_t contentend = p;
  if (!atend(p) && line[p] == quote) {
    s.pos = p + 1;
  } else {
    Report::errorat(msg::kStringEndMissing, token.pos);
    s.pos = p;
  }
  settext(line + start + 1, contentend - start - 1);

  StringValue out;
  stringvalue(line, start + 1, contentend, token.pos, out);
  if (out.size > Counted::kMaxLength) {
    Report::errorat(msg::kStringTooLong, token.pos);
    out.size = Counted::kMaxLength;
  }
  token.code = TokString;
  token.string = Counted::make(out.bytes, out.size);
}

uint8_t Lexer::skipto(uint8_t a, uint8_t b, uint8_t c) {
  for (;;) {
    uint8_t t = token.code;
    if (t == TokEof) {
      unexpectedend();
      return TokEof;
    }
    if (t == a || (b && t == b) || (c && t == c)) return t;
    next(true);
  }
}

bool Lexer::intokens(const uint8_t* set) const {
  for (; set && *set; ++set)
    if (*set == token.code) return true;
  return false;
}

}  // namespace pvrc::lex
