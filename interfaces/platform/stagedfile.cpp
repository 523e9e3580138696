// stagedfile.cpp - platform stand-in: replacing a file as a whole.
#include "platform/stagedfile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// Links followed before giving up, as the kernel's own limit for a path.
constexpr int kMaxLinks = 40;

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The process's umask without changing it (reading it with umask() would
// change it for a moment under every other thread).
mode_t CurrentUmask() {
  if (FILE* f = std::fopen("/proc/self/status", "re")) {
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      if (std::strncmp(line, "Umask:", 6) == 0) {
        std::fclose(f);
        return static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8) & 0777);
      }
    }
    std::fclose(f);
  }
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

bool WriteAll(int fd, const void* data, std::size_t size, int& error) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    if (n == 0) {
      error = EIO;
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

struct Fault {
  StagedStep step = StagedStep::kCreate;
  int error = 0;
  int skip = 0;
};
thread_local Fault fault;
thread_local StagedBatch* openBatch = nullptr;

// Flushes a folder, so that the renames in it last.
void FlushFolder(const std::string& folder) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

// The rename of a finished temporary, and (unless flush is false) the
// folder's flush after it.
bool RenameIntoPlace(const std::string& temporary, const std::string& target, int& error,
                     bool flush = true) {
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    error = errno;
    return false;
  }
  if (flush) FlushFolder(FolderOf(target));
  return true;
}

// Whether the injected fault strikes this step.
bool Injected(StagedStep step, int& error) {
  if (fault.error == 0 || fault.step != step) return false;
  if (fault.skip-- > 0) return false;
  error = fault.error;
  fault.error = 0;
  return true;
}

}  // namespace

void SetStagedFileFault(StagedStep step, int error, int skip) { fault = {step, error, skip}; }

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

bool SameFile(const std::string& a, const std::string& b) {
  const auto ia = IdentityOf(a);
  const auto ib = IdentityOf(b);
  return ia && ib && *ia == *ib;
}

std::string ResolveOutputPath(const std::string& path) {
  std::string current = path;
  for (int i = 0; i < kMaxLinks; ++i) {
    struct stat st;
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
    const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) return current;
    link.resize(static_cast<std::size_t>(n));
    current = link.front() == '/' ? link : FolderOf(current) + "/" + link;
  }
  return current;
}

std::string OutputPathProblem(const std::string& path) {
  if (path.empty()) return "is an empty file name";
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return "";
    return ErrorText(errno);
  }
  if (S_ISDIR(st.st_mode)) return "is a directory";
  if (!S_ISREG(st.st_mode)) return "is not a regular file";
  return "";
}

std::string ErrorText(int error) {
  char buffer[256];
  // The GNU strerror_r returns its text, which need not be in the buffer.
  return ::strerror_r(error, buffer, sizeof buffer);
}

// ---- temporaries on disk, for a stop by a signal ---------------------------

