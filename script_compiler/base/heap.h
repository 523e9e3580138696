// script_compiler (library), base layer: the private heap from which every
// compiler record (symbols, types, macro texts, hash entries, tables) comes.
// An arena: records are zero-filled and freed only as a whole, when the heap
// is destroyed (PvrcDestroy). Layers that keep pointers into the heap register
// a reset function with atdestroy so that no table outlives its records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>

namespace pvrc::Heap {

// Size of the first block of the arena (the heap grows without maximum).
inline constexpr size_t kInitialSize = 409600;

// Creates the heap (PvrcCreate); a heap that exists already is kept.
bool create();
// Runs the registered reset functions, then frees every record.
void destroy();
bool exists();

// Zero-filled memory of the given size, aligned for any record. On failure
// (no heap, exhausted, over the cap) sets the stop flag, reports fatal 8506
// and returns null; callers treat null as the end of what they build.
void* alloc(size_t bytes);
// Records are freed with the heap; this accepts null and any record.
void free(void* record);

// Zero-filled array of count records of T (count * sizeof(T) checked).
template <class T>
T* allocarray(size_t count) {
  if (count > std::numeric_limits<size_t>::max() / sizeof(T)) return static_cast<T*>(alloc(SIZE_MAX));
  return static_cast<T*>(alloc(count * sizeof(T)));
}

// Records made outside the arena (the front end's pool of symbols, types
// and names) are counted against the heap as well: charge adds bytes (false
// after the failure report of alloc when that would pass the cap), release
// gives them back when the records go.
bool charge(size_t bytes);
void release(size_t bytes);

// Thrown by a record maker whose charge failed: 8506 is reported already,
// and the export that catches it reports nothing more.
struct Exhausted : std::bad_alloc {
  const char* what() const noexcept override { return "private heap exhausted"; }
};

// Limits the bytes the heap hands out and charges (0: no cap), and the
// bytes charged so far: test access, for tests of exhaustion.
void setcap(size_t bytes);
size_t used();

// Registers a function run at destroy (before the memory goes); registering
// the same function again has no effect.
void atdestroy(void (*reset)());

}  // namespace pvrc::Heap
