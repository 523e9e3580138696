// evesk_symbolsizes.h - free functions of the newer-family compiler beside
// its operand compilers: the element count of a symbolic variable read from
// the host's symbol objects (the symbolic size checks compare it with the
// length an instruction needs), and the conversions between bit offsets,
// byte offsets and one-byte bit masks that member references use.
// Layer: library (logic_compiler), vesktypes/.
#pragma once

#include <cstdint>

#include "base/ebin_export.h"

class IUnknown;
class ITolvSymbolVariable;

namespace logic_compiler::vesk {

// A counted reference to a symbolic variable, owned by the caller; the
// dimension query may replace it with the variable's array object.
class EBIN_EXPORT SymbolHolder {
 public:
  SymbolHolder() = default;
  // Takes one reference of its own to variable (which may be null).
  explicit SymbolHolder(ITolvSymbolVariable* variable);
  ~SymbolHolder();
  SymbolHolder(const SymbolHolder&) = delete;
  SymbolHolder& operator=(const SymbolHolder&) = delete;

  ITolvSymbolVariable* Get() const { return variable_; }
  // Holds what object answers for ITolvSymbolVariable (nothing when it
  // offers none); the previous variable is released afterwards.
  void Reset(IUnknown* object);

 private:
  ITolvSymbolVariable* variable_ = nullptr;
};

// The ends (one past the last index) and lower bounds of both index ranges.
// False when the first range's end is 0, which becomes 1; an end2 of 0
// becomes 1 as well.
EBIN_EXPORT bool QuerySymbolDimensions(SymbolHolder& holder, std::uint32_t& end1, std::uint32_t& end2,
                           std::uint32_t& low1, std::uint32_t& low2);
// The two lower bounds of an array variable; false (both 0) for a null or
// non-array variable or when the bounds cannot be read.
EBIN_EXPORT bool GetArrayLowerBounds(ITolvSymbolVariable* variable, std::uint32_t& low1,
                         std::uint32_t& low2);
// (end1 - low1) x end2 - low2: the linear positions from the first element
// to the end.
EBIN_EXPORT int GetSymbolElementCount(SymbolHolder& holder);
// total := end1 x end2, start := end2 x low1 + low2.
EBIN_EXPORT bool GetSymbolLinearRange(SymbolHolder& holder, int& total, int& start);
// The bit size of a symbol's type (0 for a kind without one).
EBIN_EXPORT int GetSymbolBitSize(IUnknown* symbol);

// bits / 8, plus 1 when the remainder is above 0 (signed division).
EBIN_EXPORT int BitsToBytes(int bits);
// byte offset := bitOffset / 8, mask := the bit of bitOffset mod 8.
EBIN_EXPORT void SplitBitOffset(std::uint32_t bitOffset, std::uint32_t& byteOffset, std::uint8_t& mask);
// Whether a 1-based bit reference (of a bit memory area) is the first bit
// of its byte: 1, 9, 17, ... (0, no place, counts as the first).
inline bool BitBaseStartsByte(std::int64_t reference) {
  return reference <= 1 || (reference - 1) % 8 == 0;
}
// 1 << n for n 0..7, else 0.
EBIN_EXPORT std::uint8_t BitIndexToMask(std::uint32_t n);
// The bit number of a one-bit mask (low byte only; 0 for 0 and 1), -1 for
// any other value.
EBIN_EXPORT int MaskToBitIndex(std::uint32_t mask);
// byteOffset x 8 + MaskToBitIndex(mask).
EBIN_EXPORT int BitNumberFromByteAndMask(std::uint32_t byteOffset, std::uint32_t mask);

}  // namespace logic_compiler::vesk
