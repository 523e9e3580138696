// script_compiler (library), base layer: the private heap, the budget that
// every compiler record (the front end's pool of symbols, types, macro texts
// and names, the actions under way) is charged against. Running out of it is
// the fatal 8506. The heap lives from PvrcCreate to PvrcDestroy; layers that
// keep pointers to records register a reset function with atdestroy so that
// no table outlives its records.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace pvrc {

struct HeapTestAccess;

namespace Heap {

// Creates the heap (PvrcCreate); a heap that exists already is kept.
bool create();
// Runs the registered reset functions, then ends the heap.
void destroy();
bool exists();

// Records are counted against the heap: charge adds bytes (false, with the
// stop flag set and the fatal 8506 reported, when that would pass the cap),
// release gives them back when the records go.
bool charge(size_t bytes);
void release(size_t bytes);

// Thrown by a record maker whose charge failed: 8506 is reported already,
// and the export that catches it reports nothing more.
struct Exhausted : std::bad_alloc {
  const char* what() const noexcept override { return "private heap exhausted"; }
};

// Registers a function run at destroy (before the records go); registering
// the same function again has no effect.
void atdestroy(void (*reset)());

// The heap's own bookkeeping (heap.cpp); the tests reach it through
// HeapTestAccess.
class Arena {
  friend struct ::pvrc::HeapTestAccess;
  friend bool create();
  friend void destroy();
  friend bool exists();
  friend bool charge(size_t bytes);
  friend void release(size_t bytes);
  friend void atdestroy(void (*reset)());

  static Arena& get();

  bool exists_ = false;
  size_t handedout_ = 0;  // bytes charged so far
  size_t cap_ = 0;        // bytes that may be charged (0: no cap)
  std::vector<void (*)()> resets_;
};

}  // namespace Heap
}  // namespace pvrc
