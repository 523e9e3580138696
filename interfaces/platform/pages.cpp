// pages.cpp - platform stand-in: memory that a run is about to fill (pages.h).
#include "platform/pages.h"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace platform {

void MakePagesPresent(void* data, std::size_t size) noexcept {
#ifdef MADV_POPULATE_WRITE
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t from = (start + page - 1) / page * page;
  const std::uintptr_t to = (start + size) / page * page;
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
  (void)data;
  (void)size;
#endif
}

void* ZeroedPages(std::size_t size) noexcept {
  void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return data == MAP_FAILED ? nullptr : data;
}

void FreeZeroedPages(void* data, std::size_t size) noexcept {
  if (data) ::munmap(data, size);
}

}  // namespace platform
