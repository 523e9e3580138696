// pages.cpp - platform stand-in: memory that a run is about to fill (pages.h).
#include "platform/pages.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// The heap is taken apart only where its layout is the GNU C library's
// own: not under the address sanitizer, whose allocator replaces it.
#if defined(__SANITIZE_ADDRESS__)
#define PLATFORM_GLIBC_HEAP 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLATFORM_GLIBC_HEAP 0
#endif
#endif
#if !defined(PLATFORM_GLIBC_HEAP)
#if defined(__GLIBC__) && defined(__x86_64__)
#define PLATFORM_GLIBC_HEAP 1
#else
#define PLATFORM_GLIBC_HEAP 0
#endif
#endif

namespace platform {
namespace {

// The heap's room in large pages (HeapInLargePages): [from, to), 0 none.
std::atomic<std::uintptr_t> lastingFrom{0}, lastingTo{0};

bool InLargePageRoom(std::uintptr_t from, std::uintptr_t to) {
  const std::uintptr_t roomTo = lastingTo.load(std::memory_order_relaxed);
  return roomTo != 0 && from >= lastingFrom.load(std::memory_order_relaxed) && to <= roomTo;
}

}  // namespace

void MakePagesPresent(void* data, std::size_t size) noexcept {
#ifdef MADV_POPULATE_WRITE
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  std::uintptr_t from = (start + page - 1) / page * page;
  std::uintptr_t to = (start + size) / page * page;
  // Inside the heap's large pages a page is made whole at its first touch.
  if (const std::uintptr_t roomFrom = lastingFrom.load(std::memory_order_relaxed),
      roomTo = lastingTo.load(std::memory_order_relaxed);
      roomTo != 0 && from < roomTo && to > roomFrom) {
    if (from >= roomFrom) from = roomTo;
    if (to <= roomTo) to = roomFrom;
  }
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
  (void)data;
  (void)size;
#endif
}

void* ZeroedPages(std::size_t size) noexcept {
  if (lastingTo.load(std::memory_order_relaxed) != 0) {
    if (void* block = std::malloc(size)) {
      const auto at = reinterpret_cast<std::uintptr_t>(block);
      if (InLargePageRoom(at, at + size)) return std::memset(block, 0, size);
      std::free(block);
    }
  }
  void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return data == MAP_FAILED ? nullptr : data;
}

void FreeZeroedPages(void* data, std::size_t size) noexcept {
  if (!data) return;
  // A block of the heap's room (the room is never unmapped, so no mapping
  // of ZeroedPages lies inside it).
  const auto at = reinterpret_cast<std::uintptr_t>(data);
  if (InLargePageRoom(at, at + size))
    std::free(data);
  else
    ::munmap(data, size);
}

bool InLargePages(const void* data, std::size_t size) noexcept {
  const auto at = reinterpret_cast<std::uintptr_t>(data);
  return InLargePageRoom(at, at + size);
}

bool HeapInLargePages(std::size_t bytes) noexcept {
#if PLATFORM_GLIBC_HEAP && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
  // The C library's heap: a block starts two words after the start of its
  // piece (which holds the piece's size), and pieces are cut from the free
  // end (the "top") when no freed piece serves; the top ends at the break
  // and its size is mallinfo2's keepcost.
  constexpr std::uintptr_t kHeader = 2 * sizeof(std::size_t);
  // A piece cut from the top to reach the boundary is at least this large,
  // so that no freed piece of the run so far could serve it instead.
  constexpr std::uintptr_t kLeastCut = std::uintptr_t{256} << 10;
  static std::atomic<bool> done{false};
  if (bytes == 0 || done.exchange(true)) return false;
  const std::uintptr_t room = (bytes + kLargePage - 1) & ~(kLargePage - 1);
  const struct mallinfo2 info = ::mallinfo2();
  void* const brk = ::sbrk(0);
  const auto end = reinterpret_cast<std::uintptr_t>(brk);
  if (brk == reinterpret_cast<void*>(-1) || info.keepcost == 0 || info.keepcost > end) return false;
  const std::uintptr_t top = end - info.keepcost;
  std::uintptr_t boundary = (top + kLargePage - 1) & ~(kLargePage - 1);
  if (boundary - top < kLeastCut) boundary += kLargePage;
  // A request of n bytes takes a piece of n plus one word, rounded up to 16.
  // First one piece from the top to the room's end, so that the heap
  // reaches that far and the room can be advised before anything in it
  // is touched (a small page made in a large page's place keeps the large
  // page from being made).
  void* const whole = std::malloc(boundary + room - top - sizeof(std::size_t));
  if (!whole) return false;
  if (reinterpret_cast<std::uintptr_t>(whole) != top + kHeader) {
    std::free(whole);
    return false;
  }
  ::madvise(reinterpret_cast<void*>(boundary), room, MADV_HUGEPAGE);
  std::free(whole);
  // Then the piece below the boundary, which stays taken (held here), so
  // that the top starts at the boundary and nothing lands in small pages.
  void* const below = std::malloc(boundary - top - sizeof(std::size_t));
  if (!below) return false;
  if (reinterpret_cast<std::uintptr_t>(below) != top + kHeader) {
    std::free(below);
    return false;
  }
  static void* held = below;
  (void)held;
  // A heap that gave the room back at once (a host that trims its heap)
  // has no room to note.
  if (::mallinfo2().keepcost < room) return false;
  lastingFrom.store(boundary, std::memory_order_relaxed);
  lastingTo.store(boundary + room, std::memory_order_relaxed);
  return true;
#else
  (void)bytes;
  return false;
#endif
}

}  // namespace platform
