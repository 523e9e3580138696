// sorn_real.cpp - the nearest float or double of a decimal real's text
// (see sorn_real.h).
#include "sorn/sorn_real.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <string>

namespace sorn {

RealRead ReadNearestReal(std::string_view text, int bytes, std::uint64_t& bits) {
  if (bytes != 4 && bytes != 8) return RealRead::kNoNumber;
  std::size_t at = 0;
  const auto digit = [&](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  bool digits = false, nonzero = false;
  for (; digit(at); ++at) digits = true, nonzero = nonzero || text[at] != '0';
  if (at < text.size() && text[at] == '.')
    for (++at; digit(at); ++at) digits = true, nonzero = nonzero || text[at] != '0';
  if (!digits) return RealRead::kNoNumber;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (!digit(at)) return RealRead::kNoNumber;
    while (digit(at)) ++at;
  }
  if (at != text.size()) return RealRead::kNoNumber;
  // Only the characters checked above reach the C library: no hex, INF or
  // NAN, no blanks, no locale's own point.
  const std::string copy(text);
  char* end = nullptr;
  if (bytes == 4) {
    const float f = std::strtof(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) return RealRead::kNoNumber;
    if (std::isinf(f)) return RealRead::kTooLarge;
    if (f == 0.0f && nonzero) return RealRead::kTooSmall;
    bits = std::bit_cast<std::uint32_t>(f);
  } else {
    const double d = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) return RealRead::kNoNumber;
    if (std::isinf(d)) return RealRead::kTooLarge;
    if (d == 0.0 && nonzero) return RealRead::kTooSmall;
    bits = std::bit_cast<std::uint64_t>(d);
  }
  return RealRead::kRead;
}

}  // namespace sorn
