// evesk_iltemp.h - the temporary memory of the newer family's IL blocks:
// temporaries stack upward from a base, the highest end reached is the
// block's temporary-memory size. The compiler resets it for every block
// and its IL road allocates and frees through it.
// Layer: library (logic_compiler), vesktypes/.
#pragma once

#include <cstdint>
#include <list>

// One live IL temporary: its key, byte offset and size, and the operand
// type code it was allocated with.
struct EILTempMemoryEntry {
  std::uint32_t key = 0;
  std::uint16_t offset = 0;
  std::uint16_t size = 0;
  std::uint32_t type = 0;
};

namespace logic_compiler::vesk {

// Whether a temporary allocated with type code `allocated` may be read or
// written under an operator of type code `used`: 0, or 13032 (the IL's
// number for an operand whose type does not fit its operator) when both
// name elementary types that differ, or the operator moves more bytes
// than the temporary holds (it would reach into the next one). The IL
// text's reader and the compile ask this one rule.
long TemporaryUseRefusal(std::uint32_t allocated, std::uint32_t used);

}  // namespace logic_compiler::vesk

// The IL temporary-memory allocator:
// temporaries stack upward from a base; the highest end offset reached is
// the block's temporary-memory size.
class EILTempMemoryAllocator {
 public:
  EILTempMemoryAllocator() { Reset(0); }
  void Reset(std::uint16_t base);
  std::uint16_t GetHighWaterMark() const { return m_highWater; }
  // The offset of a new temporary of the operand type (its byte size from
  // the instruction-set library) for key.
  std::uint16_t Allocate(std::uint32_t key, std::uint32_t operandType);
  // Drops the newest entry of key; false when none has it.
  bool Free(std::uint32_t key);
  // The offset of the newest entry of key; false (offset untouched) when none.
  bool Find(std::uint32_t key, std::uint16_t& offset) const;
  // The newest entry of key; null when none.
  const EILTempMemoryEntry* Newest(std::uint32_t key) const;

 private:
  std::uint16_t m_base = 0;
  std::uint16_t m_highWater = 0;
  std::list<EILTempMemoryEntry> m_entries;  // newest first
};
