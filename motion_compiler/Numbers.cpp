// motion_compiler number texts (layer: library).
#include "Numbers.h"

#include "automation/RuntimeError.h"

namespace motion_compiler::numbers {

// Takes digits with at most one point, wherever it stands, and a minus only as the first
// character. At least one digit is required, so "-", "." and an empty text are refused, while "5."
// and "-.5" pass.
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

// The point is checked but leaves no trace in the result: "1.500" gives 1500 and "1.5" gives 15,
// so the text must already carry its full number of decimals.
std::optional<int64_t> ReadScaled(std::string_view text) {
  // One pass: what IsNumeric refuses gives nothing, as does a value too long.
  // 18 digits always fit a signed 64-bit value.
  constexpr int kMaxDigits = 18;
  bool negative = false;
  int64_t value = 0;
  int significant = 0, digits = 0, points = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      ++digits;
      if (value == 0 && c == '0') continue;  // leading zeros carry nothing
      if (++significant > kMaxDigits) return std::nullopt;
      value = value * 10 + (c - '0');
    } else if (c == '.') {
      if (++points > 1) return std::nullopt;
    } else if (c == '-' && i == 0) {
      negative = true;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0) return std::nullopt;
  return negative ? -value : value;
}

int64_t Convert(std::string_view text, int64_t minimum, int64_t maximum) {
  auto v = ReadScaled(text);
  // ReadScaled gives nothing both for bad text and for more than 18 significant digits. IsNumeric
  // tells the two apart: "12A" is a type mismatch, a number of 19 digits an overflow.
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
