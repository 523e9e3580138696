// Drive-object library, JSON files: a pull reader of JSON text (layer:
// platform stand-in).
#include "axlion/jsoncursor.h"

#include <limits>

namespace axlion::json {
namespace {

// Reads JSON text through one forward position, at_, which the readers move past what they
// consume. A caller looks ahead with Peek and then calls the reader for that kind; for a container
// it calls BeginObject or BeginArray, then loops on NextMember or NextItem until false, reading
// one value per round. first_ and names_ grow together in Enter and shrink together at the closing
// bracket, so their size is the current nesting depth. Syntax errors leave through Fail, which
// derives line and column from at_ at that moment.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The size of the code picks one to four bytes. For 0xE9, below 0x800, the result is 0xC0 | 3 =
// 0xC3 and then 0x80 | 0x29 = 0xA9.
void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

// Only a view is kept, so the caller's text must outlive the cursor.
JsonCursor::JsonCursor(std::string_view text, int maxDepth) : text_(text), maxDepth_(maxDepth) {}

// Recounts from the start, so normal reading carries no line bookkeeping. Columns count bytes: a
// two-byte UTF-8 character advances the column by two.
void JsonCursor::Fail(const std::string& what) const {
  long line = 1, column = 1;
  for (std::size_t i = 0; i < at_ && i < text_.size(); ++i) {
    if (text_[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  throw SyntaxError{what, line, column};
}

void JsonCursor::SkipBlanks() {
  while (at_ < text_.size() && IsBlank(text_[at_])) ++at_;
}

bool JsonCursor::Take(char c) {
  SkipBlanks();
  if (at_ < text_.size() && text_[at_] == c) {
    ++at_;
    return true;
  }
  return false;
}

void JsonCursor::Expect(char c, const char* what) {
  if (!Take(c)) Fail(std::string("expected ") + what);
}

// Judges by the first character alone and consumes only blanks; whether a 't' really begins "true"
// is checked later by Word.
JsonCursor::Kind JsonCursor::Peek() {
  SkipBlanks();
  if (at_ >= text_.size()) Fail("unexpected end of input; expected a value");
  const char c = text_[at_];
  switch (c) {
    case '{': return Kind::kObject;
    case '[': return Kind::kArray;
    case '"': return Kind::kString;
    case 't': return Kind::kTrue;
    case 'f': return Kind::kFalse;
    case 'n': return Kind::kNull;
    default:
      if (c == '-' || IsDigit(c)) return Kind::kNumber;
      Fail("unexpected character; expected a value");
  }
}

void JsonCursor::Enter() {
  // Tested before the push: with a limit of 2, two containers may be open and a third throws.
  if (static_cast<int>(first_.size()) >= maxDepth_) throw TooDeep{};
  first_.push_back(true);
  names_.emplace_back();
}

void JsonCursor::BeginObject() {
  Expect('{', "'{'");
  Enter();
}

bool JsonCursor::NextMember(std::string& key) {
  // The brace is tried before the comma, so after "1," in {"a":1,} the next thing must be a name
  // and the trailing comma is refused.
  if (Take('}')) {
    first_.pop_back();
    names_.pop_back();
    return false;
  }
  if (!first_.back()) Expect(',', "',' or '}'");
  first_.back() = false;
  if (Peek() != Kind::kString) Fail("expected a member name");
  const std::size_t start = at_;
  ReadString(key);
  // A member given twice has no one value (readers differ on which wins).
  if (!names_.back().insert(key).second) {
    at_ = start;
    std::string shown;
    // Control characters become '?' so that the message stays on one printable line.
    for (const char c : key) shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    Fail("member \"" + shown + "\" given twice");
  }
  Expect(':', "':'");
  return true;
}

void JsonCursor::BeginArray() {
  Expect('[', "'['");
  Enter();
}

bool JsonCursor::NextItem() {
  if (Take(']')) {
    first_.pop_back();
    names_.pop_back();
    return false;
  }
  // Does not look at what follows the comma; in [1,] the reader called for the item fails on the
  // bracket.
  if (!first_.back()) Expect(',', "',' or ']'");
  first_.back() = false;
  return true;
}

// number -> [ "-" ] ( "0" | digit1-9 { digit } ) [ "." digit { digit } ]
//           [ ( "e" | "E" ) [ "+" | "-" ] digit { digit } ]
bool JsonCursor::Integer(int64_t& value) {
  SkipBlanks();
  const bool negative = at_ < text_.size() && text_[at_] == '-';
  if (negative) ++at_;
  if (at_ >= text_.size() || !IsDigit(text_[at_])) Fail("expected a digit");
  bool fits = true;
  // Gathered as a negative number, which reaches the smallest value.
  int64_t n = 0;
  // Nothing more is taken after a leading zero: "012" reads as 0 and leaves "12" for the next call
  // to refuse.
  if (text_[at_] == '0') {
    ++at_;
  } else {
    while (at_ < text_.size() && IsDigit(text_[at_])) {
      const int d = text_[at_++] - '0';
      // Division truncates toward zero, which gives the exact lower limit for n. With n at
      // -922337203685477580, digit 8 still fits and reaches the minimum, while 9 does not. Digits
      // are consumed even after an overflow, so the cursor ends behind the whole number.
      if (n < (std::numeric_limits<int64_t>::min() + d) / 10) fits = false;
      if (fits) n = n * 10 - d;
    }
  }
  bool integer = true;
  if (at_ < text_.size() && text_[at_] == '.') {
    ++at_;
    if (at_ >= text_.size() || !IsDigit(text_[at_])) Fail("expected a digit after '.'");
    while (at_ < text_.size() && IsDigit(text_[at_])) ++at_;
    integer = false;
  }
  if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
    ++at_;
    if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
    if (at_ >= text_.size() || !IsDigit(text_[at_])) Fail("expected a digit in the exponent");
    while (at_ < text_.size() && IsDigit(text_[at_])) ++at_;
    integer = false;
  }
  // The minimum has no positive counterpart, so the negation below would overflow.
  if (!negative && n == std::numeric_limits<int64_t>::min()) fits = false;
  // The number is already consumed here, but value stays untouched.
  if (!integer || !fits) return false;
  value = negative ? n : -n;
  return true;
}

void JsonCursor::Word(std::string_view word) {
  SkipBlanks();
  // Near the end substr returns a shorter piece, which compares unequal and so fails.
  if (text_.substr(at_, word.size()) != word) Fail("invalid literal");
  at_ += word.size();
}

bool JsonCursor::Boolean() {
  if (Peek() == Kind::kTrue) {
    Word("true");
    return true;
  }
  Word("false");
  return false;
}

void JsonCursor::Null() { Word("null"); }

std::string JsonCursor::String() {
  std::string out;
  ReadString(out);
  return out;
}

void JsonCursor::ReadString(std::string& out) {
  Expect('"', "'\"'");
  // The common string, without escapes, taken whole.
  std::size_t end = at_;
  // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and pass for
  // control characters.
  while (end < text_.size() && text_[end] != '"' && text_[end] != '\\' &&
         static_cast<unsigned char>(text_[end]) >= 0x20)
    ++end;
  if (end < text_.size() && text_[end] == '"') {
    out.assign(text_.data() + at_, end - at_);
    at_ = end + 1;
    return;
  }
  // at_ has not moved since the opening quote, so the slow path starts over from the first
  // character.
  out.clear();
  for (;;) {
    if (at_ >= text_.size()) Fail("unexpected end of input in a string");
    const char c = text_[at_++];
    if (c == '"') return;
    if (static_cast<unsigned char>(c) < 0x20) Fail("control character in a string");
    if (c != '\\') {
      out += c;
      continue;
    }
    if (at_ >= text_.size()) Fail("unexpected end of input in a string");
    const char e = text_[at_++];
    switch (e) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '/': out += '/'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        uint32_t code = 0;
        // Each digit shifts the earlier ones up by four bits: 00E9 ends as 14 * 16 + 9 = 233. at_
        // moves only past good digits, so an error points at the bad one.
        for (int k = 0; k < 4; ++k) {
          const int h = at_ < text_.size() ? HexValue(text_[at_]) : -1;
          if (h < 0) Fail("expected four hexadecimal digits after '\\u'");
          code = code * 16 + static_cast<uint32_t>(h);
          ++at_;
        }
        AppendUtf8(out, code);
        break;
      }
      default:
        Fail("invalid escape in a string");
    }
  }
}

// Uses the ordinary readers, so a skipped value still gets the full syntax, duplicate-name and
// depth checks; the depth limit also bounds this recursion.
void JsonCursor::Skip() {
  switch (Peek()) {
    case Kind::kObject: {
      BeginObject();
      std::string key;
      while (NextMember(key)) Skip();
      return;
    }
    case Kind::kArray:
      BeginArray();
      while (NextItem()) Skip();
      return;
    case Kind::kString:
      String();
      return;
    case Kind::kNumber: {
      int64_t ignored = 0;
      // The result is ignored because a fraction or an oversized number is still valid JSON.
      Integer(ignored);
      return;
    }
    case Kind::kTrue:
    case Kind::kFalse:
      Boolean();
      return;
    case Kind::kNull:
      Null();
      return;
  }
}

void JsonCursor::Finish() {
  SkipBlanks();
  if (at_ != text_.size()) Fail("unexpected text after the document");
}

}  // namespace axlion::json
