// Script compiler (library), preprocessor and lexer layer: the front end's
// record pool and counted strings.
#include "lex/pool.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include <unistd.h>

#include "platform/pages.h"

namespace pvrc::lex {

namespace {

// The blocks records are placed in; a record larger than a quarter block
// gets a block of its own, and so does every record under the address
// sanitizer (which then sees a read past any of them).
constexpr std::size_t kBlock = 65536;
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kEachApart = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kEachApart = true;
#else
constexpr bool kEachApart = false;
#endif
#else
constexpr bool kEachApart = false;
#endif
struct Blocks {
  std::vector<std::unique_ptr<std::byte[]>> all;
  std::byte* next = nullptr;  // free room of the newest common block
  std::size_t left = 0;
  std::byte* ready = nullptr;  // its pages are made up to here
  // The records still held when the program ends are destroyed before
  // their blocks are freed, as clear would (what they own is given back).
  void (*destroyRecords)() = nullptr;
  ~Blocks() {
    if (destroyRecords) destroyRecords();
  }
};
Blocks& blocks() {
  static Blocks b;
  return b;
}

// A common block fills up: the pages under its next kAhead bytes are made
// in one call where the system can, rather than by a page fault each (which
// costs about twice as much); a compile that needs few records makes few.
// Gives the end of the last page made (the pages of a block's edges are
// the heap's own, made whole).
constexpr std::size_t kAhead = 16384;
std::byte* prefault(std::byte* data, std::size_t size) {
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  std::uintptr_t from = reinterpret_cast<std::uintptr_t>(data) / page * page;
  std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(data) + size + page - 1) / page * page;
  platform::MakePagesPresent(reinterpret_cast<void*>(from), to - from);
  return reinterpret_cast<std::byte*>(to);
}

}  // namespace

Pool::Destructor*& Pool::newest() {
  static Destructor* chain = nullptr;
  return chain;
}

void Pool::remember(void* record, void (*destroy)(void*)) {
  blocks().destroyRecords = &Pool::destroyRecords;
  auto* d = static_cast<Destructor*>(room(sizeof(Destructor), alignof(Destructor)));
  *d = Destructor{newest(), record, destroy};
  newest() = d;
}

std::size_t& Pool::charged() {
  static std::size_t bytes = 0;
  return bytes;
}

void Pool::charge(std::size_t bytes) {
  if (!Heap::charge(bytes)) throw Heap::Exhausted();
  charged() += bytes;
}

void* Pool::room(std::size_t size, std::size_t align) {
  Blocks& b = blocks();
  if (align < alignof(std::max_align_t)) align = alignof(std::max_align_t);
  std::size_t skip = (align - reinterpret_cast<std::uintptr_t>(b.next) % align) % align;
  if (b.next && b.left >= skip && b.left - skip >= size) {
    std::byte* p = b.next + skip;
    b.next = p + size;
    b.left -= skip + size;
    if (b.next > b.ready) {
      std::byte* end = b.next + b.left;
      b.ready = end > b.ready ? prefault(b.ready, std::min<std::size_t>(kAhead, end - b.ready))
                              : end;
    }
    return p;
  }
  if (kEachApart || size > kBlock / 4) {
    // A block of its own (new[] aligns it for any fundamental type); the
    // common block goes on.
    b.all.push_back(std::make_unique_for_overwrite<std::byte[]>(size));
    return b.all.back().get();
  }
  b.all.push_back(std::make_unique_for_overwrite<std::byte[]>(kBlock));
  b.ready = prefault(b.all.back().get(), kAhead);
  b.next = b.all.back().get() + size;
  b.left = kBlock - size;
  return b.all.back().get();
}

uint8_t* Pool::bytes(std::size_t n) {
  charge(n + sizeof(void*));
  auto* p = static_cast<uint8_t*>(room(n ? n : 1, 1));
  std::memset(p, 0, n ? n : 1);
  return p;
}

void Pool::destroyRecords() {
  while (Destructor* d = newest()) {
    newest() = d->older;
    d->destroy(d->record);
  }
}

void Pool::clear() {
  destroyRecords();
  Blocks& b = blocks();
  b.all.clear();
  b.next = nullptr;
  b.left = 0;
  b.ready = nullptr;
  Heap::release(charged());
  charged() = 0;
}

const uint8_t* Counted::make(const char* text, std::size_t length) {
  length = std::min(length, kMaxLength);
  uint8_t* s = Pool::bytes(length + 2);
  s[0] = static_cast<uint8_t>(length);
  if (length) std::memcpy(s + 1, text, length);
  s[length + 1] = 0;
  return s;
}

}  // namespace pvrc::lex
