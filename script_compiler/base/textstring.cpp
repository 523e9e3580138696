// script_compiler (library), base layer: TextString and the UTF-8/UTF-16
// conversions.
#include "base/textstring.h"

#include <cstring>

namespace pvrc {
namespace {

// Keeps text as UTF-16 and converts it to and from UTF-8 without losing a byte of malformed input.
// Narrow text enters through widen, and TextString::narrow returns it through narrowtext into a
// cache that the object owns. put16 and put8 encode one code point for each direction. Copying,
// converting and joining run under a LastErrorGuard, so errno reads the same afterwards as before.
constexpr char32_t kReplacement = 0xFFFD;
// A byte that is not part of a UTF-8 sequence (file names are bytes, and
// need not be UTF-8) is held as the lone low surrogate U+DC80 to U+DCFF
// and turned back into that byte by narrowtext, so that a path survives
// the round trip through the wide form byte for byte.
constexpr char32_t kEscapeBase = 0xDC00;
// The narrow cache grows in steps of this many bytes.
constexpr size_t kNarrowStep = 64;

// A code point above U+FFFF becomes a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper
// bits give D83D and lower ten bits DE00. The caller must pass at most 0x10FFFF, which widen
// checks first.
void put16(std::u16string& out, char32_t c) {
  if (c >= 0x10000) {
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  } else {
    out += static_cast<char16_t>(c);
  }
}

// The lead byte tells the length and each later byte carries six bits: U+20AC becomes E2 82 AC.
void put8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Folds only a to z; accented and other letters compare by their exact code unit.
char16_t upper(char16_t c) { return (c >= u'a' && c <= u'z') ? c - 32 : c; }

}  // namespace

std::u16string widen(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char b = s[i];
    size_t len;
    char32_t c;
    // The smallest code point that needs this length. A smaller result is an overlong form: C0 80
    // decodes to 0, which is below 0x80, so it is escaped.
    char32_t min;
    if (b < 0x80) {
      out += b;
      ++i;
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      len = 2, c = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      len = 3, c = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      len = 4, c = b & 0x07, min = 0x10000;
    } else {
      out += static_cast<char16_t>(kEscapeBase + b);
      ++i;
      continue;
    }
    size_t k = 1;
    // Stops early at the end of the text or at a byte that is no continuation; k < len then marks
    // the sequence as cut short.
    for (; k < len && i + k < s.size(); ++k) {
      unsigned char t = s[i + k];
      if ((t & 0xC0) != 0x80) break;
      c = (c << 6) | (t & 0x3F);
    }
    // Encoded surrogates are refused too, since they could not be told from the escapes used here.
    // For C3 41 the result is DCC3 followed by a plain A.
    if (k < len || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      // Only the lead byte is escaped; what follows is read again.
      out += static_cast<char16_t>(kEscapeBase + b);
      ++i;
      continue;
    }
    put16(out, c);
    i += len;
  }
  return out;
}

std::string narrowtext(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    // Only a high surrogate directly followed by a low one is a pair; the extra ++i then skips the
    // second half.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
        s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF) {
      // The original byte goes out raw, not through put8: DCC3 gives back the single byte C3.
      out += static_cast<char>(c - kEscapeBase);
      continue;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    put8(out, c);
  }
  return out;
}

TextString::TextString() = default;

TextString::TextString(const char* narrow) {
  LastErrorGuard guard;
  if (narrow) text_ = widen(narrow);
}

TextString::TextString(std::string_view narrow) {
  LastErrorGuard guard;
  text_ = widen(narrow);
}

TextString::TextString(const char16_t* wide) {
  LastErrorGuard guard;
  if (wide) text_ = wide;
}

TextString::TextString(std::u16string_view wide) {
  LastErrorGuard guard;
  text_ = wide;
}

TextString::TextString(const TextString& other, size_t start, size_t count) {
  LastErrorGuard guard;
  // A start at or past the end leaves the text empty, where substr would throw for a start past
  // it; a count that is too large is cut by substr.
  if (start < other.text_.size()) text_ = other.text_.substr(start, count);
}

TextString::TextString(const TextString& other) {
  LastErrorGuard guard;
  text_ = other.text_;
}

// The narrow cache is not moved, because narrow() fills it anew on each call.
TextString::TextString(TextString&& other) noexcept : text_(std::move(other.text_)) {}

TextString& TextString::operator=(const TextString& other) {
  LastErrorGuard guard;
  if (this != &other) text_ = other.text_;
  return *this;
}

TextString& TextString::operator=(TextString&& other) noexcept {
  text_ = std::move(other.text_);
  return *this;
}

TextString::~TextString() {
  LastErrorGuard guard;
  text_.clear();
}

TextString operator+(const TextString& a, const TextString& b) {
  LastErrorGuard guard;
  TextString r(a);
  r.text_ += b.text_;
  return r;
}

TextString operator+(const TextString& a, const char16_t* b) {
  LastErrorGuard guard;
  TextString r(a);
  if (b) r.text_ += b;
  return r;
}

const char* TextString::narrow() const {
  LastErrorGuard guard;
  std::string n = narrowtext(text_);
  size_t needed = n.size() + 1;
  // The capacity only grows: 64 bytes of text need 65 with the terminator, so 65 / 64 + 1 = 2
  // steps give 128.
  if (narrowcap_ < needed) narrowcap_ = (needed / kNarrowStep + 1) * kNarrowStep;
  narrow_.assign(narrowcap_, '\0');
  std::memcpy(narrow_.data(), n.data(), n.size());
  return narrow_.c_str();
}

void TextString::replace(size_t start, size_t count, std::u16string_view with) {
  LastErrorGuard guard;
  // A start past the end is moved to the end, so the new text is appended instead of replace
  // throwing.
  if (start > text_.size()) start = text_.size();
  text_.replace(start, count, with);
}

int TextString::equalsnocase(std::u16string_view other) const {
  size_t n = std::min(text_.size(), other.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t a = upper(text_[i]), b = upper(other[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  if (text_.size() == other.size()) return 0;
  return text_.size() < other.size() ? -1 : 1;
}

}  // namespace pvrc
