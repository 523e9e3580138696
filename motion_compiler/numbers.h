// motion_compiler number texts (layer: library). Every number of a motion
// program is a decimal text read and written the same under every locale:
// a value with a point stands for the integer formed by all its digits with
// the point removed, sign kept.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace motion_compiler::numbers {

// Limits of value texts, the word parser's and the quick reader's: byte
// values (N, G, D, M1= to M3=) at most three characters and 254 (255 is
// kept free by the controller), long values (positions, speeds, P, L) at
// most eleven characters and 999999999 (nine digits).
inline constexpr uint8_t kByteLength = 3;
inline constexpr uint8_t kLongLength = 11;
inline constexpr int64_t kByteMaximum = 254;
inline constexpr int64_t kLongMaximum = 999999999;

// Not empty, at least one digit, only digits apart from at most one "." and
// at most one "-", and the "-" if any first.
bool IsNumeric(std::string_view text);

// The scaled integer of a numeric text; nothing when the text is not
// numeric or does not fit 64 bits.
std::optional<int64_t> ReadScaled(std::string_view text);

// The scaled integer as a value of [minimum, maximum]; raises the run-time
// errors "Type mismatch" (not numeric) and "Overflow" (out of range).
int64_t Convert(std::string_view text, int64_t minimum, int64_t maximum);

// Upper-cases the ASCII letters only, whatever the locale.
std::string UpperAscii(std::string_view text);

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace motion_compiler::numbers
