// script_compiler (library), file layer: MappedFileView.
#include "files/mappedview.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>


#include "files/exceptions.h"
#include "files/file.h"
#include "platform/pages.h"

namespace pvrc {
namespace {

// Object and library files are read whole into memory; none comes near this.
constexpr uint64_t kMaxViewSize = uint64_t{1} << 31;

// Reads count bytes of f into room (made present). A local file goes
// through a small buffer read again and again, copied on: each page the
// system copies into must be mapped for it as well as for the program that
// reads it next, which on a virtual machine doubles the cost of a fresh
// page; the buffer's few pages take that once. Room inside the heap's large
// pages, and an internet file (its retries count per call), are read into
// directly. Gives the bytes read (fewer at the file's end).
size_t readinto(trinkle::file& f, std::byte* room, size_t count) {
  // Room inside the heap's large pages is present whole: read into it.
  if (f.isinternet() || platform::InLargePages(room, count))
    return f.read(room, static_cast<int64_t>(count));
  constexpr size_t kChunk = 16384;
  alignas(64) static std::byte chunk[kChunk];
  size_t done = 0;
  while (done < count) {
    size_t want = std::min(kChunk, count - done);
    size_t n = f.read(chunk, static_cast<int64_t>(want));
    std::memcpy(room + done, chunk, n);
    done += n;
    if (n < want) break;
  }
  return done;
}

}  // namespace

void MappedFileView::open(const TextString& path, uint64_t start, uint64_t size) {
  close();
  trinkle::file f;
  if (uint32_t e = f.open(path, trinkle::file::read_access, trinkle::file::creation::existing))
    throw parv::file_exception(e, path);
  uint64_t total = f.size();
  if (total > kMaxViewSize)
    throw parv::file_exception(EFBIG, path, "file too large to read (limit is 2 GiB)");
  bytes_ = std::make_unique_for_overwrite<std::byte[]>(static_cast<size_t>(total));
  // Its pages are made in one call (inside the heap's large pages, by the
  // first touch of each).
  platform::MakePagesPresent(bytes_.get(), static_cast<size_t>(total));
  size_t got = total ? readinto(f, bytes_.get(), static_cast<size_t>(total)) : 0;
  if (got != total) throw parv::file_exception(EIO, path, "file shorter than its size");
  if (total == 0) {
    // A pipe (or other stream) tells no size: read it to its end, bounded,
    // into room that doubles.
    constexpr size_t kChunk = 65536;
    size_t room = 0;
    for (;;) {
      if (room - total < kChunk) {
        size_t more = std::max<size_t>(room * 2, static_cast<size_t>(total) + kChunk);
        auto grown = std::make_unique_for_overwrite<std::byte[]>(more);
        if (total) std::memcpy(grown.get(), bytes_.get(), static_cast<size_t>(total));
        bytes_ = std::move(grown);
        room = more;
      }
      size_t n = f.read(bytes_.get() + total, static_cast<int64_t>(kChunk));
      total += n;
      if (n == 0) break;
      if (total > kMaxViewSize)
        throw parv::file_exception(EFBIG, path, "file too large to read (limit is 2 GiB)");
    }
  }
  f.close();
  if (start > total || (size != 0 && size > total - start))
    throw parv::file_exception(EINVAL, path, "part outside the file");
  start_ = static_cast<size_t>(start);
  size_ = static_cast<size_t>(size != 0 ? size : total - start);
}

void MappedFileView::close() {
  bytes_.reset();
  start_ = 0;
  size_ = 0;
}

}  // namespace pvrc
