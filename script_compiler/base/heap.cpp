// script_compiler (library), base layer: the private heap's budget.
#include "base/heap.h"

#include <algorithm>

#include "base/report.h"
#include "base/state.h"

namespace pvrc::Heap {

// Counts bytes against a cap and hands out no memory itself. charge and release move the count,
// and destroy runs the registered resets before it zeroes the count.
Arena& Arena::get() {
  static Arena a;
  return a;
}

bool create() {
  Arena& a = Arena::get();
  if (a.exists_) return true;
  a.exists_ = true;
  a.handedout_ = 0;
  return true;
}

void destroy() {
  Arena& a = Arena::get();
  // Tables that point to records forget them first.
  for (auto reset : a.resets_) reset();
  a.handedout_ = 0;
  a.exists_ = false;
}

bool exists() { return Arena::get().exists_; }

bool charge(size_t bytes) {
  Arena& a = Arena::get();
  // Subtracting from the cap avoids a sum that could wrap. With a cap of 100 and 90 charged, 10
  // more pass and 11 fail.
  if (a.cap_ != 0 && (bytes > a.cap_ || a.handedout_ > a.cap_ - bytes)) {
    state().stop = true;
    Report::fatal(msg::kOutOfMemory);
    return false;
  }
  a.handedout_ += bytes;
  return true;
}

void release(size_t bytes) {
  Arena& a = Arena::get();
  a.handedout_ -= std::min(bytes, a.handedout_);
}

void atdestroy(void (*reset)()) {
  auto& r = Arena::get().resets_;
  if (std::find(r.begin(), r.end(), reset) == r.end()) r.push_back(reset);
}

}  // namespace pvrc::Heap
