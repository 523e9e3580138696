// Document model "data" (platform stand-in): slots of small objects.
//
// The document's small objects (list items and their operand runs, ladder
// elements) come from slots of a size class, kept in blocks of 64 KiB for
// each thread, rather than one heap block each: a block of 100,000
// instructions or a matrix of 13,000 elements has as many of them, and the
// heap's own bookkeeping would add a fifth to them and cost more than the
// objects' own work to make and free. A freed slot is used again by the
// next object of its size; the blocks live as long as the process. Under
// the address sanitizer every object is a heap block of its own, so that a
// use after free is still caught (and a leak still found).
#pragma once

#include <cstddef>

namespace data {

// Room for an object of size bytes: a slot of its size class, or a heap
// block when larger (or under the address sanitizer).
void* TakeSlot(std::size_t size);
// Gives back what TakeSlot(size) gave (size as asked then; null is nothing).
void GiveSlot(void* p, std::size_t size) noexcept;

}  // namespace data
