// script_compiler (library), file layer: a read-only view of a whole file for
// the readers of object and library files. The file is read into memory
// (local or internet alike); an empty file is an empty view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "base/textstring.h"

namespace pvrc {

class MappedFileView {
 public:
  // Views size bytes from start (size 0: to the end). A part outside the file
  // and a file that cannot be read throw parv::file_exception.
  void open(const TextString& path, uint64_t start = 0, uint64_t size = 0);
  void close();

  // The part of interest.
  std::span<const std::byte> data() const { return {bytes_.get() + start_, size_}; }
  size_t size() const { return size_; }

 private:
  // The whole file as read: its room is read into, never cleared first.
  std::unique_ptr<std::byte[]> bytes_;
  size_t start_ = 0;
  size_t size_ = 0;
};

}  // namespace pvrc
