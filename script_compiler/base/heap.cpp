// script_compiler (library), base layer: the private heap, an arena of blocks.
#include "base/heap.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "base/report.h"
#include "base/state.h"

namespace pvrc::Heap {
namespace {

// Every record is aligned for any type a record may hold.
constexpr size_t kAlign = alignof(std::max_align_t);

struct Block {
  std::unique_ptr<std::byte[]> memory;
  size_t size = 0;
  size_t used = 0;
};

struct Arena {
  bool exists = false;
  std::vector<Block> blocks;
  size_t handedout = 0;
  size_t cap = 0;
  std::vector<void (*)()> resets;
};

Arena& arena() {
  static Arena a;
  return a;
}

void* fail() {
  state().stop = true;
  Report::fatal(msg::kOutOfMemory);
  return nullptr;
}

bool newblock(Arena& a, size_t atleast) {
  size_t size = std::max(kInitialSize, atleast);
  std::unique_ptr<std::byte[]> memory(new (std::nothrow) std::byte[size]);
  if (!memory) return false;
  a.blocks.push_back(Block{std::move(memory), size, 0});
  return true;
}

}  // namespace

bool create() {
  Arena& a = arena();
  if (a.exists) return true;
  if (!newblock(a, kInitialSize)) return false;
  a.exists = true;
  a.handedout = 0;
  return true;
}

void destroy() {
  Arena& a = arena();
  // Tables that point into the heap forget their records first.
  for (auto reset : a.resets) reset();
  a.blocks.clear();
  a.blocks.shrink_to_fit();
  a.handedout = 0;
  a.exists = false;
}

bool exists() { return arena().exists; }

void* alloc(size_t bytes) {
  Arena& a = arena();
  if (!a.exists) return fail();
  if (bytes == 0) bytes = 1;
  if (bytes > SIZE_MAX - kAlign) return fail();
  size_t rounded = (bytes + kAlign - 1) / kAlign * kAlign;
  if (a.cap != 0 && (rounded > a.cap || a.handedout > a.cap - rounded)) return fail();
  Block* b = a.blocks.empty() ? nullptr : &a.blocks.back();
  if (!b || b->size - b->used < rounded) {
    if (!newblock(a, rounded)) return fail();
    b = &a.blocks.back();
  }
  std::byte* p = b->memory.get() + b->used;
  b->used += rounded;
  a.handedout += rounded;
  std::memset(p, 0, rounded);
  return p;
}

void free(void*) {}

bool charge(size_t bytes) {
  Arena& a = arena();
  if (a.cap != 0 && (bytes > a.cap || a.handedout > a.cap - bytes)) {
    fail();
    return false;
  }
  a.handedout += bytes;
  return true;
}

void release(size_t bytes) {
  Arena& a = arena();
  a.handedout -= std::min(bytes, a.handedout);
}

void setcap(size_t bytes) { arena().cap = bytes; }

size_t used() { return arena().handedout; }

void atdestroy(void (*reset)()) {
  auto& r = arena().resets;
  if (std::find(r.begin(), r.end(), reset) == r.end()) r.push_back(reset);
}

}  // namespace pvrc::Heap
