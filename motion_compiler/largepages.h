// motion_compiler large pages (layer: library): room of megabytes that a
// run fills from one end to the other (a program's text as it is read, the
// errors of a program of many bad lines) asks the kernel for pages of
// 2 MiB, so that it takes one page fault per 2 MiB rather than one per
// 4 KiB: each fault clears its page either way, but on a loaded machine
// the faults themselves cost as much as the work done on what they bring.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace motion_compiler {

// The size and alignment of a large page.
constexpr std::size_t kLargePage = std::size_t{2} << 20;

// Room [begin, begin + size) that is about to be filled from its start and
// that nothing has touched yet past the page `begin` lies in: the whole
// large pages in it are asked for, and the small pages before the first of
// them are made at once, in one call rather than a fault each. Advice
// only: where it is not taken, nothing changes.
inline void AdviseLargePages(const void* begin, std::size_t size) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  const auto start = reinterpret_cast<std::uintptr_t>(begin);
  const std::uintptr_t from = (start + kLargePage - 1) & ~(std::uintptr_t{kLargePage} - 1);
  const std::uintptr_t to = (start + size) & ~(std::uintptr_t{kLargePage} - 1);
  if (to <= from) return;
  ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#if defined(MADV_POPULATE_WRITE)
  const auto smallPage = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const std::uintptr_t head = start & ~(smallPage - 1);
  if (from > head) ::madvise(reinterpret_cast<void*>(head), from - head, MADV_POPULATE_WRITE);
#endif
#else
  (void)begin;
  (void)size;
#endif
}

}  // namespace motion_compiler
