// stagedfile.cpp - platform stand-in: replacing a file as a whole.
#include "platform/stagedfile.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/stopsignals.h"

namespace platform {

// ---- temporaries on disk, for a stop by a signal ---------------------------

// Every temporary that exists on disk now, however many, for the signal
// handler. The nodes form a list that only grows at its head and whose
// nodes are never freed: a node is reused once its temporary is gone. The
// handler allocates nothing and takes no lock; it walks the list and
// removes the files of the nodes marked ready. A node is claimed (1) while
// its name is written and ready (2) once the name is a file on disk; a
// folder a run made (FolderRecord) is marked 3, and removed after the files
// while it is empty. Each node names its file in a handle on the folder
// that holds it (opened before the file was made there), so that the file
// is found there even when the folder was renamed or moved meanwhile.
struct TrackedTemporary {
  std::atomic<TrackedTemporary*> next{nullptr};
  std::atomic<int> state{0};      // 0 free, 1 claimed, 2 ready, 3 a folder made
  std::size_t capacity = 0;       // bytes of path, the terminating zero included
  std::unique_ptr<char[]> path;   // the whole path, as messages name it
  int folder = AT_FDCWD;          // the handle on its folder, or AT_FDCWD
  std::size_t nameAt = 0;         // where its name in that folder starts in path
};

namespace {

std::atomic<TrackedTemporary*> trackedHead{nullptr};
static_assert(std::atomic<TrackedTemporary*>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

constexpr int kStateClaimed = 1;
constexpr int kStateReady = 2;
constexpr int kStateFolder = 3;

// A claimed node with room for size bytes: a free one of the list, or a new
// one put at its head. Null when memory is out.
TrackedTemporary* ClaimNode(std::size_t size) {
  for (TrackedTemporary* t = trackedHead.load(std::memory_order_acquire); t;
       t = t->next.load(std::memory_order_acquire)) {
    if (t->capacity < size) continue;
    int expected = 0;
    if (t->state.compare_exchange_strong(expected, kStateClaimed)) {
      t->folder = AT_FDCWD;  // no handle of its own yet
      t->nameAt = 0;
      return t;
    }
  }
  std::unique_ptr<TrackedTemporary> owned(new (std::nothrow) TrackedTemporary);
  if (!owned) return nullptr;
  owned->capacity = std::max<std::size_t>(size, 256);
  owned->path.reset(new (std::nothrow) char[owned->capacity]);
  if (!owned->path) return nullptr;
  // From here on the list holds the node, never to be freed (see above).
  TrackedTemporary* const node = owned.release();
  node->state.store(kStateClaimed);
  TrackedTemporary* head = trackedHead.load(std::memory_order_acquire);
  do {
    node->next.store(head, std::memory_order_relaxed);
  } while (!trackedHead.compare_exchange_weak(head, node, std::memory_order_acq_rel));
  return node;
}

// The handles on the folders that hold a tracked file, one a folder
// however many files it holds, closed when its last file is untracked.
struct FolderHandle {
  FileIdentity id;
  int fd = -1;
  int users = 0;
};
std::mutex handlesMutex;
std::vector<FolderHandle>& FolderHandles() {
  static std::vector<FolderHandle> handles;
  return handles;
}

// A handle on the folder at path (O_PATH: a folder that may not be read
// is still one to make files in). AT_FDCWD when the process has no
// descriptor left (its files are then named by their whole paths); -1,
// with errno, when the folder cannot be reached.
int AcquireFolder(const std::string& path) {
  const int fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno == EMFILE || errno == ENFILE ? AT_FDCWD : -1;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return AT_FDCWD;
  }
  const FileIdentity id{st.st_dev, st.st_ino};
  std::lock_guard<std::mutex> guard(handlesMutex);
  for (FolderHandle& h : FolderHandles()) {
    if (h.id != id) continue;
    ++h.users;
    ::close(fd);
    return h.fd;
  }
  FolderHandles().push_back({id, fd, 1});
  return fd;
}

void ReleaseFolder(int fd) {
  if (fd < 0) return;
  std::lock_guard<std::mutex> guard(handlesMutex);
  std::vector<FolderHandle>& handles = FolderHandles();
  for (auto at = handles.begin(); at != handles.end(); ++at) {
    if (at->fd != fd) continue;
    if (--at->users == 0) {
      ::close(at->fd);
      handles.erase(at);
    }
    return;
  }
}

// Writes the node's path, folder + "/" + name (name alone for no folder),
// with the handle on folder.
void NameNode(TrackedTemporary* node, const std::string& folder, const std::string& name,
              int handle) {
  const std::string whole = folder.empty()  ? name
                            : folder == "/" ? "/" + name
                                            : folder + "/" + name;
  std::memcpy(node->path.get(), whole.c_str(), whole.size() + 1);
  node->folder = handle;
  node->nameAt = handle == AT_FDCWD ? 0 : whole.size() - name.size();
}

// The node's name in its folder's handle.
const char* NodeName(const TrackedTemporary* node) { return node->path.get() + node->nameAt; }

// Removes the node's file (or folder) from its folder.
int UnlinkNode(const TrackedTemporary* node, int flags = 0) {
  return ::unlinkat(node->folder, NodeName(node), flags);
}

// The node is free again; its folder's handle is let go. The handle is
// read before the node is freed, since another thread may claim it then.
void Untrack(TrackedTemporary* node) {
  if (!node) return;
  const int handle = node->folder;
  node->state.store(0, std::memory_order_release);
  ReleaseFolder(handle);
}

}  // namespace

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
thread_local FolderRecord* openRecord = nullptr;

// The test seams of a stop and of a failing rename (below).
void SeamStep(int step);
bool SeamRenameFails();

// Flushes a temporary of ours to disk.
bool FlushFile(const TrackedTemporary* temporary, int& error) {
  const int fd = ::openat(temporary->folder, NodeName(temporary), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    error = errno;
    return false;
  }
  const bool ok = ::fsync(fd) == 0;
  if (!ok) error = errno;
  ::close(fd);
  return ok;
}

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
bool RenameIntoPlace(const TrackedTemporary* temporary, const std::string& target, int& error,
                     bool flush = true) {
  if (SeamRenameFails()) {
    error = EIO;
    return false;
  }
  if (::renameat(temporary->folder, NodeName(temporary), AT_FDCWD, target.c_str()) != 0) {
    error = errno;
    return false;
  }
  if (flush) FlushFolder(FolderOf(target));
  SeamStep(1);
  return true;
}

// The rename of a finished temporary of a batch over its target: an
// existing file is swapped with it where the system can swap two names (the
// temporary's name then holds the earlier file, so that the rename can be
// undone), else it is replaced. *swapped says which; *existed whether a
// file stood there.
bool PlaceOfBatch(const TrackedTemporary* temporary, const std::string& target, bool& swapped,
                  bool& existed, int& error) {
  struct stat st;
  existed = ::lstat(target.c_str(), &st) == 0;
  if (SeamRenameFails()) {
    error = EIO;
    return false;
  }
  swapped = existed && S_ISREG(st.st_mode) &&
            ::renameat2(temporary->folder, NodeName(temporary), AT_FDCWD, target.c_str(),
                        RENAME_EXCHANGE) == 0;
  if (!swapped &&
      ::renameat(temporary->folder, NodeName(temporary), AT_FDCWD, target.c_str()) != 0) {
    error = errno;
    return false;
  }
  SeamStep(1);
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

// ---- the stop by a signal -----------------------------------------------------

namespace {

// The handler of the stop signals: removes every temporary on disk, then
// the folders the run made while they are empty, then ends the process as
// the signal would have. Async-signal-safe: it walks the list and makes
// system calls, nothing else.
extern "C" void RemoveTrackedAndStop(int signal, siginfo_t* info, void*) {
  const int saved = errno;
  for (TrackedTemporary* t = trackedHead.load(std::memory_order_acquire); t;
       t = t->next.load(std::memory_order_acquire))
    if (t->state.load(std::memory_order_acquire) == kStateReady) UnlinkNode(t);
  // Then the folders the run made, in passes: a folder empties when the
  // folders made inside it are gone, wherever the list holds them.
  for (bool removed = true; removed;) {
    removed = false;
    for (TrackedTemporary* t = trackedHead.load(std::memory_order_acquire); t;
         t = t->next.load(std::memory_order_acquire))
      if (t->state.load(std::memory_order_acquire) == kStateFolder &&
          UnlinkNode(t, AT_REMOVEDIR) == 0) {
        t->state.store(0, std::memory_order_release);
        removed = true;
      }
  }
  EndWithSignal(signal, info);
  errno = saved;
}

// How many names a new temporary tries before it gives up: each is one of
// 62^6, so that only a folder full of names like it meets a second try.
constexpr int kMaxNameTries = 100;

// Puts six letters and digits, chosen at random, at x.
void FillUnique(char* x) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static constexpr std::size_t kCount = sizeof kLetters - 1;
  unsigned char bytes[6];
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    // No random bytes to be had: the clock, the process and a count.
    static std::atomic<std::uint64_t> count{0};
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t v = static_cast<std::uint64_t>(now.tv_nsec) ^
                      (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
                      (static_cast<std::uint64_t>(::getpid()) << 20);
    v += count.fetch_add(0x9E3779B97F4A7C15ULL);
    v ^= v >> 29;
    v *= 0xBF58476D1CE4E5B9ULL;
    for (unsigned char& b : bytes) {
      b = static_cast<unsigned char>(v);
      v >>= 8;
    }
  }
  for (std::size_t i = 0; i < sizeof bytes; ++i) x[i] = kLetters[bytes[i] % kCount];
}

// The longest name the folder takes; NAME_MAX when it does not say.
std::size_t NameLimit(const std::string& folder) {
  errno = 0;
  const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
}

// The name of a temporary of `name` in a folder taking names of at most
// `limit` bytes: "." + name + ".XXXXXX", the name cut (at a UTF-8 character
// boundary where it has one) so that the whole fits. The six X's are made
// unique by FillUnique.
std::string TemporaryName(const std::string& name, std::size_t limit) {
  static constexpr std::size_t kAdded = std::char_traits<char>::length("..XXXXXX");
  std::string kept = name;
  if (limit > kAdded && kept.size() > limit - kAdded) {
    std::size_t keep = limit - kAdded;
    std::size_t back = keep;
    while (back > 0 && back > keep - 3 && (static_cast<unsigned char>(kept[back]) & 0xC0) == 0x80)
      --back;
    if ((static_cast<unsigned char>(kept[back]) & 0xC0) == 0x80 || back == 0) back = keep;
    kept.resize(back);
  }
  return "." + kept + ".XXXXXX";
}

// Test seam of a stop: PLC_TEST_SIGNAL_AT=SIGNAL:STEP:N (SIGNAL a number or
// a name such as SIGINT or RTMIN+1, see SignalNumber) raises SIGNAL right
// after the N-th temporary is created (STEP "create") or the N-th file is
// renamed into place (STEP "rename") in this process, so that tests stop a
// host at an exact point instead of racing a signal against it.
struct SignalSeam {
  int signal = 0;
  int step = -1;  // 0 create, 1 rename
  long at = 0;
  std::atomic<long> count[2]{};
};
SignalSeam& Seam() {
  static SignalSeam seam;
  static const bool read = [] {
    const char* text = std::getenv("PLC_TEST_SIGNAL_AT");
    char name[16] = {};
    char step[16] = {};
    long at = 0;
    const int signal = text && std::sscanf(text, "%15[A-Za-z0-9+-]:%15[a-z]:%ld", name, step, &at) == 3
                           ? SignalNumber(name)
                           : 0;
    if (signal > 0 && at > 0) {
      seam.signal = signal;
      seam.step = std::strcmp(step, "create") == 0 ? 0 : std::strcmp(step, "rename") == 0 ? 1 : -1;
      seam.at = at;
    }
    return true;
  }();
  (void)read;
  return seam;
}
// Test seam of a failing rename: PLC_TEST_FAIL_AT=rename:N makes the N-th
// rename of a file into place in this process fail with EIO, so that tests
// reach a run's failure after some of its files were renamed.
bool SeamRenameFails() {
  static const long at = [] {
    const char* text = std::getenv("PLC_TEST_FAIL_AT");
    long n = 0;
    return text && std::sscanf(text, "rename:%ld", &n) == 1 && n > 0 ? n : 0L;
  }();
  static std::atomic<long> count{0};
  return at > 0 && count.fetch_add(1) + 1 == at;
}

void SeamStep(int step) {
  SignalSeam& seam = Seam();
  if (seam.step != step) return;
  if (seam.count[step].fetch_add(1) + 1 == seam.at) ::raise(seam.signal);
}

}  // namespace

void RemoveTemporariesOnStop() { InstallStopHandler(RemoveTrackedAndStop); }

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
  unflushed_ = false;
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
  // The temporary's name fits the folder's limit whatever the target's
  // length. It is made in a handle on the folder, which names it until it
  // is gone. Its node is claimed before the file exists, and the stop
  // signals wait until the node names it, so that a stop never misses it.
  const std::string folder = FolderOf(resolved_);
  const std::string name = TemporaryName(NameOf(resolved_), NameLimit(folder));
  TrackedTemporary* node = ClaimNode(folder.size() + 1 + name.size() + 1);
  if (!node) return Fail(ENOMEM);
  const int handle = AcquireFolder(folder);
  if (handle == -1) {
    const int error = errno;
    Untrack(node);
    return Fail(error);
  }
  NameNode(node, folder, name, handle);
  char* const unique = node->path.get() + std::strlen(node->path.get()) - 6;
  const sigset_t stops = StopSignalSet();
  int fd = -1;
  int error = 0;
  for (int attempt = 0; fd < 0 && attempt < kMaxNameTries; ++attempt) {
    FillUnique(unique);
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &stops, &previous);
    fd = ::openat(node->folder, NodeName(node), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    error = errno;
    if (fd >= 0) node->state.store(kStateReady, std::memory_order_release);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (fd < 0 && error != EEXIST) break;
  }
  if (fd < 0) {
    Untrack(node);
    return Fail(error);
  }
  fd_ = fd;
  temp_ = node->path.get();
  tracked_ = node;
  SeamStep(0);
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
  // In a batch the data is sent now and the flush left to CommitAll, which
  // opens the file again to read; where the system cannot send it so, or
  // the file's mode will not let its owner read it, it is flushed now.
  unflushed_ = !error && sync && openBatch && (mode & S_IRUSR) != 0 &&
               ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE) == 0;
  if (!error && sync && !unflushed_ && ::fsync(fd_) != 0) error = errno;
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
    openBatch->staged_.push_back({resolved_, tracked_, unflushed_});
    tracked_ = nullptr;
    committed_ = true;
    temp_.clear();
    return true;
  }
  if (int injected = 0; Injected(StagedStep::kCommit, injected)) return Fail(injected);
  int error = 0;
  if (unflushed_ && !FlushFile(tracked_, error)) return Fail(error);
  unflushed_ = false;
  if (!RenameIntoPlace(tracked_, resolved_, error)) return Fail(error);
  Untrack(tracked_);
  tracked_ = nullptr;
  committed_ = true;
  temp_.clear();
  return true;
}


