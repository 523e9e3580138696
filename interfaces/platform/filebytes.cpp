// filebytes.cpp - platform stand-in: a file's bytes read whole (filebytes.h).
#include "platform/filebytes.h"

#include "platform/pages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace platform {
namespace {

// The step of a file that tells no size (a pipe, a terminal).
constexpr std::size_t kStep = 64 * 1024;

}  // namespace

int ReadFileBytes(const std::string& path, std::size_t limit, FileBytes& bytes) {
  bytes = FileBytes{};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st;
  // A regular file is read into room of its size and one byte more, so
  // that the read that finds its end needs no more room.
  std::size_t room = kStep;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0)
    room = std::min(static_cast<std::size_t>(st.st_size), limit) + 1;
  int error = 0;
  try {
    std::size_t cap = room;
    bytes.data = std::make_unique_for_overwrite<char[]>(cap);
    MakePagesPresent(bytes.data.get(), cap);
    for (;;) {
      if (bytes.size == cap) {
        // Grown to twice, by steps: only a file that tells no size (or one
        // that grew since) comes here.
        const std::size_t more = std::max(cap * 2, cap + kStep);
        auto bigger = std::make_unique_for_overwrite<char[]>(more);
        std::memcpy(bigger.get(), bytes.data.get(), bytes.size);
        bytes.data = std::move(bigger);
        cap = more;
      }
      const ssize_t n = ::read(fd, bytes.data.get() + bytes.size, cap - bytes.size);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = errno;
        break;
      }
      if (n == 0) break;
      bytes.size += static_cast<std::size_t>(n);
      if (bytes.size > limit) {
        error = EFBIG;
        break;
      }
    }
  } catch (const std::bad_alloc&) {
    error = ENOMEM;
  }
  ::close(fd);
  return error;
}

}  // namespace platform
