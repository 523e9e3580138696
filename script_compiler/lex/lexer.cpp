// Script compiler (library), preprocessor and lexer layer: Lexer::next and
// its scanners (comments, names, numbers, strings, operators), and the
// lead-byte test of the source code page.
#include "lex/lexer.h"

#include <cstring>
#include <iterator>
#include <string>

#include "base/msgid.h"
#include "lex/pool.h"
#include "lex/sourcereader.h"

namespace pvrc::lex {

namespace {

// Character classes of the scanner, one table lookup each.
enum : uint8_t { ClassBlank = 1, ClassLetter = 2, ClassDigit = 4, ClassUnderscore = 8 };
struct ClassTable {
  uint8_t of[256] = {};
  constexpr ClassTable() {
    for (char b : {' ', '\t', '\n', '\v', '\f', '\r'}) of[static_cast<unsigned char>(b)] = ClassBlank;
    for (int b = 'a'; b <= 'z'; ++b) of[b] = ClassLetter;
    for (int b = 'A'; b <= 'Z'; ++b) of[b] = ClassLetter;
    for (int b = '0'; b <= '9'; ++b) of[b] = ClassDigit;
    of[static_cast<unsigned char>('_')] = ClassUnderscore;
  }
};
constexpr ClassTable kClasses;
uint8_t classof(char c) { return kClasses.of[static_cast<unsigned char>(c)]; }
bool isblank(char c) { return classof(c) & ClassBlank; }
bool isletter(char c) { return classof(c) & ClassLetter; }
bool isdigit(char c) { return classof(c) & ClassDigit; }
bool isnamechar(char c) { return classof(c) & (ClassLetter | ClassDigit | ClassUnderscore); }
int hexvalue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct Op {
  const char* text;
  uint8_t code;
};
// Longest first: three, two, then one character.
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

// The operators of each first byte, in the order of kOperators (longest
// first), so that a token is matched without walking the whole list.
struct OperatorIndex {
  static constexpr std::size_t kMaxPerByte = 4;
  static constexpr std::size_t kText = 4;  // the longest text and its zero byte
  uint8_t count[256] = {};
  uint8_t at[256][kMaxPerByte] = {};
  uint8_t length[std::size(kOperators)] = {};
  char text[std::size(kOperators)][kText] = {};  // zero-padded
  constexpr OperatorIndex() {
    for (std::size_t i = 0; i < std::size(kOperators); ++i) {
      auto b = static_cast<unsigned char>(kOperators[i].text[0]);
      at[b][count[b]++] = static_cast<uint8_t>(i);
      std::size_t n = 0;
      while (kOperators[i].text[n]) {
        text[i][n] = kOperators[i].text[n];
        ++n;
      }
      length[i] = static_cast<uint8_t>(n);
    }
  }
};
constexpr OperatorIndex kOperatorIndex;
static_assert([] {
  for (uint8_t n : kOperatorIndex.count)
    if (n > OperatorIndex::kMaxPerByte) return false;
  for (uint8_t n : kOperatorIndex.length)
    if (n >= OperatorIndex::kText) return false;
  return true;
}());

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

// Inline: runs for every token.
[[gnu::always_inline]] inline void Lexer::columnbookkeeping(std::size_t start) {
  auto& s = SourceReader::state();
  if (s.inexpansion && start >= s.expend) {
    s.correction += s.expgrowth;
    s.inexpansion = false;
  }
  int column = s.inexpansion ? s.expcolumn : static_cast<int>(start) - s.correction;
  if (column < 0) column = 0;
  token.pos = SourcePos{SourceReader::currentfile(), static_cast<uint16_t>(column),
                        SourceReader::currentline()};
  s.tokenseen = true;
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
      std::size_t n = static_cast<std::size_t>(charlength(static_cast<unsigned char>(c)));
      s.pos = std::min(s.pos + n, s.length);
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

bool Lexer::nametoken(std::size_t start, uint8_t& code) {
  auto& s = SourceReader::state();
  const char* line = s.line;
  const char c = line[start];
  std::size_t p = start + (c == '@' ? 1 : 0);
  std::size_t namestart = p;
  const std::size_t length = s.length;
  // One pass: the name as kept (its first 63 characters) becomes the
  // token's text and is hashed, so it is looked up without being read
  // again.
  static_assert(SymbolHash::kMaxName <= Token::kMaxText);
  std::size_t kept = 0;
  uint32_t hash = 0;
  for (; p < length && isnamechar(line[p]); ++p) {
    if (kept < SymbolHash::kMaxName) {
      token.text[kept++] = line[p];
      hash = SymbolHash::hashstep(hash, line[p]);
    }
  }
  token.text[kept] = 0;
  s.pos = p;
  if (c == '@') {
    settext(line + start, p - start);
    token.code = TokAtName;
    token.string = Counted::make(line + namestart, kept);
    code = TokAtName;
    return true;
  }
  const char* name = token.text;
  HashEntry* e =
      noexpand ? SymbolHash::find(name, kept, hash) : SymbolHash::lookup(name, kept, hash);
  if (noexpand && !e) e = SymbolHash::lookup(name, kept, hash);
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
    if (!Preprocessor::expand(start, p, e->symbol->text())) {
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
    {
      const char* text = s.line;
      std::size_t p = s.pos;
      const std::size_t length = s.length;
      while (p < length && isblank(text[p])) ++p;
      s.pos = p;
    }
    if (s.pos >= s.length ||
        (s.line[s.pos] == '/' && s.pos + 1 < s.length && s.line[s.pos + 1] == '/')) {
      if (!cross) return endofinput(false);
      if (!SourceReader::nextline()) return endofinput(true);
      continue;
    }
    const char* line = s.line;
    std::size_t start = s.pos;
    char c = line[start];
    if (c == '/' && start + 1 < s.length && line[start + 1] == '*') {
      if (!comment(cross)) return endofinput(true);
      continue;
    }
    if (c == '#') {
      if (cross && !s.tokenseen) {
        ++s.pos;
        s.tokenseen = true;
        if (!Preprocessor::directive(*this)) return endofinput(true);
        continue;
      }
      Report::errornamedat(msg::kDirectiveNotAtLineStart, "#", position());
      ++s.pos;
      continue;
    }
    if (c == '_' && filelinetoken(start)) return token.code;
    columnbookkeeping(start);
    if (isletter(c) || c == '_' ||
        (c == '@' && start + 1 < s.length &&
         (isletter(line[start + 1]) || line[start + 1] == '_'))) {
      uint8_t code;
      if (nametoken(start, code)) return code;
      continue;  // a macro expanded in place: read again
    }
    if (isdigit(c)) {
      numbertoken(start);
      return TokNumber;
    }
    if (c == '"' || c == '\'') {
      stringtoken(start);
      return TokString;
    }
    if (operatortoken(start)) return token.code;
    // Unknown character (a whole multi-byte character at once).
    std::size_t n = std::min(static_cast<std::size_t>(charlength(static_cast<unsigned char>(c))),
                             s.length - start);
    char text[8] = {};
    std::memcpy(text, line + start, n);
    Report::errornamedat(msg::kUnknownCharacter, text, token.pos);
    s.pos = start + n;
  }
}

void Lexer::numbertoken(std::size_t start) {
  auto& s = SourceReader::state();
  const char* line = s.line;
  bool hex = line[start] == '0' && start + 2 < s.length &&
             (line[start + 1] == 'x' || line[start + 1] == 'X') && hexvalue(line[start + 2]) >= 0;
  std::size_t p = hex ? start + 2 : start;
  uint32_t v = 0;
  bool reported = false;
  for (; p < s.length; ++p) {
    int d = hex ? hexvalue(line[p]) : (isdigit(line[p]) ? line[p] - '0' : -1);
    if (d < 0) break;
    bool over = hex ? v > 0x0FFFFFFFu : (v > 429496729u || (v == 429496729u && d > 5));
    if (over && !reported) {
      reported = true;
      settext(line + start, p - start + 1);
      Report::errornamedat(msg::kIntegerTooLarge, token.text, token.pos);
    }
    v = hex ? (v << 4) + static_cast<uint32_t>(d) : v * 10u + static_cast<uint32_t>(d);
  }
  if (p < s.length && (line[p] == 'L' || line[p] == 'l')) ++p;
  s.pos = p;
  settext(line + start, p - start);
  token.code = TokNumber;
  token.number = static_cast<int32_t>(v);
}

namespace {

// A string token's value: its content line[from, contentend) with the
// escapes decoded; an octal escape above 255 is reported at pos.
std::string stringvalue(const char* line, std::size_t from, std::size_t contentend,
                        const SourcePos& pos) {
  std::string out;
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
            std::size_t n =
                static_cast<std::size_t>(Lexer::charlength(static_cast<unsigned char>(d)));
            std::size_t from = i - 1;
            std::size_t to = std::min(from + n, contentend);
            out.append(line + from, to - from);
            i = to;
          }
          break;
      }
    } else {
      std::size_t n = static_cast<std::size_t>(Lexer::charlength(static_cast<unsigned char>(c)));
      std::size_t to = std::min(i + n, contentend);
      out.append(line + i, to - i);
      i = to;
    }
  }
  return out;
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
      p += 1 + static_cast<std::size_t>(charlength(static_cast<unsigned char>(line[p + 1])));
    } else {
      p += static_cast<std::size_t>(charlength(static_cast<unsigned char>(line[p])));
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

  std::string out = stringvalue(line, start + 1, contentend, token.pos);
  if (out.size() > Counted::kMaxLength) {
    Report::errorat(msg::kStringTooLong, token.pos);
    out.resize(Counted::kMaxLength);
  }
  token.code = TokString;
  token.string = Counted::make(out.data(), out.size());
}

bool Lexer::operatortoken(std::size_t start) {
  auto& s = SourceReader::state();
  if (start >= s.length) return false;
  const char* at = s.line + start;
  const std::size_t left = s.length - start;
  auto b = static_cast<unsigned char>(at[0]);
  for (std::size_t k = 0; k < kOperatorIndex.count[b]; ++k) {
    uint8_t i = kOperatorIndex.at[b][k];
    const char* text = kOperatorIndex.text[i];
    std::size_t n = kOperatorIndex.length[i];
    if (n <= left && (n < 2 || at[1] == text[1]) && (n < 3 || at[2] == text[2])) {
      // The text with its zero bytes, four bytes at once.
      std::memcpy(token.text, text, OperatorIndex::kText);
      token.code = kOperators[i].code;
      s.pos = start + n;
      return true;
    }
  }
  return false;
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
