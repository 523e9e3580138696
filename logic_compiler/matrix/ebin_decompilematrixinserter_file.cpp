// logic_compiler (library): the matrix test harness's file, read a piece at
// a time: the reader's room is a few pages whatever the text's size (a
// drawing's text can be a megabyte, and on the build machines every page
// of fresh memory costs as much as tens of thousands of instructions).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "matrix/ebin_decompilematrixinserter.h"

using logic_compiler::ReadResult;

namespace {

// The room a file is read in; a longer line gets more.
constexpr std::size_t kPieceBytes = 16u * 1024u;

}  // namespace

bool EBin_DecompileMatrixInserter::CramInFile(const std::string& path, _InstructionProxy* proxy,
                                              ReadResult& read) {
  // Only a regular file of at most the limit, and a reader that can start:
  // others go the whole text's way, with its answers.
  if (!proxy || !m_pHelper) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uintmax_t>(st.st_size) > logic_compiler::kMaxHarnessInputBytes) {
    ::close(fd);
    return false;
  }
  proxy->connectedLeft = proxy->connectedRight = 0;
  proxy->connectedTop = proxy->connectedBottom = 0;
  // The text a piece at a time, each piece its whole lines: a large text
  // costs the pages of its room, not of its size. A line longer than the
  // room gets more room.
  std::size_t room = kPieceBytes;
  auto bytes = std::make_unique_for_overwrite<char[]>(room);
  std::size_t held = 0;
  HarnessCursor cursor;
  for (;;) {
    if (held == room) {
      auto more = std::make_unique_for_overwrite<char[]>(room * 2);
      std::memcpy(more.get(), bytes.get(), held);
      bytes = std::move(more);
      room *= 2;
    }
    const ssize_t n = ::read(fd, bytes.get() + held, room - held);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the end, or a failed read: what came before is the text
    held += static_cast<std::size_t>(n);
    const auto* lf = static_cast<const char*>(::memrchr(bytes.get(), '\n', held));
    if (!lf) continue;
    const std::size_t lines = static_cast<std::size_t>(lf - bytes.get()) + 1;
    read = CramInPiece(&cursor, bytes.get(), lines, proxy, false);
    if (!read.Ok()) {
      ::close(fd);
      return true;
    }
    std::memmove(bytes.get(), bytes.get() + lines, held - lines);
    held -= lines;
  }
  ::close(fd);
  read = CramInPiece(&cursor, bytes.get(), held, proxy, true);
  return true;
}
