// Document model "data" (platform stand-in): slots of small objects.
#include "data/slots.h"

#include <algorithm>
#include <new>

#include "platform/pages.h"

namespace data {

#if PLC_ITEM_SLOTS
namespace slots {
namespace {

// Each size class takes its slots from blocks of this size.
constexpr std::size_t kSlotBlockBytes = 64 * 1024;
// Blocks start on a page, and their pages are made kPresentStep bytes at a
// time as slots are taken (in one call rather than a fault each; a few
// pages ahead, so that a class that takes few slots makes few pages).
constexpr std::size_t kBlockAlign = 4096;
constexpr std::size_t kPresentStep = 16 * 1024;

}  // namespace

void* TakeFreshSlot(SlotClass& c, std::size_t slotBytes) {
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

}  // namespace slots
#endif

void GiveSlot(void* p, std::size_t size) noexcept {
  if (!p) return;
#if PLC_ITEM_SLOTS
  using namespace slots;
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
