// logic_compiler (library): the operand staging machinery of the newer
// family's compiler. A complex operand (an indexed array element or a
// structure member) is collected in a fixed 257-byte staging buffer and
// reaches the code in one write, or not at all when it does not fit; its
// operand groups (0x0C, length, kind ... close value, 0x0D) get their
// length byte patched when they close; and a guard points a ladder element
// at another variable while a part of a complex reference is compiled.
// Layer: library (logic_compiler), vesk/operands/. One class per source:
// operandstagingbuffer.cpp, operandgroupwriter.cpp, variablemodifierguard.cpp.
#pragma once

#include <cstdint>

#include "mfc/afx.h"
#include "sorn/hvariable.h"

class EVesk_Compiler;
class ELadderElementDeclared;
struct OperandGroupWriterTestAccess;

// An operand group's markers and the kinds its third byte gives.
namespace OperandGroup {
inline constexpr std::uint8_t kOpen = 0x0C;
inline constexpr std::uint8_t kClose = 0x0D;
inline constexpr std::uint8_t kBit = 0x80;               // a bit of a value
inline constexpr std::uint8_t kSmallArrayElement = 0x81; // element size in one byte
inline constexpr std::uint8_t kMember = 0x82;            // a structure member
inline constexpr std::uint8_t kArrayElement = 0x83;      // element size in bytes (4)
inline constexpr std::uint8_t kBitArrayElement = 0x84;   // element size in bits
}  // namespace OperandGroup
class HVariable;

class OperandStagingBuffer {
 public:
  // Staged bytes at most: one group's length byte counts 255 after itself,
  // and the group's open marker and length byte come on top.
  static constexpr std::uint32_t kCapacity = 0x101;

  // Opens the compiler's staging state on this storage.
  explicit OperandStagingBuffer(EVesk_Compiler* compiler);
  // Flushes when still open.
  ~OperandStagingBuffer();
  OperandStagingBuffer(const OperandStagingBuffer&) = delete;
  OperandStagingBuffer& operator=(const OperandStagingBuffer&) = delete;
  // Hands the staged bytes to the code writer in one write; false (and
  // nothing written) after an overflow or when the buffer is not open.
  bool Flush();
  // Closes the buffer and writes nothing of it (a refused operand).
  void Drop();

 private:
  EVesk_Compiler* m_compiler;
  BYTE m_storage[kCapacity] = {};
};

class OperandGroupWriter {
 public:
  // Opens a group of kind (one of OperandGroup's kinds).
  OperandGroupWriter(EVesk_Compiler* compiler, std::uint8_t kind);
  OperandGroupWriter(const OperandGroupWriter&) = delete;
  OperandGroupWriter& operator=(const OperandGroupWriter&) = delete;
  // Writes the close value and marker and patches the length byte; the
  // active flag (every write of the group succeeded).
  bool Close(std::uint32_t value);

 private:
  // The tests' way in (tests/logic_compiler/vesk/operands/evesk_operands_test_access.h).
  friend struct OperandGroupWriterTestAccess;

  EVesk_Compiler* m_compiler;
  std::uint32_t m_start;
  bool m_active;
  bool m_closed = false;
};

class VariableModifierGuard {
 public:
  VariableModifierGuard(ELadderElementDeclared* element, HVariable* variable);
  ~VariableModifierGuard();
  VariableModifierGuard(const VariableModifierGuard&) = delete;
  VariableModifierGuard& operator=(const VariableModifierGuard&) = delete;

 private:
  ELadderElementDeclared* m_element = nullptr;
  HVARINDEX m_index = kVarIndexNone;
  HVariable* m_entry = nullptr;
  HVariableModifier m_modifier;
  BYTE m_fbFlag = 0;
  BYTE m_partialFlag = 0;
};
