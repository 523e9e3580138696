// Sorn instruction-set library (platform stand-in): the instruction and
// operand proxy records, the neutral form of one instruction that the
// document model fills and reads and the compilers encode and decode.
// Proxies are created and freed only by the compile helper of
// logic_compiler; these are the plain records.
#pragma once

#include <cstdint>

#include "sorn/sorn_types.h"

class HInstructionDefinition;

// Operand records per instruction proxy: all sixteen always exist.
inline constexpr int kMaxProxyOperands = 16;

// Bit index conventions of _OperandProxy::bitIndex.
inline constexpr std::int8_t kBitIndexNone = 0;       // no bit reference
inline constexpr std::int8_t kBitIndexBitField = -1;  // BOOL bit-field variable (byte 0xFF)

struct _OperandProxy {
  MoxMemoryRangeEnum area;  // memory area; MOX_CONST for constants
  EProxyOperandType kind;   // addressing or constant kind
  std::uint32_t size;       // bytes; 1 for BOOL; bits for a function's bit operand
  std::int32_t value;       // 1-based reference in the low 16 bits, or constant value (low half)
  std::int32_t valueHigh;   // high half of an 8-byte constant (kind 15)
  std::int8_t bitIndex;     // 0 none, 1..32 bit of the word, -1 BOOL bit field / placeholder
  std::uint32_t output;     // operand is an output of its instruction
  std::uint32_t indirect;   // indirect reference ("@" in listings)
  std::uint32_t
      fbReference;       // newer family: value holds a whole function-block parameter reference
  std::uint32_t fbFlag;  // newer family: the declared ladder element's one-byte attribute
  // Kind 12: the internal buffer; not owned, whoever fills the proxy keeps
  // it (the ladder walker points at the element's HDataInit, a host filling
  // a proxy for the matrix inserter at its HDataInitRecord, which the
  // inserter copies).
  void* buffer;

  // The 1-based reference number: the low 16 bits of value, signed.
  std::int16_t Reference() const { return static_cast<std::int16_t>(value & 0xFFFF); }
  // An 8-byte constant from both value words.
  std::uint64_t Value64() const {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(valueHigh)) << 32) |
           static_cast<std::uint32_t>(value);
  }
};

struct _InstructionProxy {
  MoxInstrId id;                               // negative = invalid
  HInstructionDefinition* definition;          // the set's definition of id; not owned
  std::int32_t operandCount;                   // 0..16 operands in use
  _OperandProxy* operands[kMaxProxyOperands];  // owned; all sixteen exist
  std::uint32_t binaryCode;                    // last fetched code; 0xFFFFFFFF = not fetched
  std::uint32_t connectedLeft;    // power-flow input joined to the cell on the left (EN)
  std::uint32_t connectedRight;   // output joined to the cell on the right (ENO)
  std::uint32_t connectedTop;     // output joined to the cell above
  std::uint32_t connectedBottom;  // output joined to the cell below
};

inline constexpr std::uint32_t kBinaryCodeNotFetched = 0xFFFFFFFFu;