StagedBatch::StagedBatch() : outer_(openBatch) { openBatch = this; }

StagedBatch::~StagedBatch() {
  for (const Staged& s : staged_) {
    UnlinkNode(s.tracked);
    Untrack(s.tracked);
  }
  if (openBatch == this) openBatch = outer_;
}

bool StagedBatch::CommitAll() {
  if (openBatch == this) openBatch = outer_;
  std::vector<Staged> staged;
  staged.swap(staged_);
  bool ok = true;
  // Every file lasting before any is renamed: a flush that fails leaves
  // every earlier file as it was.
  for (const Staged& s : staged) {
    if (!s.unflushed) continue;
    if (int error = 0; !FlushFile(s.tracked, error)) {
      error_ = error;
      failed_ = s.target;
      ok = false;
      break;
    }
  }
  // The folders that take a file or lose one, each locked once (in the
  // order of their identities, so that two batches over the same folders
  // never wait for each other) while the files are renamed.
  std::vector<FileIdentity> lockOrder;
  std::vector<std::string> lockFolders;
  const auto addFolder = [&](const std::string& folder) {
    const std::optional<FileIdentity> id = IdentityOf(folder);
    if (!id || std::find(lockOrder.begin(), lockOrder.end(), *id) != lockOrder.end()) return;
    lockOrder.push_back(*id);
    lockFolders.push_back(folder);
  };
  if (ok) {
    for (const Staged& s : staged) addFolder(FolderOf(s.target));
    for (const std::string& path : removals_) addFolder(FolderOf(path));
  }
  std::vector<std::size_t> order(lockFolders.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return std::pair(lockOrder[a].device, lockOrder[a].inode) <
           std::pair(lockOrder[b].device, lockOrder[b].inode);
  });
  std::vector<std::unique_ptr<FolderLock>> locks;
  for (std::size_t i : order) locks.push_back(std::make_unique<FolderLock>(lockFolders[i], true));
  // A stop never parts the batch: the stop signals wait while the files are
  // renamed, and one that came meanwhile is dropped, since it found the run
  // over (every file in place, or every earlier file after a failed
  // rename), and the run's status says so.
  const sigset_t stops = StopSignalSet();
  sigset_t previous;
  ::pthread_sigmask(SIG_BLOCK, &stops, &previous);
  // Each folder that took a file is flushed once, after the renames: a run
  // of many blocks places several files in each folder.
  std::vector<std::string> folders;
  struct Placed {
    const Staged* staged;
    bool swapped, existed;
  };
  std::vector<Placed> placed;
  for (const Staged& s : staged) {
    if (!ok) {
      UnlinkNode(s.tracked);
      Untrack(s.tracked);
      continue;
    }
    int error = 0;
    bool swapped = false, existed = false;
    if (Injected(StagedStep::kCommit, error) ||
        !PlaceOfBatch(s.tracked, s.target, swapped, existed, error)) {
      UnlinkNode(s.tracked);
      Untrack(s.tracked);
      error_ = error;
      failed_ = s.target;
      ok = false;
      // The files renamed before go back: the earlier file where it was
      // swapped out, none where there was none. (A file replaced where the
      // system cannot swap names stays new.)
      for (auto at = placed.rbegin(); at != placed.rend(); ++at) {
        const Staged& p = *at->staged;
        if (at->swapped) {
          if (::renameat2(p.tracked->folder, NodeName(p.tracked), AT_FDCWD, p.target.c_str(),
                          RENAME_EXCHANGE) == 0)
            UnlinkNode(p.tracked);
        } else if (!at->existed) {
          ::unlink(p.target.c_str());
        }
        Untrack(p.tracked);
      }
      placed.clear();
      continue;
    }
    placed.push_back({&s, swapped, existed});
    if (std::string folder = FolderOf(s.target);
        std::find(folders.begin(), folders.end(), folder) == folders.end())
      folders.push_back(std::move(folder));
  }
  // The earlier files swapped out go.
  for (const Placed& p : placed) {
    if (p.swapped) UnlinkNode(p.staged->tracked);
    Untrack(p.staged->tracked);
  }
  std::vector<std::string> removals;
  removals.swap(removals_);
  if (ok)
    for (const std::string& path : removals)
      if (::unlink(path.c_str()) == 0) FlushFolder(FolderOf(path));
  sigset_t pending;
  if (::sigpending(&pending) == 0) {
    for (int signal : StopSignals()) {
      if (!sigismember(&stops, signal) || !sigismember(&pending, signal) ||
          sigismember(&previous, signal))
        continue;
      sigset_t one;
      sigemptyset(&one);
      sigaddset(&one, signal);
      const timespec now{};
      ::sigtimedwait(&one, nullptr, &now);
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  for (const std::string& folder : folders) FlushFolder(folder);
  locks.clear();
  return ok;
}

// ---- folder locks -------------------------------------------------------------

namespace {

// The folder locks this process holds: one descriptor a folder, with the
// count of each kind held on it.
struct HeldFolder {
  FileIdentity id;
  int fd = -1;
  int shared = 0, exclusive = 0;
};
std::mutex heldMutex;
std::vector<HeldFolder>& HeldFolders() {
  static std::vector<HeldFolder> held;
  return held;
}

bool LockDescriptor(int fd, int operation) {
  while (::flock(fd, operation) != 0)
    if (errno != EINTR) return false;
  return true;
}

}  // namespace

FolderLock::FolderLock(const std::string& folder, bool exclusive) : exclusive_(exclusive) {
  const std::optional<FileIdentity> id = IdentityOf(folder);
  if (!id) return;
  folder_ = *id;
  std::lock_guard<std::mutex> guard(heldMutex);
  std::vector<HeldFolder>& held = HeldFolders();
  auto at = std::find_if(held.begin(), held.end(), [&](const HeldFolder& h) { return h.id == *id; });
  if (at == held.end()) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    if (!LockDescriptor(fd, exclusive ? LOCK_EX : LOCK_SH)) {
      ::close(fd);
      return;
    }
    held.push_back({*id, fd, exclusive ? 0 : 1, exclusive ? 1 : 0});
    held_ = true;
    return;
  }
  // Held already by this process: a shared lock becomes exclusive when
  // asked for.
  if (exclusive && at->exclusive == 0 && !LockDescriptor(at->fd, LOCK_EX)) return;
  ++(exclusive ? at->exclusive : at->shared);
  held_ = true;
}

