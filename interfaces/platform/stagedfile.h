// stagedfile.h - platform stand-in: replacing a file as a whole.
// Layer: platform stand-in (the operating system's file services that the
// originals reached through the Windows file API: create a temporary beside
// a file, then replace the file with it).
//
// Every file the libraries and hosts deliver is written through a
// StagedFile: a temporary with a unique name in the target's folder,
// created exclusively (never through a symbolic link), written whole,
// flushed to disk and only then renamed over the target. A run that fails
// or is killed never leaves a half-written file under the final name, and
// concurrent runs never write into each other's temporaries. A target that
// is a symbolic link is followed: the file it names is replaced, the link
// stays. A target that exists and is not a regular file (a directory, a
// device, a FIFO) is refused.
//
// Failures return false and keep the system's error number (Error()), so
// that callers can name the file and the reason.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Device and inode of a file: what makes two paths one file.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file a path names (symbolic links followed);
// nothing when it does not exist or cannot be reached.
std::optional<FileIdentity> IdentityOf(const std::string& path);

// Whether two paths name the same existing file.
bool SameFile(const std::string& a, const std::string& b);

// The path a write to `path` lands on: symbolic links of the last component
// followed (at most 40), relative link texts taken from the link's folder.
// A path that does not exist (or a dangling link's target) is returned as
// the path to create.
std::string ResolveOutputPath(const std::string& path);

// Why `path` cannot be written as an output: "" when it can (it does not
// exist, or it is a regular file or a link to one), otherwise a short text
// such as "is a directory" or "is not a regular file".
std::string OutputPathProblem(const std::string& path);

// A temporary on disk, known to the stop by a signal (stagedfile.cpp).
struct TrackedTemporary;

// strerror_r as a string.
std::string ErrorText(int error);

class StagedFile {
 public:
  explicit StagedFile(std::string target);
  ~StagedFile();  // removes the temporary unless committed
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Creates the temporary beside the (resolved) target, named after it and
  // cut to fit the folder's name limit. Fails with EISDIR or EINVAL (see
  // OutputPathProblem) when the target is no regular file.
  bool Create();
  // Appends bytes; a short write (full disk, file-size limit) fails with
  // the system's error number.
  bool Write(const void* data, std::size_t size);
  bool Write(std::string_view text) { return Write(text.data(), text.size()); }
  // Flushes (fsync unless sync is false) and closes the temporary and gives
  // it the target's permissions (an existing target's mode, else 0666 less
  // the umask). Commit calls it when it has not been called. While a batch
  // is open on the thread, the flush only starts the writing of its data:
  // the batch flushes every file it was handed at once, before it renames
  // any (a file finished in a batch and committed without one is flushed by
  // its Commit).
  bool Finish(bool sync = true);
  // Renames the temporary over the target and flushes the folder.
  bool Commit();
  // Removes the temporary; the target stays as it was.
  void Discard();

  int Descriptor() const { return fd_; }
  const std::string& Target() const { return target_; }
  const std::string& Resolved() const { return resolved_; }
  const std::string& TemporaryPath() const { return temp_; }
  bool Committed() const { return committed_; }
  int Error() const { return error_; }
  std::string ErrorMessage() const { return ErrorText(error_); }

 private:
  bool Fail(int error);

  std::string target_;
  std::string resolved_;
  std::string temp_;
  TrackedTemporary* tracked_ = nullptr;
  int fd_ = -1;
  int error_ = 0;
  bool finished_ = false;
  bool committed_ = false;
  bool unflushed_ = false;  // finished in a batch: its flush is still to come
};

// A run that writes several outputs, through whatever code: while a batch
// is open on a thread, StagedFile::Commit there only finishes the temporary
// and hands it to the batch (the file reports itself committed); the batch
// renames them all by CommitAll, in the order they came, or removes them
// when it ends without (a failed run leaves every earlier file as it was).
// The files finished while it was open are flushed by CommitAll, one after
// the other before the first rename: their data was sent as each was
// finished, so that the file system makes most of them lasting in one
// step rather than one step each.
class StagedBatch {
 public:
  StagedBatch();
  ~StagedBatch();  // removes what was not renamed
  StagedBatch(const StagedBatch&) = delete;
  StagedBatch& operator=(const StagedBatch&) = delete;
  // Flushes the temporaries not flushed yet, then renames every temporary
  // over its target, each target's folder locked (flock) meanwhile, so that
  // concurrent runs onto one set of files leave the whole set of one; false at the first failure (Error, FailedTarget), the
  // others are removed (a failed flush: all of them, none renamed). The stop
  // signals (StopSignalSet) wait while it renames, and one that came
  // meanwhile is dropped:
  // it found the run over, so the run ends as what it did (never with a
  // batch renamed in part). The renames hold each target folder's
  // FolderLock exclusively, so that concurrent batches onto one set of
  // files never mix them; a rename that fails puts back the files the
  // earlier renames replaced (where the system can swap two names) and
  // removes those that did not exist before, so that the targets are the
  // earlier set again.
  bool CommitAll();
  int Error() const { return error_; }
  const std::string& FailedTarget() const { return failed_; }
  std::size_t Count() const { return staged_.size(); }

