// evesk_typedconstant.cpp - typed constant values of the newer-family
// compiler and their IEC literal text. No message is produced here: a text
// that does not parse or does not fit its size gives false and leaves the
// value as it was.
#include "vesktypes/evesk_typedconstant.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "sorn/sorn_real.h"
#include "tolv/tolv.h"

namespace logic_compiler::vesk {
namespace {

// What a digit parser read: the 32-bit value of the base and quoted kinds,
// the 8-byte value (64-bit sum of the base kinds, double bits of the real
// kinds) and, for the decimal kinds, the exact number.
struct Reading {
  std::uint32_t small = 0;
  std::uint64_t value = 0;
  ETypedConstant::Decimal decimal;
  bool isDecimal = false;
  // A real's text: the range test reads it to its size's nearest value.
  std::string real;
};

bool HasChar(const char* text, char c) { return std::strchr(text, c) != nullptr; }
bool HasExponentLetter(const char* text) { return HasChar(text, 'e') || HasChar(text, 'E'); }
bool HasDigit(const char* text) {
  for (; *text; ++text)
    if (*text >= '0' && *text <= '9') return true;
  return false;
}
bool HasDigitBefore(const char* text, long end) {
  for (long i = 0; i < end; ++i)
    if (text[i] >= '0' && text[i] <= '9') return true;
  return false;
}
// A decimal integer text: an optional sign and at least one digit.
bool HasDecimalDigits(const char* text) {
  if (IsSignChar(*text)) ++text;
  return *text != '\0';
}

// prefix (lower case) at the start of text, ignoring case.
bool StartsWithNoCase(const char* text, const char* prefix) {
  for (; *prefix; ++text, ++prefix)
    if (std::tolower(static_cast<unsigned char>(*text)) != *prefix) return false;
  return true;
}

std::uint64_t DoubleBits(double d) { return std::bit_cast<std::uint64_t>(d); }
double BitsDouble(std::uint64_t bits) { return std::bit_cast<double>(bits); }
std::uint32_t FloatBits(float f) { return std::bit_cast<std::uint32_t>(f); }
float BitsFloat(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// Digit counts of the base kinds for sizes 0, 1, 2, 4 and 8 (64 bits).
struct DigitLimits {
  unsigned base;
  int bits;  // bits per digit
  int max1, max2, max4, max8;
};
constexpr DigitLimits kHexLimits{16, 4, 2, 4, 8, 16};
constexpr DigitLimits kOctalLimits{8, 3, 3, 6, 11, 22};
constexpr DigitLimits kBinaryLimits{2, 1, 8, 16, 32, 64};

// The most digits a size allows; -1 when a size has no limit.
long long DigitCountLimit(int size, const DigitLimits& limits) {
  switch (size) {
    case 0:
      return 1;
    case 1:
      return limits.max1;
    case 2:
      return limits.max2;
    case 4:
      return limits.max4;
    case 8:
      return limits.max8;
    default:
      return -1;
  }
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// Digits of a base; the sums are taken modulo 2^64 (their low 32 bits are
// the 32-bit value). With the full octal count the first digit must leave
// the value inside the size.
bool ParseBaseDigits(const char* text, int size, const DigitLimits& limits, Reading& out) {
  const std::size_t count = std::strlen(text);
  if (count == 0) return false;  // a prefix without digits is no number
  const long long limit = DigitCountLimit(size, limits);
  if (limit >= 0 && static_cast<long long>(count) > limit) return false;
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const int d = DigitValue(text[i]);
    if (d >= static_cast<int>(limits.base)) return false;
    sum = sum * limits.base + static_cast<unsigned>(d);
  }
  if (limits.base == 8 && size > 0 && limit > 0 && static_cast<long long>(count) == limit) {
    // The bits the full count holds beyond the size go into the first digit.
    const int spare = static_cast<int>(limit) * limits.bits - (size == 0 ? 1 : size * 8);
    if (spare > 0 && DigitValue(text[0]) > (7 >> spare)) return false;
  }
  out.value = sum;
  out.small = static_cast<std::uint32_t>(sum);
  return true;
}

// [sign] digits, with the sign characters the caller allows; an empty
// digit run (or a lone sign) reads 0.
ETypedConstant::Decimal ReadDecimal(const char* text) {
  ETypedConstant::Decimal d;
  if (*text == '-' || *text == '+') d.negative = *text++ == '-';
  for (; *text >= '0' && *text <= '9'; ++text) {
    const unsigned digit = static_cast<unsigned>(*text - '0');
    if (d.magnitude > (UINT64_MAX - digit) / 10) {
      d.overflow = true;
      d.magnitude = UINT64_MAX;
    } else if (!d.overflow) {
      d.magnitude = d.magnitude * 10 + digit;
    }
  }
  return d;
}

// Digits, at most one '.', and a sign only in front.
bool ParseDecimalReal(const char* text, Reading& out) {
  int points = 0;
  if (!HasDigit(text)) return false;  // "." or "-." is no number
  for (const char* p = text; *p; ++p) {
    if (*p == '.') {
      if (++points > 1) return false;
    } else if (IsSignChar(*p)) {
      if (p != text) return false;
    } else if (!std::isdigit(static_cast<unsigned char>(*p))) {
      return false;
    }
  }
  out.value = DoubleBits(std::strtod(text, nullptr));
  out.real = text;
  return true;
}

// real -> [sign] digits '.' digits ('e' | 'E') [sign] digits, as the rules
// below check it.
bool ParseExponentReal(const char* text, Reading& out) {
  int points = 0, signs = 0, letters = 0;
  long pointAt = -1, letterAt = -1;
  const long length = static_cast<long>(std::strlen(text));
  for (long i = 0; i < length; ++i) {
    const char c = text[i];
    if (std::isdigit(static_cast<unsigned char>(c))) continue;
    if (c == '.') {
      if (points++ == 0) pointAt = i;
    } else if (c == 'e' || c == 'E') {
      if (letters++ == 0) letterAt = i;
    } else if (IsSignChar(c)) {
      ++signs;
      if (i > 0) {
        const char before = text[i - 1];
        if (!std::isdigit(static_cast<unsigned char>(before)) && before != 'e' && before != 'E')
          return false;
      }
      if (i == length - 1) return false;
    } else {
      return false;
    }
  }
  if (points != 1 || signs > 2 || letters > 1) return false;
  if (letters == 1) {
    if (letterAt < 2 || IsSignChar(text[letterAt - 1]) || text[letterAt + 1] == '.' ||
        pointAt > letterAt)
      return false;
    // The mantissa and the exponent each need a digit ("1e", ".e5" are no
    // numbers).
    const char* exponent = text + letterAt + 1;
    if (IsSignChar(*exponent)) ++exponent;
    if (!HasDigit(exponent) || !HasDigitBefore(text, letterAt)) return false;
  } else if (!HasDigit(text)) {
    return false;
  }
  out.value = DoubleBits(std::strtod(text, nullptr));
  out.real = text;
  return true;
}

// '"' chars '"', or "0#" chars; the characters packed most significant
// first, the last four kept.
bool ParseQuotedCharacters(const char* text, Reading& out, int& count) {
  std::string t = text;
  if (t.size() >= 2 && t[0] == '0' && t[1] == '#') t = '"' + t.substr(2) + '"';
  if (t.size() < 2 || t.front() != '"' || t.back() != '"') return false;
  std::uint32_t packed = 0;
  for (std::size_t i = 1; i + 1 < t.size(); ++i)
    packed = (packed << 8) | static_cast<unsigned char>(t[i]);
  out.small = packed;
  out.value = packed;
  count = static_cast<int>(t.size() - 2);
  return true;
}

// Removes trailing zeros after the point, keeping one digit after it.
void TrimFraction(std::string& text) {
  const std::size_t point = text.find('.');
  if (point == std::string::npos) return;
  std::size_t end = text.size();
  while (end > point + 2 && text[end - 1] == '0') --end;
  text.resize(end);
  // All significant digits before the point: a real literal still has one
  // digit after it.
  if (text.size() == point + 1) text += '0';
}

std::string Printf(const char* format, auto... values) {
  char buffer[64];
  const int n = std::snprintf(buffer, sizeof buffer, format, values...);
  return n < 0 ? std::string() : std::string(buffer, std::min<std::size_t>(n, sizeof buffer - 1));
}

// Whether text reads back to the value d, bit for bit (as a float when
// single), by the one reader of a real's text.
bool ReadsBack(const std::string& text, double d, bool single) {
  std::uint64_t back = 0;
  if (sorn::ReadNearestReal(text, single ? 4 : 8, back) != sorn::RealRead::kRead) return false;
  return single ? static_cast<std::uint32_t>(back) == FloatBits(static_cast<float>(d))
                : back == DoubleBits(d);
}

// "%e" of the value with as few digits as read back to it (six after the
// point when they do, up to nine for a float and seventeen for a double).
std::string ExactExponent(double d, bool single) {
  std::string text = Printf("%e", d);
  for (int digits = 7; digits <= (single ? 8 : 16) && !ReadsBack(text, d, single); ++digits)
    text = Printf("%.*e", digits, d);
  return text;
}

}  // namespace

bool IsSignChar(char c) { return c == '+' || c == '-'; }

bool StartsWithChar(const char* text, char c) { return text && *text == c; }

bool StartsWithCharNoCase(const char* text, char c) {
  return text && *text &&
         std::tolower(static_cast<unsigned char>(*text)) ==
             std::tolower(static_cast<unsigned char>(c));
}

bool IsDecimalDigits(const char* text, bool allowMinus, bool allowPlus) {
  if (!text) return false;
  for (const char* p = text; *p; ++p) {
    if (std::isdigit(static_cast<unsigned char>(*p))) continue;
    if (p == text && ((*p == '-' && allowMinus) || (*p == '+' && allowPlus))) continue;
    return false;
  }
  return true;
}

// ---- object ----------------------------------------------------------------------

ETypedConstant::ETypedConstant(const ETypedConstant& other)
    : kindWord_(other.kindWord_), flags_(other.flags_), value_(other.value_) {}

ETypedConstant& ETypedConstant::operator=(const ETypedConstant& other) {
  if (this != &other) {
    kindWord_ = other.kindWord_;
    flags_ = other.flags_;
    value_ = other.value_;
  }
  return *this;
}

ETypedConstant::~ETypedConstant() {
  if (dataType_) dataType_->Release();
}

bool ETypedConstant::operator==(const ETypedConstant& other) const {
  if (Kind() != other.Kind() || flags_ != other.flags_ || value_ != other.value_) return false;
  // Equal bytes; a real must also be equal as a number (a NaN is not).
  const auto asFloat = [](std::uint64_t v) { return BitsFloat(static_cast<std::uint32_t>(v)); };
  switch (Kind()) {
    case kLiteralReal32:
      return asFloat(value_) == asFloat(other.value_);
    case kLiteralReal64:
      return BitsDouble(value_) == BitsDouble(other.value_);
    case kLiteralRealExponent:
      // A float is stored with the high half 0; a double with a high half of
      // 0 would lie below the smallest normal double the range test passes.
      return (value_ >> 32) == 0 ? asFloat(value_) == asFloat(other.value_)
                                 : BitsDouble(value_) == BitsDouble(other.value_);
    default:
      return true;  // integers compare as integers
  }
}

int ETypedConstant::Kind() const {
  const int k = static_cast<int>(kindWord_ & 0x1F);
  return (k ^ 0x10) - 0x10;
}

void ETypedConstant::SetKind(int kind) {
  kindWord_ = static_cast<std::uint32_t>(kind) & 0x1F;
}

void ETypedConstant::SetAttribute(int attribute) {
  flags_ = static_cast<std::uint16_t>((flags_ & ~0x1Eu) | ((attribute & 0xF) << 1));
}

void ETypedConstant::SetDataType(ITolvEnumType* type) {
  if (type) type->AddRef();
  if (dataType_) dataType_->Release();
  dataType_ = type;
}

// ---- range test ------------------------------------------------------------------

bool ETypedConstant::CheckRangeAndStore(std::uint32_t small, std::uint64_t value, int size,
                                        int flags, int) {
  return Check(small, value, nullptr, nullptr, size, flags);
}

bool ETypedConstant::CheckDecimal(const Decimal& n, int size, int flags) {
  const int kind = Kind();
  const bool zero = !n.overflow && n.magnitude == 0;
  if (size == 0) {
    if (!(zero || (!n.negative && !n.overflow && n.magnitude == 1))) return false;
    SetSigned(kind == kLiteralSignedDecimal);
    StoreBits(n.magnitude);
    return true;
  }
  const int bits = size * 8;
  const std::uint64_t signedHigh = (std::uint64_t{1} << (bits - 1)) - 1;  // 2^(bits-1) - 1
  const std::uint64_t unsignedHigh = bits == 64 ? UINT64_MAX : (std::uint64_t{1} << bits) - 1;
  const bool inSigned =
      !n.overflow && (n.negative ? n.magnitude <= signedHigh + 1 : n.magnitude <= signedHigh);
  const bool inUnsigned = !n.overflow && (!n.negative || zero) && n.magnitude <= unsignedHigh;
  const bool unsignedAllowed = (flags & kParseNoUnsigned) == 0;
  bool isSigned;
  if (kind == kLiteralSignedDecimal) {
    if (!inSigned) return false;
    isSigned = true;
  } else if (flags & kParseTyped) {
    if (!unsignedAllowed || !inUnsigned) return false;
    isSigned = false;
  } else if (inSigned) {
    isSigned = true;
  } else if (inUnsigned && unsignedAllowed) {
    isSigned = false;
  } else {
    return false;
  }
  SetSigned(isSigned);
  const std::uint64_t twos = n.negative ? 0 - n.magnitude : n.magnitude;
  StoreBits(twos & unsignedHigh);
  return true;
}

bool ETypedConstant::Check(std::uint32_t small, std::uint64_t value, const Decimal* exact,
                           const std::string* realText, int size, int flags) {
  // Sizes without a range test take any value and store nothing.
  if (size != 0 && size != 1 && size != 2 && size != 4 && size != 8) return true;
  const int kind = Kind();
  switch (kind) {
    case kLiteralDecimal:
    case kLiteralUnsignedDecimal:
    case kLiteralSignedDecimal: {
      Decimal n;
      if (exact) {
        n = *exact;
      } else {
        n.negative = static_cast<std::int64_t>(value) < 0;
        n.magnitude = n.negative ? 0 - value : value;
      }
      return CheckDecimal(n, size, flags);
    }
    case kLiteralReal32:
    case kLiteralRealExponent:
    case kLiteralReal64: {
      if (realText && (size == 4 || size == 8)) {
        // The text read once to the nearest value of the size: never a
        // double narrowed to a float, never a number taken as 0.
        std::uint64_t bits = 0;
        if (sorn::ReadNearestReal(*realText, size, bits) != sorn::RealRead::kRead) return false;
        if (size == 8 && !(flags & kParseEveryFinite)) {
          const double m = std::fabs(BitsDouble(bits));
          if (!(m == 0.0 || (m >= DBL_MIN && m <= DBL_MAX))) return false;
        }
        StoreBits(bits);
        if (size == 4 && kind == kLiteralReal64) SetKind(kLiteralReal32);
        if (size == 8 && kind == kLiteralReal32) SetKind(kLiteralReal64);
        return true;
      }
      const double d = BitsDouble(value);
      if (size == 4) {
        // A value beyond the float's range, or one that would come out 0,
        // does not fit (never infinity or a lost value); a subnormal float
        // is a float like any other.
        const float f = static_cast<float>(d);
        const float fm = std::fabs(f);
        if (std::isnan(d) || !(f == 0.0f ? d == 0.0 : fm <= FLT_MAX)) return false;
        StoreBits(FloatBits(f));
        if (kind == kLiteralReal64) SetKind(kLiteralReal32);  // held as a float now
        return true;
      }
      if (size != 8) return false;
      const double m = std::fabs(d);
      if (!(d == 0.0 || (m >= DBL_MIN && m <= DBL_MAX)) &&
          !((flags & kParseEveryFinite) && std::isfinite(d)))
        return false;
      StoreBits(value);
      if (kind == kLiteralReal32) SetKind(kLiteralReal64);  // held as a double now
      return true;
    }
    case kLiteralBase2:
    case kLiteralBase16:
    case kLiteralBase8:
    case kLiteralQuoted:
    case kLiteralString: {
      const bool based = kind != kLiteralQuoted && kind != kLiteralString;
      switch (size) {
        case 0:
          if (!based || small > 1) return false;
          break;
        case 1:
          if (kind != kLiteralString && small > 0xFF) return false;
          break;
        case 2:
          if (small > 0xFFFF) return false;
          break;
        case 8:
          if (based) {
            SetSigned(false);
            StoreBits(value);
            return true;
          }
          break;
        default:
          break;
      }
      SetSigned(false);
      StoreBits(small);
      return true;
    }
    default:
      return false;
  }
}

// ---- literal text in -------------------------------------------------------------

namespace {

// The leading zeros of a literal that are no digits of its value: a base
// 16 or 8 text keeps those that are digits of its size, any text its last
// character.
long long LeadingZerosToSkip(const char* text, long long length, int size, int kind) {
  long long skip = 0;
  while (text[skip] == '0' && skip + 1 < length) {
    const long long left = length - skip;
    if (kind == kLiteralBase16 && left <= 2LL * size) break;
    if (kind == kLiteralBase8 &&
        (size == 4 ? left < 12 : left <= (size == 8 ? 22 : 3LL * size)))
      break;
    ++skip;
  }
  return skip;
}

// The digits of a typed parse read as the caller's kind; the kind they
// read as, or nothing when they do not parse (or the kind has no digit
// parser). A quoted text's character count is the size it is checked
// against.
std::optional<int> ReadTypedDigits(const char* text, const char* rest, int size, int kind,
                                   Reading& r, int& checkSize) {
  bool parsed = false;
  switch (kind) {
    case kLiteralBase2:
      parsed = ParseBaseDigits(rest, size, kBinaryLimits, r);
      break;
    case kLiteralDecimal:
    case kLiteralUnsignedDecimal:
      if ((parsed = IsDecimalDigits(rest, false, true) && HasDecimalDigits(rest))) {
        r.decimal = ReadDecimal(rest);
        r.isDecimal = true;
      }
      kind = kLiteralDecimal;
      break;
    case kLiteralBase16:
      parsed = ParseBaseDigits(rest, size, kHexLimits, r);
      break;
    case kLiteralBase8:
      parsed = ParseBaseDigits(rest, size, kOctalLimits, r);
      break;
    case kLiteralReal32:
      parsed = ParseDecimalReal(rest, r);
      kind = kLiteralReal32;
      break;
    case kLiteralRealExponent:
      parsed = ParseExponentReal(rest, r);
      break;
    case kLiteralSignedDecimal:
      if ((parsed = IsDecimalDigits(rest, true, true) && HasDecimalDigits(rest))) {
        r.decimal = ReadDecimal(rest);
        r.isDecimal = true;
      }
      break;
    case kLiteralQuoted: {
      int count = 0;
      // The whole text: "0#" would lose its zero to the walk of leading
      // zeros.
      if ((parsed = ParseQuotedCharacters(text, r, count))) checkSize = count > 0 ? count : 1;
      break;
    }
    case kLiteralReal64:
      parsed = ParseDecimalReal(rest, r);
      break;
    default:
      return std::nullopt;  // a kind without a digit parser
  }
  if (!parsed) return std::nullopt;
  return kind;
}

// A literal text (rest: the text past its leading zeros) read by its form:
// a base prefix, an exponent, a point, else as the caller's kind for a
// typed parse or as a decimal. The kind it reads as, or nothing when it
// does not parse.
std::optional<int> ReadLiteral(const char* text, const char* rest, std::size_t restLength,
                               int size, int flags, int kind, Reading& r, int& checkSize) {
  // A typed base 16 text is digits only: an 'E' or '.' in it is no real.
  const bool typedHex = (flags & kParseTyped) && kind == kLiteralBase16;
  if (restLength >= 3 && StartsWithNoCase(rest, "16#")) {
    if (ParseBaseDigits(rest + 3, size, kHexLimits, r)) return kLiteralBase16;
  } else if (restLength >= 2 && StartsWithNoCase(rest, "2#")) {
    if (ParseBaseDigits(rest + 2, size, kBinaryLimits, r)) return kLiteralBase2;
  } else if (restLength >= 2 && StartsWithNoCase(rest, "8#")) {
    if (ParseBaseDigits(rest + 2, size, kOctalLimits, r)) return kLiteralBase8;
  } else if (!typedHex && (flags & kParseStrictExponent) && HasExponentLetter(text) &&
             (HasChar(text, '.') || HasChar(text, '+') || HasChar(text, '-')) &&
             kind != kLiteralQuoted) {
    if (ParseExponentReal(rest, r)) return kLiteralRealExponent;
  } else if (!typedHex && !(flags & kParseStrictExponent) && HasExponentLetter(text) &&
             kind != kLiteralQuoted) {
    // 1e3 reads as 1.0e3.
    std::string copy = text;
    if (copy.find('.') == std::string::npos) {
      std::size_t at = copy.find('e');
      if (at == std::string::npos) at = copy.find('E');
      copy.insert(at, ".0");
    }
    if (ParseExponentReal(copy.c_str(), r)) return kLiteralRealExponent;
  } else if (!typedHex && HasChar(text, '.') && kind != kLiteralQuoted) {
    if (ParseDecimalReal(rest, r)) return size == 4 ? kLiteralReal32 : kLiteralReal64;
  } else if (flags & kParseTyped) {
    return ReadTypedDigits(text, rest, size, kind, r, checkSize);
  } else if (IsDecimalDigits(rest, true, true) && HasDecimalDigits(rest)) {
    r.decimal = ReadDecimal(rest);
    r.isDecimal = true;
    return kLiteralDecimal;
  }
  return std::nullopt;
}

}  // namespace

bool ETypedConstant::ParseLiteral(const char* text, int size, int flags, int kind, int) {
  if (!text) return false;
  const long long length = static_cast<long long>(std::strlen(text));
  const long long skip = LeadingZerosToSkip(text, length, size, kind);
  Reading r;
  int checkSize = size;
  const std::optional<int> read =
      ReadLiteral(text, text + skip, static_cast<std::size_t>(length - skip), size, flags, kind,
                  r, checkSize);
  if (!read) return false;
  // A quoted text's characters are the value before the range test.
  if (*read == kLiteralQuoted) StoreBits(r.value);
  SetKind(*read);
  return Check(r.small, r.value, r.isDecimal ? &r.decimal : nullptr,
               r.real.empty() ? nullptr : &r.real, checkSize, flags);
}

bool ETypedConstant::ParseLiteralAs(const char* text, int size, int kind, int flags, int) {
  if (!text) return false;
  Reading r;
  bool parsed = false;
  if (kind == kLiteralReal32 || kind == kLiteralReal64) {
    if (HasExponentLetter(text)) {
      if ((parsed = ParseExponentReal(text, r))) SetKind(kLiteralRealExponent);
    } else if (HasChar(text, '.')) {
      if ((parsed = ParseDecimalReal(text, r)))
        SetKind(size == 4 ? kLiteralReal32 : kLiteralReal64);
    }
  } else if (kind == kLiteralString) {
    parsed = true;  // any text; its value is the data type's
    SetKind(kLiteralString);
  } else if (StartsWithNoCase(text, "16#")) {
    if ((parsed = ParseBaseDigits(text + 3, size, kHexLimits, r))) SetKind(kLiteralBase16);
  } else if (StartsWithNoCase(text, "2#")) {
    if ((parsed = ParseBaseDigits(text + 2, size, kBinaryLimits, r))) SetKind(kLiteralBase2);
  } else if (StartsWithNoCase(text, "8#")) {
    if ((parsed = ParseBaseDigits(text + 2, size, kOctalLimits, r))) SetKind(kLiteralBase8);
  } else {
    const bool isSigned = kind == kLiteralSignedDecimal;
    if ((parsed = IsDecimalDigits(text, isSigned, true) && HasDecimalDigits(text))) {
      r.decimal = ReadDecimal(text);
      r.isDecimal = true;
      SetKind(isSigned ? kLiteralSignedDecimal : kLiteralDecimal);
    }
  }
  if (!parsed) return false;
  return Check(r.small, r.value, r.isDecimal ? &r.decimal : nullptr,
               r.real.empty() ? nullptr : &r.real, size, flags);
}

bool ETypedConstant::SetFromVariant(VARIANT v, int size) {
  SetKind(kLiteralDecimal);
  std::uint64_t value;
  switch (v.vt) {
    case VT_I2:
      value = static_cast<std::uint64_t>(static_cast<std::int64_t>(v.iVal));
      break;
    case VT_I4:
      value = static_cast<std::uint64_t>(static_cast<std::int64_t>(v.lVal));
      break;
    case VT_R4:
      value = DoubleBits(static_cast<double>(v.fltVal));
      SetKind(kLiteralReal32);
      break;
    case VT_R8:
      value = DoubleBits(v.dblVal);
      SetKind(kLiteralReal64);
      break;
    case VT_BSTR:
      return ParseLiteral(com::Utf8FromBstr(v.bstrVal).c_str(), size, 0, kLiteralDecimal);
    case VT_BOOL:
      value = v.boolVal != 0 ? 1 : 0;
      break;
    case VT_UI1:
      value = v.bVal;
      break;
    case VT_UI2:
      value = v.uiVal;
      break;
    case VT_UI4:
      value = v.ulVal;
      break;
    default:
      return false;
  }
  return CheckRangeAndStore(0, value, size, 0);
}

// ---- literal text out ------------------------------------------------------------

void ETypedConstant::Format(std::string& out, int size) {
  if (size == 0) size = 1;
  const auto low32 = static_cast<std::uint32_t>(value_);
  switch (Kind()) {
    case kLiteralDecimal:
    case kLiteralUnsignedDecimal:
    case kLiteralSignedDecimal:
      if (size == 8) {
        out = IsSigned() ? Printf("%lld", static_cast<long long>(value_))
                         : Printf("%llu", static_cast<unsigned long long>(value_));
      } else {
        std::uint32_t raw = 0;
        std::int32_t extended = 0;
        if (size == 1) {
          raw = low32 & 0xFF;
          extended = static_cast<std::int8_t>(raw);
        } else if (size == 2) {
          raw = low32 & 0xFFFF;
          extended = static_cast<std::int16_t>(raw);
        } else if (size == 4) {
          raw = low32;
          extended = static_cast<std::int32_t>(raw);
        }
        out = IsSigned() ? Printf("%d", extended) : Printf("%u", raw);
      }
      return;
    case kLiteralBase2: {
      const std::uint64_t v = size == 8 ? value_ : low32;
      const int width = size == 8 ? 64 : std::min(size * 8, 32);
      std::string digits;
      for (int bit = width - 1; bit >= 0; --bit) {
        const bool one = (v >> bit) & 1;
        if (one || !digits.empty()) digits += one ? '1' : '0';
      }
      out = "2#" + (digits.empty() ? std::string("0") : digits);
      return;
    }
    case kLiteralBase8:
      out = size == 8 ? Printf("8#%llo", static_cast<unsigned long long>(value_))
                      : Printf("8#%o", low32);
      return;
    case kLiteralBase16:
      out = size == 8 ? Printf("16#%llX", static_cast<unsigned long long>(value_))
                      : Printf("16#%X", low32);
      return;
    case kLiteralReal32:
    case kLiteralReal64: {
      const double d = Kind() == kLiteralReal32 ? static_cast<double>(BitsFloat(low32))
                                                : BitsDouble(value_);
      const bool single = Kind() == kLiteralReal32;
      std::string text = single ? Printf("%#2.7g", d) : Printf("%#2.17g", d);
      if (text.find_first_of("eE") == std::string::npos) {
        TrimFraction(text);
        if (!ReadsBack(text, d, single)) text = ExactExponent(d, single);
      } else {
        text = ExactExponent(d, single);
        SetKind(kLiteralRealExponent);
      }
      out = text;
      return;
    }
    case kLiteralRealExponent:
      if (size == 4)
        out = ExactExponent(static_cast<double>(BitsFloat(low32)), true);
      else if (size == 8)
        out = ExactExponent(BitsDouble(value_), false);
      return;
    case kLiteralString: {
      if (!dataType_) return;
      ComPtr<IUnknown> object;
      dataType_->GetDataTypeObject(object.ReleaseAndGetAddressOf());
      if (!object) return;
      ComPtr<ITolvDataType> type;
      if (object->QueryInterface(IID_ITolvDataType,
                                 reinterpret_cast<void**>(type.ReleaseAndGetAddressOf())) !=
              S_OK ||
          !type)
        return;
      BSTR text = nullptr;
      if (type->ValueToText(low32, &text) == S_OK) out = com::Utf8FromBstr(text);
      SysFreeString(text);
      return;
    }
    default:
      return;  // quoted characters and other kinds have no text form
  }
}

}  // namespace logic_compiler::vesk

// ---- IEC 61131-3 literals ----------------------------------------------------------

namespace logic_compiler::vesk {
namespace {

bool IsDigitOf(char c, int base) {
  const int d = DigitValue(c);
  return d < base;
}

// A run of digits of the base parted by single '_' characters, from at;
// appends the digits to clean and moves at past the run. False when the run
// is empty or a '_' does not stand between two digits.
bool DigitRun(const std::string& text, std::size_t& at, int base, std::string& clean) {
  const std::size_t start = at;
  while (at < text.size()) {
    if (IsDigitOf(text[at], base)) {
      clean += text[at++];
    } else if (text[at] == '_' && at > start && at + 1 < text.size() &&
               IsDigitOf(text[at + 1], base)) {
      ++at;
    } else {
      break;
    }
  }
  return at > start;
}

// Milliseconds of a duration's parts: [sign] part { ['_'] part }, part ->
// digits ['.' digits] unit, units d h m s ms in this order, each once, a
// fraction only on the last part; the total must be whole milliseconds
// within a signed 32-bit value.
bool ReadDuration(const std::string& text, long long& ms, std::string& why) {
  static constexpr struct {
    const char* name;
    long long ms;
  } kUnits[] = {{"d", 86400000}, {"h", 3600000}, {"ms", 1}, {"m", 60000}, {"s", 1000}};
  static constexpr int kOrder[] = {0, 1, 4, 2, 3};  // rank of d h ms m s, largest first
  std::size_t at = 0;
  const bool negative = at < text.size() && text[at] == '-';
  if (at < text.size() && IsSignChar(text[at])) ++at;
  __int128 total = 0;
  int lastRank = -1;
  bool fraction = false;
  while (at < text.size()) {
    if (lastRank >= 0 && text[at] == '_') ++at;
    if (fraction) return why = "only the last part of a duration has a fraction", false;
    std::string whole, part;
    if (!DigitRun(text, at, 10, whole)) return why = "a duration part needs digits", false;
    if (at < text.size() && text[at] == '.') {
      ++at;
      if (!DigitRun(text, at, 10, part)) return why = "a fraction needs digits", false;
      fraction = true;
    }
    int unit = -1;
    for (int u = 0; u < 5; ++u) {
      const std::size_t n = std::strlen(kUnits[u].name);
      if (text.size() - at >= n && StartsWithNoCase(text.c_str() + at, kUnits[u].name) &&
          !(n == 1 && kUnits[u].name[0] == 'm' && at + 1 < text.size() &&
            (text[at + 1] == 's' || text[at + 1] == 'S'))) {
        unit = u;
        at += n;
        break;
      }
    }
    if (unit < 0) return why = "a duration part needs a unit d, h, m, s or ms", false;
    if (kOrder[unit] <= lastRank) return why = "duration units stand in the order d h m s ms, each once", false;
    lastRank = kOrder[unit];
    if (whole.size() > 12 || part.size() > 12) return why = "the value does not fit", false;
    __int128 value = 0;
    for (char c : whole) value = value * 10 + (c - '0');
    total += value * kUnits[unit].ms;
    if (!part.empty()) {
      __int128 scale = 1, f = 0;
      for (char c : part) {
        f = f * 10 + (c - '0');
        scale *= 10;
      }
      if ((f * kUnits[unit].ms) % scale != 0)
        return why = "a duration is whole milliseconds", false;
      total += f * kUnits[unit].ms / scale;
    }
    if (total > (__int128{1} << 40)) return why = "the value does not fit", false;
  }
  if (lastRank < 0) return why = "a duration needs a part such as 5s", false;
  if (negative) total = -total;
  if (total < INT32_MIN || total > INT32_MAX) return why = "the value does not fit", false;
  ms = static_cast<long long>(total);
  return true;
}

}  // namespace

bool ReadIecLiteral(const std::string& text, IecLiteralClass kind, int size, ETypedConstant& out,
                    std::string& why, bool everyFinite) {
  if (text.empty()) return why = "no value", false;
  if (text.find('\0') != std::string::npos) return why = "no literal", false;
  ETypedConstant value;
  if (kind == IecLiteralClass::kBool) {
    std::string upper;
    for (char c : text) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const bool one = upper == "TRUE" || upper == "1";
    if (!one && upper != "FALSE" && upper != "0")
      return why = "a BOOL is TRUE, FALSE, 0 or 1", false;
    if (!value.ParseLiteralAs(one ? "1" : "0", 0, kLiteralDecimal, 0)) return why = "no value", false;
    out = value;
    return true;
  }
  if (kind == IecLiteralClass::kDuration) {
    long long ms = 0;
    if (!ReadDuration(text, ms, why)) return false;
    if (!value.ParseLiteralAs(std::to_string(ms).c_str(), 4, kLiteralSignedDecimal, 0))
      return why = "the value does not fit", false;
    out = value;
    return true;
  }
  const bool isSigned = kind == IecLiteralClass::kSigned;
  // Based: 2#, 8# or 16# and digits of the base.
  const std::size_t hash = text.find('#');
  if (hash != std::string::npos) {
    const std::string base = text.substr(0, hash);
    const int radix = base == "2" ? 2 : base == "8" ? 8 : base == "16" ? 16 : 0;
    if (!radix) {
      // IEC 61131-3 gives a sign to decimal integers only: -16#8000 is no
      // literal of any type.
      const std::string bare = base.empty() || !IsSignChar(base[0]) ? "" : base.substr(1);
      return why = bare == "2" || bare == "8" || bare == "16"
                       ? "a based literal takes no sign"
                       : "the base of a based literal is 2, 8 or 16",
             false;
    }
    if (kind == IecLiteralClass::kReal)
      return why = "a based literal is no real (only bit strings and integers)", false;
    std::size_t at = hash + 1;
    std::string digits;
    if (!DigitRun(text, at, radix, digits) || at != text.size())
      return why = "expected digits of base " + base + " parted by single '_'", false;
    const std::size_t first = digits.find_first_not_of('0');
    digits = first == std::string::npos ? "0" : digits.substr(first);
    if (!value.ParseLiteral((base + "#" + digits).c_str(), size, 0, kLiteralDecimal) ||
        (value.Kind() != kLiteralBase2 && value.Kind() != kLiteralBase8 &&
         value.Kind() != kLiteralBase16))
      return why = "the value does not fit", false;
    if (isSigned && size > 0 && value.Value() > (std::uint64_t{1} << (8 * size - 1)) - 1)
      return why = "the value does not fit", false;
    out = value;
    return true;
  }
  // Decimal: [sign] digits ['.' digits [('e' | 'E') [sign] digits]].
  std::size_t at = 0;
  std::string clean;
  if (IsSignChar(text[0])) clean += text[at++];
  if (!DigitRun(text, at, 10, clean)) return why = "no literal", false;
  bool real = false;
  if (at < text.size() && text[at] == '.') {
    real = true;
    clean += text[at++];
    if (!DigitRun(text, at, 10, clean)) return why = "a real needs digits after its point", false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
      clean += text[at++];
      if (at < text.size() && IsSignChar(text[at])) clean += text[at++];
      if (!DigitRun(text, at, 10, clean)) return why = "an exponent needs digits", false;
    }
  }
  if (at != text.size()) {
    if (kind == IecLiteralClass::kReal && !real && (text[at] == 'e' || text[at] == 'E'))
      return why = "a real literal has digits before and after its point", false;
    return why = "no literal", false;
  }
  if (kind == IecLiteralClass::kReal) {
    if (!real) return why = "a real literal has digits before and after its point", false;
    if (!value.ParseLiteral(clean.c_str(), size, kParseTyped | (everyFinite ? kParseEveryFinite : 0),
                            size == 8 ? kLiteralReal64 : kLiteralReal32) ||
        (value.Kind() != kLiteralReal32 && value.Kind() != kLiteralReal64 &&
         value.Kind() != kLiteralRealExponent))
      return why = "the value does not fit", false;
    out = value;
    return true;
  }
  if (real) return why = "a real is no value of an integer or bit-string type", false;
  if (!value.ParseLiteral(clean.c_str(), size, kParseTyped,
                          isSigned ? kLiteralSignedDecimal : kLiteralUnsignedDecimal) ||
      (value.Kind() != kLiteralDecimal && value.Kind() != kLiteralSignedDecimal))
    return why = "the value does not fit", false;
  out = value;
  return true;
}

}  // namespace logic_compiler::vesk
