// filebytes.h - platform stand-in: a file's bytes read whole.
// Layer: platform stand-in (the operating system's file services).
//
// A reader that takes its input whole reads it here once, into room of the
// file's own size that is not cleared first: no stream buffer between, no
// copy of the bytes read so far each time the room doubles. On the build
// machines every page of fresh memory costs a fault's worth of time, so a
// text read through a doubling string touches about twice its own pages.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace platform {

struct FileBytes {
  std::unique_ptr<char[]> data;  // size bytes (null when size is 0)
  std::size_t size = 0;
};

// Reads the whole of path into bytes. 0 when it read to the end; else the
// system's error number: of the open (nothing read), EFBIG when the file
// holds more than limit bytes (bytes then holds at least limit + 1), or of
// a failed read (bytes holds what was read before it). A pipe or another
// file that tells no size is read to its end in steps.
int ReadFileBytes(const std::string& path, std::size_t limit, FileBytes& bytes);

}  // namespace platform