 private:
  friend class StagedFile;
  struct Staged {
    std::string target;
    TrackedTemporary* tracked = nullptr;  // the temporary
    bool unflushed = false;
  };
  friend void RemoveWithBatch(const std::string& path);
  std::vector<Staged> staged_;
  std::vector<std::string> removals_;  // after the renames, when all took
  StagedBatch* outer_ = nullptr;
  int error_ = 0;
  std::string failed_;
};

// A lock on the files a folder holds, so that the files one run writes
// there stay one set: a batch holds it exclusively on each folder it puts
// files in while it renames them (CommitAll), and a run that reads files
// belonging together (a block file and its rung map) holds it shared while
// it reads them, or exclusively from its read to its own rename when it
// rewrites what it read. Locks of one process on one folder nest (the
// strongest asked for holds). A folder that cannot be opened is not
// locked (the run goes on as without the lock).
class FolderLock {
 public:
  FolderLock(const std::string& folder, bool exclusive);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool Held() const { return held_; }

 private:
  FileIdentity folder_;
  bool exclusive_ = false;
  bool held_ = false;
};

// Removes path (a missing file is no failure): at once, or while a batch is
// open on this thread when that batch commits every file; a batch that ends
// without committing leaves the file as it was.
void RemoveWithBatch(const std::string& path);

// Makes the folder `path` (mode 0777 less the umask); an existing folder
// is no failure. A folder made here is recorded in the FolderRecord open on
// this thread, if any. False, with the system's error number in *error
// (when given), when it cannot be made or a file of that name is no folder.
bool MakeFolder(const std::string& path, int* error = nullptr);
// Makes `path` and each folder above it that is missing, from the top, each
// as MakeFolder does.
bool MakeFolders(const std::string& path, int* error = nullptr);

// The folders a run makes (MakeFolder) while a record is open on its
// thread: a run that fails changes nothing, so a record that ends without
// Keep removes them, newest first, each only while it is empty (a folder
// that holds a file, of this run or of another, stays). Keep lets them
// stay: nested in another record, it hands them to that one, which decides
// in turn. A stop by a signal (RemoveTemporariesOnStop) removes the
// temporaries, then the empty folders of every open record.
class FolderRecord {
 public:
  FolderRecord();
  ~FolderRecord();  // removes what was not kept
  FolderRecord(const FolderRecord&) = delete;
  FolderRecord& operator=(const FolderRecord&) = delete;
  void Keep();
  std::size_t Count() const { return made_.size(); }

 private:
  friend bool MakeFolder(const std::string& path, int* error);
  std::vector<TrackedTemporary*> made_;  // in the order they were made
  FolderRecord* outer_ = nullptr;
};

// Writes `size` bytes as the whole new content of `path` through a
// StagedFile. On failure the file stays as it was and *error (when given)
// holds the system's error number.
bool WriteWholeFile(const std::string& path, const void* data, std::size_t size,
                    int* error = nullptr);

// Makes a stop by any stop signal (stopsignals.h: every signal a process
// can catch that ends it by default, SIGQUIT, SIGALRM, SIGUSR1 and a fault
// of the code among them) remove the temporaries of every staged file on
// disk at that moment (however many), and then the empty folders of the
// open FolderRecords, before the process ends with that signal (a host's
// exit status is then 128 + the signal's number). Each is removed through
// a handle on the folder that holds it, so that a folder renamed while the
// run lasts loses its temporary too. A signal ignored when the handler is
// installed stays ignored (InstallStopHandler). For single-threaded hosts.
//
// Test seam: with PLC_TEST_SIGNAL_AT=SIGNAL:create:N (or :rename:N) in the
// environment (SIGNAL a number or a name: 2, SIGINT, INT or RTMIN+1), a process
// raises SIGNAL right after its N-th temporary is
// created (or its N-th file is renamed into place), so that a test stops a
// host at an exact point. With PLC_TEST_FAIL_AT=rename:N, the N-th rename
// of a file into place fails with EIO (a run's failure after some of its
// files were renamed).
void RemoveTemporariesOnStop();

// Test seam: makes the (skip + 1)-th coming Create, Write or Commit of any
// StagedFile fail with `error` (0 clears the fault), so that tests reach
// every writer's failure road without a full disk.
enum class StagedStep { kCreate, kWrite, kCommit };
void SetStagedFileFault(StagedStep step, int error, int skip = 0);

}  // namespace platform
