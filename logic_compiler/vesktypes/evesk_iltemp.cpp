// evesk_iltemp.cpp - the IL temporary-memory allocator of the newer family.
#include "vesktypes/evesk_iltemp.h"

#include "sorn/sorn_il.h"
#include "sorn/tolv_errors.h"
#include "vesktypes/evesk_slotvalue.h"

// Keeps the live IL temporaries of a block as a stack and judges whether one may be used under an
// operator of another type. Allocate places each entry at the end of the newest live one and
// raises the high-water mark. Free and Newest search from the newest entry, so a key allocated
// twice resolves to its latest entry first. Reset drops the entries and the mark together.
long logic_compiler::vesk::TemporaryUseRefusal(std::uint32_t allocated, std::uint32_t used) {
  // SlotTypesDiffer is false when either code names no elementary type, so for such codes the byte
  // counts below decide alone.
  if (SlotTypesDiffer(DataTypeOfILTypeCode(allocated), DataTypeOfILTypeCode(used)))
    return TOLV_FORMAL_PARM_TYPE_MISMATCH;
  return SornGetNumberBytesForILOperand(used) > SornGetNumberBytesForILOperand(allocated)
             ? TOLV_FORMAL_PARM_TYPE_MISMATCH
             : 0;
}

void EILTempMemoryAllocator::Reset(std::uint16_t base) {
  m_base = base;
  m_highWater = base;
  m_entries.clear();
}

std::uint16_t EILTempMemoryAllocator::Allocate(std::uint32_t key, std::uint32_t operandType) {
  // The next temporary follows the newest live one: the space of an entry
  // freed below newer ones is used again once they are gone too.
  const std::uint16_t offset =
      m_entries.empty()
          ? m_base
          : static_cast<std::uint16_t>(m_entries.front().offset + m_entries.front().size);
  const auto size = static_cast<std::uint16_t>(SornGetNumberBytesForILOperand(operandType));
  const unsigned end = static_cast<unsigned>(offset) + size;
  // Free leaves this mark alone: with base 10, temporaries of 4 and 2 bytes land at 10 and 14, and
  // the mark stays 16 after both are freed.
  if (end > m_highWater) m_highWater = static_cast<std::uint16_t>(end);
  // Allocate and Newest rely on the front being the newest entry.
  m_entries.push_front({key, offset, size, operandType});
  return offset;
}

bool EILTempMemoryAllocator::Free(std::uint32_t key) {
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
    if (it->key == key) {
      m_entries.erase(it);
      return true;
    }
  }
  return false;
}

bool EILTempMemoryAllocator::Find(std::uint32_t key, std::uint16_t& offset) const {
  const EILTempMemoryEntry* e = Newest(key);
  if (e) offset = e->offset;
  return e != nullptr;
}

const EILTempMemoryEntry* EILTempMemoryAllocator::Newest(std::uint32_t key) const {
  for (const auto& e : m_entries)
    if (e.key == key) return &e;
  return nullptr;
}
