// logic_compiler (library): EQorCompilerHelper, the exported static
// operations on the bit index of an operand proxy, and the one conversion
// of a bit reference into a byte offset and one-byte mask that every
// operand encoder of the newer family uses.
// Layer: library (logic_compiler), vesk/operands/.
#pragma once

#include <cstdint>

#include "base/ebin_export.h"
#include "sorn/hvariable.h"
#include "sorn/moxproxy.h"
#include "tolv/tolv.h"

class EVarDecDoc;

class EBIN_EXPORT EQorCompilerHelper {
 public:
  static bool IsValidBitIndex(const _OperandProxy* proxy);
  static bool IsValidBitIndexOrPlaceHolder(const _OperandProxy* proxy);
  static bool IsBitReference(const _OperandProxy* proxy);
  static bool IsBitFieldBOOL(const _OperandProxy* proxy);
  static bool IsTrueBitReference(const _OperandProxy* proxy);
  static int SetQorMemoryLocation(EVarDecDoc* document, int index, _OperandProxy* proxy);
  static bool AdjustProxyForBitFieldBOOL(_OperandProxy* proxy, const HVariableEntry* entry);
  static bool AdjustProxyForBitReference(HVARINDEX index, const HVariableModifier& modifier,
                                         _OperandProxy* proxy);
  static bool IsBitFieldElement(ITolvFBInstanceProxy* proxy, unsigned short* member);
  static bool AdjustBitIndexForBitField(ITolvFBInstanceProxy* proxy, unsigned short* member,
                                        _OperandProxy* proxy2);
  static void SetProxyAsBitFieldElement(_OperandProxy* proxy);

  // Bit bitIndex (1-based) counted on from the 0-based bit baseBit: the
  // byte that holds it and the mask of that bit within the byte. The bit
  // position is the sum of both, so a bit index carries into the next
  // byte when the base is not byte aligned.
  // Inline: every bit operand of both roads asks it.
  static void BitReferenceToByteAndMask(std::uint32_t baseBit, int bitIndex,
                                        std::uint32_t& byteOffset, std::uint8_t& mask) {
    const std::uint64_t bit = static_cast<std::uint64_t>(baseBit) +
                              static_cast<std::uint64_t>(bitIndex > 0 ? bitIndex - 1 : 0);
    byteOffset = static_cast<std::uint32_t>(bit / 8);
    mask = static_cast<std::uint8_t>(1u << (bit % 8));
  }
};
