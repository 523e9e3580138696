// pages.h - platform stand-in: memory that a run is about to fill.
// Layer: platform stand-in (the operating system's memory services).
//
// A page of fresh memory is made by the system on the first write to it,
// by a page fault each; on the build machines a fault costs as much as tens
// of thousands of instructions, about twice what the system takes to make
// the same pages in one call. Where a run knows that it is about to fill a
// range (a text being read, a block of list items), it asks for the range's
// pages at once. Advice only: where the system does not take it, the pages
// come by faults as before, and the memory's contents never change.
#pragma once

#include <cstddef>

namespace platform {

// Makes the whole pages inside [data, data + size) present and writable in
// one call (the partial pages at either end are left to a fault: they may
// lie outside what the caller owns).
void MakePagesPresent(void* data, std::size_t size) noexcept;

// Zeroed memory of size bytes whose pages the system makes only as they
// are first touched: a large table of which a run uses a few places costs
// the pages of those places alone (memory from the heap may be cleared
// whole first). Null when the system gives none. Given back with
// FreeZeroedPages(data, size), size as asked.
void* ZeroedPages(std::size_t size) noexcept;
void FreeZeroedPages(void* data, std::size_t size) noexcept;

}  // namespace platform
