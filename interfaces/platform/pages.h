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
// whole first). Inside the heap's large pages (HeapInLargePages) it is a
// block of the heap, cleared: there a page costs no fault, and a mapping
// of its own would cost its faults and its unmapping. Null when the system
// gives none. Given back with FreeZeroedPages(data, size), size as asked.
void* ZeroedPages(std::size_t size) noexcept;
void FreeZeroedPages(void* data, std::size_t size) noexcept;

// On the build machines a small page (4 KiB) costs tens of microseconds at
// its first touch whether it was made present before (MakePagesPresent) or
// not; a large page (2 MiB) costs about what twenty small ones do, once,
// and nothing more for the 512 small pages it stands for. A host that is
// about to fill a good part of a megabyte or more of heap calls this once,
// before: the heap's free end is moved up to a large-page boundary (the
// room below it is left unused), and the next `bytes` (rounded up to large
// pages) are advised for large pages, which the system makes as the run
// first touches each. Nothing is touched here: a large page untouched
// costs nothing. Only for a host whose heap is never given back while it
// runs (mallopt M_TRIM_THRESHOLD far above its needs, as the hosts set
// it), and with the GNU C library's heap; elsewhere (and under the
// address sanitizer) nothing is done. The room is noted: MakePagesPresent
// makes no call inside it, ZeroedPages takes from it. Once a process;
// false when nothing was done.
bool HeapInLargePages(std::size_t bytes) noexcept;

// Whether [data, data + size) lies inside the heap's large pages
// (HeapInLargePages): there a page costs nothing more once its large page
// is made, so that a reader may fill such room directly however large.
bool InLargePages(const void* data, std::size_t size) noexcept;

}  // namespace platform