namespace {

// Temporaries that exist on disk now. A slot is claimed (1) while its path
// is written and ready (2) once the path is whole; the signal handler reads
// ready slots only. More temporaries at once than slots are not tracked.
struct TrackedTemporary {
  std::atomic<int> state{0};  // 0 free, 1 claimed, 2 ready
  char path[4096];
};
TrackedTemporary tracked[64];

void Track(const std::string& path) {
  if (path.size() >= sizeof tracked[0].path) return;
  for (TrackedTemporary& t : tracked) {
    int expected = 0;
    if (!t.state.compare_exchange_strong(expected, 1)) continue;
    std::memcpy(t.path, path.c_str(), path.size() + 1);
    t.state.store(2);
    return;
  }
}

void Untrack(const std::string& path) {
  for (TrackedTemporary& t : tracked)
    if (t.state.load() == 2 && path == t.path) t.state.store(0);
}

extern "C" void RemoveTrackedAndStop(int signal) {
  for (TrackedTemporary& t : tracked)
    if (t.state.load() == 2) ::unlink(t.path);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

void RemoveTemporariesOnStop() {
  struct sigaction sa {};
  sa.sa_handler = RemoveTrackedAndStop;
  sigemptyset(&sa.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(s, &sa, nullptr);
}

StagedFile::StagedFile(std::string target) : target_(std::move(target)) {}

StagedFile::~StagedFile() { Discard(); }

bool StagedFile::Fail(int error) {
  error_ = error ? error : EIO;
  return false;
}

bool StagedFile::Create() {
  Discard();
  committed_ = false;
  finished_ = false;
  error_ = 0;
  if (target_.empty()) return Fail(ENOENT);
  if (int injected = 0; Injected(StagedStep::kCreate, injected)) return Fail(injected);
  resolved_ = ResolveOutputPath(target_);
  struct stat st;
  if (::stat(resolved_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return Fail(EISDIR);
    if (!S_ISREG(st.st_mode)) return Fail(EINVAL);
  } else if (errno != ENOENT) {
    return Fail(errno);
  }
  std::string name = FolderOf(resolved_) + "/." + NameOf(resolved_) + ".XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return Fail(errno);
  fd_ = fd;
  temp_ = std::move(name);
  Track(temp_);
  return true;
}

bool StagedFile::Write(const void* data, std::size_t size) {
  if (fd_ < 0) return Fail(EBADF);
  int error = 0;
  if (Injected(StagedStep::kWrite, error)) return Fail(error);
  if (size == 0) return true;
  if (!WriteAll(fd_, data, size, error)) return Fail(error);
  return true;
}

bool StagedFile::Finish(bool sync) {
  if (finished_) return true;
  if (fd_ < 0) return Fail(EBADF);
  struct stat st;
  const mode_t mode = ::stat(resolved_.c_str(), &st) == 0 && S_ISREG(st.st_mode)
                          ? (st.st_mode & 07777)
                          : (0666 & ~CurrentUmask());
  int error = 0;
  if (::fchmod(fd_, mode) != 0) error = errno;
  if (!error && sync && ::fsync(fd_) != 0) error = errno;
  if (::close(fd_) != 0 && !error) error = errno;
  fd_ = -1;
  if (error) return Fail(error);
  finished_ = true;
  return true;
}

bool StagedFile::Commit() {
  if (committed_) return true;
  if (temp_.empty()) return Fail(EBADF);
  if (!finished_ && !Finish()) return false;
  if (openBatch) {
    openBatch->staged_.push_back({temp_, resolved_});
    committed_ = true;
    temp_.clear();
    return true;
  }
  if (int injected = 0; Injected(StagedStep::kCommit, injected)) return Fail(injected);
  int error = 0;
  if (!RenameIntoPlace(temp_, resolved_, error)) return Fail(error);
  Untrack(temp_);
  committed_ = true;
  temp_.clear();
  return true;
}

StagedBatch::StagedBatch() : outer_(openBatch) { openBatch = this; }

StagedBatch::~StagedBatch() {
  for (const Staged& s : staged_) {
    ::unlink(s.temporary.c_str());
    Untrack(s.temporary);
  }
  if (openBatch == this) openBatch = outer_;
}

bool StagedBatch::CommitAll() {
  if (openBatch == this) openBatch = outer_;
  std::vector<Staged> staged;
  staged.swap(staged_);
  bool ok = true;
  // Each folder that took a file is flushed once, after the renames: a run
  // of many blocks places several files in each folder.
  std::vector<std::string> folders;
  for (const Staged& s : staged) {
    if (!ok) {
      ::unlink(s.temporary.c_str());
      Untrack(s.temporary);
      continue;
    }
    int error = 0;
    if (Injected(StagedStep::kCommit, error) ||
        !RenameIntoPlace(s.temporary, s.target, error, false)) {
      ::unlink(s.temporary.c_str());
      error_ = error;
      failed_ = s.target;
      ok = false;
    } else if (std::string folder = FolderOf(s.target);
               std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(std::move(folder));
    }
    Untrack(s.temporary);
  }
  std::vector<std::string> removals;
  removals.swap(removals_);
  if (ok)
    for (const std::string& path : removals)
      if (::unlink(path.c_str()) == 0) FlushFolder(FolderOf(path));
  for (const std::string& folder : folders) FlushFolder(folder);
  return ok;
}

void RemoveWithBatch(const std::string& path) {
  if (openBatch) {
    openBatch->removals_.push_back(path);
    return;
  }
  if (::unlink(path.c_str()) == 0) FlushFolder(FolderOf(path));
}

void StagedFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!committed_ && !temp_.empty()) {
    ::unlink(temp_.c_str());
    Untrack(temp_);
  }
  temp_.clear();
}

bool WriteWholeFile(const std::string& path, const void* data, std::size_t size, int* error) {
  StagedFile file(path);
  const bool ok = file.Create() && file.Write(data, size) && file.Commit();
  if (error) *error = ok ? 0 : file.Error();
  return ok;
}

}  // namespace platform