FolderLock::~FolderLock() {
  if (!held_) return;
  std::lock_guard<std::mutex> guard(heldMutex);
  std::vector<HeldFolder>& held = HeldFolders();
  auto at = std::find_if(held.begin(), held.end(), [&](const HeldFolder& h) { return h.id == folder_; });
  if (at == held.end()) return;
  --(exclusive_ ? at->exclusive : at->shared);
  if (at->exclusive == 0 && at->shared == 0) {
    ::close(at->fd);
    held.erase(at);
  } else if (exclusive_ && at->exclusive == 0) {
    LockDescriptor(at->fd, LOCK_SH);
  }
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
    UnlinkNode(tracked_);
    Untrack(tracked_);
  }
  tracked_ = nullptr;
  temp_.clear();
}

bool MakeFolder(const std::string& path, int* error) {
  int failure = 0;
  // Recorded before it exists, and the stop signals wait until the node
  // names it (as for a temporary), so that a stop never misses it. The node
  // names it in a handle on the folder above it, as a temporary is named.
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const std::string name = NameOf(trimmed);
  TrackedTemporary* node =
      openRecord ? ClaimNode(trimmed.size() + 2) : nullptr;  // "./" before a bare name
  if (openRecord && !node) failure = ENOMEM;
  if (node) {
    const std::string above = FolderOf(trimmed);
    const int handle = name.empty() ? AT_FDCWD : AcquireFolder(above);
    if (handle == -1) failure = errno;
    else if (handle == AT_FDCWD) NameNode(node, "", trimmed, AT_FDCWD);
    else NameNode(node, above, name, handle);
  }
  const sigset_t stops = StopSignalSet();
  sigset_t previous;
  ::pthread_sigmask(SIG_BLOCK, &stops, &previous);
  const bool made = !failure && (node ? ::mkdirat(node->folder, NodeName(node), 0777)
                                      : ::mkdir(path.c_str(), 0777)) == 0;
  if (!made && !failure) failure = errno;
  if (made && node) node->state.store(kStateFolder, std::memory_order_release);
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (made) {
    if (node) openRecord->made_.push_back(node);
    return true;
  }
  Untrack(node);
  // A folder that exists (made before, or by another run meanwhile) is not
  // this run's.
  struct stat st;
  if (failure == EEXIST && ::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    failure = ENOTDIR;
  }
  if (error) *error = failure;
  return false;
}

