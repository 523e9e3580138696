// script_compiler (library), file layer: trinkle::file.
#include "files/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/exceptions.h"
#include "files/path.h"

namespace trinkle {

// Holds either a descriptor or an internet file; fd stays -1 for the latter, so the destructor
// closes nothing twice.
struct file::Shared {
  int fd = -1;
  std::unique_ptr<parv::http_file> internet;
  ~Shared() {
    if (fd >= 0) ::close(fd);
  }
};

// The explicit reset releases the share while the guard still exists; left to the member's own
// destruction, it would come after the guard had gone.
file::~file() {
  pvrc::LastErrorGuard guard;
  shared_.reset();
}

bool file::isinternet() const { return shared_ && shared_->internet != nullptr; }

void file::fail(uint32_t code) const {
  if (isinternet()) throw parv::internet_file_exception(code, path_);
  throw parv::file_exception(code, path_);
}

// The new file is built in a local and moved into shared_ only on success, so each error return
// leaves this object closed and the local releases what it had opened. Other copies keep the file
// they share.
uint32_t file::open(const pvrc::TextString& path, unsigned access, creation how, unsigned mode) {
  shared_.reset();
  path_ = path;
  auto s = std::make_shared<Shared>();
  if (pvrc::PathIsInternet(path)) {
    if (access & write_access) return EROFS;
    uint32_t error = 0;
    s->internet = parv::http_file::open(path, kInternetWaitMs, error);
    // Zero would read as success, so a failure without a code becomes EIO.
    if (!s->internet) return error != 0 ? error : EIO;
  } else {
    int flags = O_CLOEXEC;
    if ((access & read_access) && (access & write_access))
      flags |= O_RDWR;
    else if (access & write_access)
      flags |= O_WRONLY;
    else
      flags |= O_RDONLY;
    if (how == creation::always) flags |= O_CREAT | O_TRUNC;
    if (how == creation::newonly) flags |= O_CREAT | O_EXCL;
    s->fd = ::open(path.narrow(), flags, mode);
    if (s->fd < 0) return static_cast<uint32_t>(errno);
    struct stat st;
    // POSIX lets a directory be opened for reading, so it is turned down here rather than at the
    // first read.
    if (fstat(s->fd, &st) == 0 && S_ISDIR(st.st_mode)) return EISDIR;
  }
  shared_ = std::move(s);
  return 0;
}

size_t file::read(void* buffer, int64_t count) {
  if (!shared_) fail(EBADF);
  // Both checks must come before the casts to size_t, which would turn a negative count into a
  // huge one.
  if (count == -1) count = 1;
  if (count < 0) fail(EINVAL);
  if (shared_->internet) return shared_->internet->read(buffer, static_cast<size_t>(count));
  size_t done = 0;
  auto* out = static_cast<char*>(buffer);
  // One system read may give fewer bytes than asked, as a pipe does, so only 0 counts as the end.
  while (done < static_cast<size_t>(count)) {
    ssize_t n = ::read(shared_->fd, out + done, static_cast<size_t>(count) - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(static_cast<uint32_t>(errno));
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

uint64_t file::size() {
  if (!shared_) fail(EBADF);
  if (shared_->internet) return shared_->internet->size();
  struct stat st;
  if (fstat(shared_->fd, &st) != 0) fail(static_cast<uint32_t>(errno));
  return static_cast<uint64_t>(st.st_size);
}

void file::close() {
  if (!shared_) return;
  // The last share closes the descriptor here, because the destructor of Shared drops the result
  // of close. Setting fd to -1 first keeps that destructor from closing it again, and resetting
  // before the call leaves errno as close set it.
  if (shared_.use_count() == 1 && shared_->fd >= 0) {
    int fd = shared_->fd;
    shared_->fd = -1;
    shared_.reset();
    if (::close(fd) != 0) fail(static_cast<uint32_t>(errno));
    return;
  }
  shared_.reset();
}

}  // namespace trinkle
