// motion_compiler number texts (layer: library).
#include "numbers.h"

#include "automation/runtimeerror.h"

namespace motion_compiler::numbers {

bool IsNumeric(std::string_view text) {
  int digits = 0, points = 0, minus = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (IsDigit(c)) {
      ++digits;
    } else if (c == '.') {
      if (++points > 1) return false;
    } else if (c == '-') {
      if (++minus > 1 || i != 0) return false;
    } else {
      return false;
    }
  }
  return digits > 0;
}

std::optional<int64_t> ReadScaled(std::string_view text) {
  // One pass: what IsNumeric refuses gives nothing, as does a value too long.
  // 18 digits always fit a signed 64-bit value, so a text of at most 18
  // characters needs no count of its digits.
  constexpr int kMaxDigits = 18;
  const bool counted = text.size() > static_cast<std::size_t>(kMaxDigits);
  const char* p = text.data();
  const char* const end = p + text.size();
  const bool negative = p != end && *p == '-';
  if (negative) ++p;
  int64_t value = 0;
  int significant = 0;
  bool digits = false, point = false;
  for (; p != end; ++p) {
    const unsigned d = static_cast<unsigned char>(*p) - static_cast<unsigned>('0');
    if (d < 10) {
      digits = true;
      if (counted) {
        if (value == 0 && d == 0) continue;  // leading zeros carry nothing
        if (++significant > kMaxDigits) return std::nullopt;
      }
      value = value * 10 + d;
    } else if (*p == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  if (!digits) return std::nullopt;
  return negative ? -value : value;
}

int64_t Convert(std::string_view text, int64_t minimum, int64_t maximum) {
  auto v = ReadScaled(text);
  if (!v && !IsNumeric(text))
    throw automation::RuntimeError(automation::kErrTypeMismatch, "Type mismatch");
  if (!v || *v < minimum || *v > maximum)
    throw automation::RuntimeError(automation::kErrOverflow, "Overflow");
  return *v;
}

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace motion_compiler::numbers