bool MakeFolders(const std::string& path, int* error) {
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = slash == std::string::npos ? path : path.substr(0, slash);
    if (!part.empty() && !MakeFolder(part, error)) return false;
    if (slash == std::string::npos) return true;
  }
}

FolderRecord::FolderRecord() : outer_(openRecord) { openRecord = this; }

FolderRecord::~FolderRecord() {
  if (openRecord == this) openRecord = outer_;
  // Newest first: a folder made inside another goes before it. One that is
  // not empty stays; the record around this one tries it again (a batch
  // there may still hold a temporary in it).
  std::vector<TrackedTemporary*> left;  // newest first
  for (auto at = made_.rbegin(); at != made_.rend(); ++at) {
    if (UnlinkNode(*at, AT_REMOVEDIR) == 0 || !outer_) Untrack(*at);
    else left.push_back(*at);
  }
  if (outer_) outer_->made_.insert(outer_->made_.end(), left.rbegin(), left.rend());
}

void FolderRecord::Keep() {
  if (openRecord == this) openRecord = outer_;
  if (outer_) {
    outer_->made_.insert(outer_->made_.end(), made_.begin(), made_.end());
  } else {
    for (TrackedTemporary* node : made_) Untrack(node);
  }
  made_.clear();
}

bool WriteWholeFile(const std::string& path, const void* data, std::size_t size, int* error) {
  StagedFile file(path);
  const bool ok = file.Create() && file.Write(data, size) && file.Commit();
  if (error) *error = ok ? 0 : file.Error();
  return ok;
}

}  // namespace platform
