// Document model "data" (platform stand-in): slots of small objects.
#include "data/slots.h"

#include <algorithm>
#include <new>

#include "platform/pages.h"

namespace {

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

#if PLC_ITEM_SLOTS
// Slots are multiples of 8 bytes (the objects' alignment: pointers and
// integers) up to kMaxSlotBytes; larger objects go to the heap.
constexpr std::size_t kSlotStep = 8;
constexpr std::size_t kMaxSlotBytes = 256;
constexpr std::size_t kSizeClasses = kMaxSlotBytes / kSlotStep;
// Each size class takes its slots from blocks of this size.
constexpr std::size_t kSlotBlockBytes = 64 * 1024;

struct FreeSlot {
  FreeSlot* next;
};

struct SlotClass {
  FreeSlot* free = nullptr;
  unsigned char* fresh = nullptr;  // the untouched rest of the newest block
  std::size_t freshBytes = 0;
  unsigned char* present = nullptr;  // the newest block's pages are made up to here
};

// Blocks start on a page, and their pages are made kPresentStep bytes at a
// time as slots are taken (in one call rather than a fault each; a few
// pages ahead, so that a class that takes few slots makes few pages).
constexpr std::size_t kBlockAlign = 4096;
constexpr std::size_t kPresentStep = 16 * 1024;

thread_local SlotClass t_slots[kSizeClasses];

std::size_t SlotClassOf(std::size_t size) { return (size + kSlotStep - 1) / kSlotStep - 1; }
#endif

}  // namespace

namespace data {

#if PLC_ITEM_SLOTS
namespace {

// A slot of slotBytes from a block whose pages are not made that far yet,
// or from a new block: the rare way, kept apart so that the common one
// stays a few steps.
[[gnu::noinline]] void* TakeFreshSlot(SlotClass& c, std::size_t slotBytes) {
  if (c.freshBytes < slotBytes) {
    // The rest of the old block (less than a slot) is left unused.
    c.fresh = static_cast<unsigned char*>(
        ::operator new(kSlotBlockBytes, std::align_val_t(kBlockAlign)));
    c.freshBytes = kSlotBlockBytes;
    c.present = c.fresh;
  }
  if (c.fresh + slotBytes > c.present) {
    const std::size_t ahead = std::min(kPresentStep, static_cast<std::size_t>(
                                                         c.fresh + c.freshBytes - c.present));
    platform::MakePagesPresent(c.present, ahead);
    c.present += ahead;
  }
  void* p = c.fresh;
  c.fresh += slotBytes;
  c.freshBytes -= slotBytes;
  return p;
}

}  // namespace
#endif

void* TakeSlot(std::size_t size) {
#if PLC_ITEM_SLOTS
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

void GiveSlot(void* p, std::size_t size) noexcept {
  if (!p) return;
#if PLC_ITEM_SLOTS
  if (size == 0 || size > kMaxSlotBytes) {
    ::operator delete(p);
    return;
  }
  // A slot freed on another thread than the one that made it joins this
  // thread's chain: its block is never given back, so it stays good.
  SlotClass& c = t_slots[SlotClassOf(size)];
  auto* slot = static_cast<FreeSlot*>(p);
  slot->next = c.free;
  c.free = slot;
#else
  (void)size;
  ::operator delete(p);
#endif
}

}  // namespace data
