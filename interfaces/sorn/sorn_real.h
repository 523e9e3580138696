// sorn_real.h - the one reading of a real number's decimal text: the float
// or the double nearest the number the text names, by one correctly
// rounded conversion. Every road that reads a REAL or an LREAL from text
// (the matrix text's constants and tables, the newer family's literals and
// value transfer, the older family's block text) reads it here.
#pragma once

#include <cstdint>
#include <string_view>

namespace sorn {

enum class RealRead {
  kRead,      // bits hold the nearest value
  kNoNumber,  // the text is no decimal real
  kTooLarge,  // the nearest value is beyond the largest finite one
  kTooSmall,  // a number other than 0 whose nearest value is 0
};

// Reads text -> [sign] mantissa [('e' | 'E') [sign] digits], mantissa ->
// digits ['.' {digit}] | '.' digits, the whole text, into the nearest float
// (bytes 4; its 32 bits in bits) or double (bytes 8; its 64 bits): a float
// is read from the text itself, never through a double. Subnormal values
// are values; -0.0 keeps its sign. bits is set only on kRead.
RealRead ReadNearestReal(std::string_view text, int bytes, std::uint64_t& bits);

}  // namespace sorn
