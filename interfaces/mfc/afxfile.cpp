// Class-library subset (platform stand-in): CFile over POSIX file
// descriptors and CMemFile over a vector.
#include "mfc/afxfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Implements one file interface twice: over a POSIX descriptor, and over a byte vector with its
// own position. The descriptor side leaves the position to the kernel and turns errno into a
// cause, which Open hands back through its error argument and the other calls throw. The memory
// side keeps its descriptor at -1, so the shared destructor closes nothing for it. Its reads,
// writes and seeks all work from pos_, which may lie past the end of the data until a write fills
// the gap.
int CauseFromErrno(int err) {
  switch (err) {
    case ENOENT:
      return CFileException::fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return CFileException::badPath;
    case EMFILE:
    case ENFILE:
      return CFileException::tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return CFileException::accessDenied;
    case ENOSPC:
      return CFileException::diskFull;
    case EINVAL:
      return CFileException::badSeek;
    default:
      return CFileException::genericException;
  }
}

}  // namespace

CFile::CFile() = default;

// With flags that do not include modeCreate the file must already exist. A throw here leaves no
// descriptor behind, since Open stores one only on success.
CFile::CFile(const char* path, UINT flags) {
  CFileException e;
  if (!Open(path, flags, &e)) throw e;
}

CFile::~CFile() {
  if (m_fd >= 0) ::close(m_fd);
}

// A file already open is closed first, and that Close can throw even though other failures return
// FALSE. After a failed open the object is closed but keeps the earlier file name.
BOOL CFile::Open(const char* path, UINT flags, CFileException* error) {
  if (m_fd >= 0) Close();
  if (!path || !*path) {
    if (error) *error = CFileException(CFileException::badPath, -1, path);
    return FALSE;
  }
  int oflags = O_CLOEXEC;
  // The low two bits choose the access; modeRead is 0, so it has no case of its own and falls to
  // the default. The share and type flags have no effect here.
  switch (flags & 3) {
    case modeWrite:
      oflags |= O_WRONLY;
      break;
    case modeReadWrite:
      oflags |= O_RDWR;
      break;
    default:
      oflags |= O_RDONLY;
      break;
  }
  if (flags & modeCreate) {
    oflags |= O_CREAT;
    if (!(flags & modeNoTruncate)) oflags |= O_TRUNC;
  }
  int fd = ::open(path, oflags, 0644);
  if (fd < 0) {
    if (error) *error = CFileException(CauseFromErrno(errno), errno, path);
    return FALSE;
  }
  struct stat st {};
  // POSIX lets a directory be opened read-only, so it is turned away here, before m_fd is set,
  // with the same cause a write open gets from EISDIR.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    if (error) *error = CFileException(CFileException::accessDenied, EISDIR, path);
    return FALSE;
  }
  m_fd = fd;
  m_strFileName = path;
  return TRUE;
}

UINT CFile::Read(void* buffer, UINT count) {
  if (m_fd < 0) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
  UINT done = 0;
  auto* p = static_cast<char*>(buffer);
  // A single read may return fewer bytes than asked, so the loop goes on until count is reached or
  // read gives 0 at the end of the file; a signal merely repeats the call.
  while (done < count) {
    ssize_t n = ::read(m_fd, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      AfxThrowFileException(CauseFromErrno(errno), errno, m_strFileName);
    }
    if (n == 0) break;
    done += static_cast<UINT>(n);
  }
  return done;
}

// Loops over partial writes; when an error throws midway, the bytes already written stay in the
// file and the position has moved past them.
void CFile::Write(const void* buffer, UINT count) {
  if (m_fd < 0) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
  UINT done = 0;
  const auto* p = static_cast<const char*>(buffer);
  while (done < count) {
    ssize_t n = ::write(m_fd, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      AfxThrowFileException(CauseFromErrno(errno), errno, m_strFileName);
    }
    done += static_cast<UINT>(n);
  }
}

std::uint64_t CFile::Seek(std::int64_t offset, UINT from) {
  if (m_fd < 0) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
  int whence = from == current ? SEEK_CUR : (from == end ? SEEK_END : SEEK_SET);
  off_t r = ::lseek(m_fd, static_cast<off_t>(offset), whence);
  if (r < 0) AfxThrowFileException(CFileException::badSeek, errno, m_strFileName);
  return static_cast<std::uint64_t>(r);
}

std::uint64_t CFile::GetLength() const {
  if (m_fd < 0) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
  struct stat st {};
  if (::fstat(m_fd, &st) != 0) AfxThrowFileException(CauseFromErrno(errno), errno, m_strFileName);
  return static_cast<std::uint64_t>(st.st_size);
}

void CFile::SetLength(std::uint64_t length) {
  if (m_fd < 0) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
  if (::ftruncate(m_fd, static_cast<off_t>(length)) != 0)
    AfxThrowFileException(CauseFromErrno(errno), errno, m_strFileName);
}

std::uint64_t CFile::GetPosition() const {
  if (m_fd < 0) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
  off_t r = ::lseek(m_fd, 0, SEEK_CUR);
  if (r < 0) AfxThrowFileException(CFileException::badSeek, errno, m_strFileName);
  return static_cast<std::uint64_t>(r);
}

void CFile::Flush() {
  if (m_fd >= 0) ::fsync(m_fd);
}

