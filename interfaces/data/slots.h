// Document model "data" (platform stand-in): slots of small objects.
//
// The document's small objects (list items and their operand runs, ladder
// elements) come from slots of a size class, kept in blocks of 64 KiB for
// each thread, rather than one heap block each: a block of 100,000
// instructions or a matrix of 13,000 elements has as many of them, and the
// heap's own bookkeeping would add a fifth to them and cost more than the
// objects' own work to make and free. A freed slot is used again by the
// next object of its size; the blocks live as long as the process. Under
// the address sanitizer every object is a heap block of its own, so that a
// use after free is still caught (and a leak still found).
#pragma once

#include <cstddef>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define PLC_ITEM_SLOTS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLC_ITEM_SLOTS 0
#endif
#endif
#ifndef PLC_ITEM_SLOTS
#define PLC_ITEM_SLOTS 1
#endif

namespace data {

// Room for an object of size bytes: a slot of its size class, or a heap
// block when larger (or under the address sanitizer).
inline void* TakeSlot(std::size_t size);
// Gives back what TakeSlot(size) gave (size as asked then; null is nothing).
void GiveSlot(void* p, std::size_t size) noexcept;

namespace slots {

#if PLC_ITEM_SLOTS
// Slots are multiples of 8 bytes (the objects' alignment: pointers and
// integers) up to kMaxSlotBytes; larger objects go to the heap.
inline constexpr std::size_t kSlotStep = 8;
inline constexpr std::size_t kMaxSlotBytes = 256;
inline constexpr std::size_t kSizeClasses = kMaxSlotBytes / kSlotStep;

struct FreeSlot {
  FreeSlot* next;
};

struct SlotClass {
  FreeSlot* free = nullptr;
  unsigned char* fresh = nullptr;  // the untouched rest of the newest block
  std::size_t freshBytes = 0;
  unsigned char* present = nullptr;  // the newest block's pages are made up to here
};

// The classes of this thread. Defined here, constant-initialised, so that
// a slot is taken in place in a few steps wherever its object is made.
inline thread_local SlotClass t_slots[kSizeClasses];

constexpr std::size_t SlotClassOf(std::size_t size) { return (size + kSlotStep - 1) / kSlotStep - 1; }

// A slot of slotBytes from a block whose pages are not made that far yet,
// or from a new block: the rare way (slots.cpp).
void* TakeFreshSlot(SlotClass& c, std::size_t slotBytes);
#endif

}  // namespace slots

[[gnu::always_inline]] inline void* TakeSlot(std::size_t size) {
#if PLC_ITEM_SLOTS
  using namespace slots;
  if (size == 0 || size > kMaxSlotBytes) return ::operator new(size);
  SlotClass& c = t_slots[SlotClassOf(size)];
  if (c.free) {
    FreeSlot* slot = c.free;
    c.free = slot->next;
    return slot;
  }
  const std::size_t slotBytes = (SlotClassOf(size) + 1) * kSlotStep;
  // The common way: the slot lies in the made pages of the newest block.
  if (static_cast<std::size_t>(c.present - c.fresh) >= slotBytes) {
    void* p = c.fresh;
    c.fresh += slotBytes;
    c.freshBytes -= slotBytes;
    return p;
  }
  return TakeFreshSlot(c, slotBytes);
#else
  return ::operator new(size);
#endif
}

}  // namespace data
