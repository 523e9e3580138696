// script_compiler (library), file layer: a read-only view of a whole file for
// the readers of object and library files. A local file of a known size is
// mapped (its pages are the system's file cache: nothing is copied or
// cleared); any other file, an internet file or a stream, is read into
// memory. An empty file is an empty view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "base/textstring.h"

namespace pvrc {

class MappedFileView {
 public:
  MappedFileView() = default;
  MappedFileView(const MappedFileView&) = delete;
  MappedFileView& operator=(const MappedFileView&) = delete;
  ~MappedFileView() { close(); }

  // Views size bytes from start (size 0: to the end). A part outside the file
  // and a file that cannot be read throw parv::file_exception.
  void open(const TextString& path, uint64_t start = 0, uint64_t size = 0);
  void close();

  // The part of interest.
  std::span<const std::byte> data() const { return {base() + start_, size_}; }
  std::span<const std::byte> whole() const { return {base(), total_}; }
  size_t size() const { return size_; }
  const TextString& path() const { return path_; }

 private:
  const std::byte* base() const { return mapped_ ? mapped_ : bytes_.get(); }
  // Maps the file of descriptor fd, total bytes long; false where the
  // system cannot (the file is then read).
  bool map(int fd, uint64_t total);

  // The whole file, mapped or as read (its room is read into, never
  // cleared first).
  const std::byte* mapped_ = nullptr;
  std::unique_ptr<std::byte[]> bytes_;
  size_t total_ = 0;
  size_t start_ = 0;
  size_t size_ = 0;
  TextString path_;
};

}  // namespace pvrc