void CFile::Close() {
  if (m_fd >= 0) {
    int r = ::close(m_fd);
    // Cleared before the throw, so that the destructor or a later Close does not close the same
    // descriptor number again.
    m_fd = -1;
    if (r != 0) AfxThrowFileException(CauseFromErrno(errno), errno, m_strFileName);
  }
}

// Unlike Close it ignores a failing close and never throws.
void CFile::Abort() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

void CFile::Remove(const char* path) {
  if (!path || ::unlink(path) != 0) AfxThrowFileException(CauseFromErrno(errno), errno, path);
}

void CFile::Rename(const char* from, const char* to) {
  if (!from || !to || std::rename(from, to) != 0)
    AfxThrowFileException(CauseFromErrno(errno), errno, from);
}

// ---------------------------------------------------------------------------

CMemFile::CMemFile(UINT growBytes) : grow_(growBytes ? growBytes : 1024) {
  m_fd = -1;
  // Makes AsMemFile return this object, which is how callers holding a CFile pointer find the
  // memory file.
  m_memFile = this;
}

CMemFile::CMemFile(const BYTE* buffer, UINT size, UINT growBytes) : CMemFile(growBytes) {
  Attach(buffer, size, growBytes);
}

UINT CMemFile::Read(void* buffer, UINT count) {
  // The position may be past the end after a Seek; testing that first keeps the unsigned
  // subtraction below from wrapping.
  if (pos_ >= data_.size() || count == 0) return 0;
  std::uint64_t avail = data_.size() - pos_;
  UINT n = avail < count ? static_cast<UINT>(avail) : count;
  std::memcpy(buffer, data_.data() + pos_, n);
  pos_ += n;
  return n;
}

// Small appends into spare capacity finish in AppendInRoom; the rest handles growth, overwriting
// and gaps. A write from position 15 of 4 bytes into a 10-byte file resizes it to 19, with bytes
// 10 to 14 zero.
void CMemFile::Write(const void* buffer, UINT count) {
  if (AppendInRoom(buffer, count)) return;
  if (count == 0) return;
  std::uint64_t endPos = pos_ + count;
  // Keeps the file within 32 bits of length, the same limit AppendInRoom tests; nothing has been
  // changed when this throws.
  if (endPos > std::numeric_limits<std::uint32_t>::max())
    AfxThrowFileException(CFileException::diskFull, -1, m_strFileName);
  if (endPos > data_.size()) {
    if (endPos > data_.capacity()) {
      // Whole steps of the grow size, but at least doubling: a block file
      // written a word at a time would otherwise be copied once per step.
      std::uint64_t want = ((endPos + grow_ - 1) / grow_) * grow_;
      // With a grow size of 1024 and a full capacity of 4096, an end at 4097 rounds up to 5120,
      // and doubling raises that to 8192.
      want = std::max<std::uint64_t>(want, 2 * static_cast<std::uint64_t>(data_.capacity()));
      data_.reserve(static_cast<size_t>(want));
    }
    if (pos_ == data_.size()) {  // appended: the bytes go in without zeroing first
      const auto* bytes = static_cast<const unsigned char*>(buffer);
      data_.insert(data_.end(), bytes, bytes + count);
      pos_ = endPos;
      return;
    }
    data_.resize(static_cast<size_t>(endPos));
  }
  std::memcpy(data_.data() + pos_, buffer, count);
  pos_ = endPos;
}

std::uint64_t CMemFile::Seek(std::int64_t offset, UINT from) {
  std::int64_t base = from == current ? static_cast<std::int64_t>(pos_)
                      : from == end   ? static_cast<std::int64_t>(data_.size())
                                      : 0;
  std::int64_t target = base + offset;
  if (target < 0) AfxThrowFileException(CFileException::badSeek, -1, m_strFileName);
  pos_ = static_cast<std::uint64_t>(target);
  return pos_;
}

// Growing adds zero bytes and leaves the position alone; shrinking pulls a position beyond the new
// end back to it.
void CMemFile::SetLength(std::uint64_t length) {
  data_.resize(static_cast<size_t>(length));
  if (pos_ > length) pos_ = length;
}

// Discards the content and its storage, yet the object stays usable: a later Write starts an empty
// file again.
void CMemFile::Close() {
  data_.clear();
  data_.shrink_to_fit();
  pos_ = 0;
}

// A null buffer gives an empty file whatever size says, and a growBytes of 0 keeps the current
// grow size.
void CMemFile::Attach(const BYTE* buffer, UINT size, UINT growBytes) {
  if (growBytes) grow_ = growBytes;
  data_.assign(buffer, buffer + (buffer ? size : 0));
  pos_ = 0;
}

void CMemFile::Adopt(std::vector<BYTE>&& bytes) {
  data_ = std::move(bytes);
  pos_ = data_.size();
}

BYTE* CMemFile::Detach() {
  BYTE* out = nullptr;
  if (!data_.empty()) {
    out = static_cast<BYTE*>(std::malloc(data_.size()));
    // Thrown before the content is cleared, so a failed allocation leaves the file as it was.
    if (!out) AfxThrowMemoryException();
    std::memcpy(out, data_.data(), data_.size());
  }
  data_.clear();
  pos_ = 0;
  return out;
}
