// Replacing a file as a whole: the temporary beside the target, links
// followed, non-regular targets refused, modes kept, failures leave the
// target as it was.
#include "platform/stagedfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>
#include <string>

#include "platform/stopsignals.h"

namespace {

namespace fs = std::filesystem;

class StagedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/stagedXXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override {
    platform::SetStagedFileFault(platform::StagedStep::kCreate, 0);
    fs::remove_all(dir_);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void Put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  // Entries of the folder, temporaries included.
  int Entries() const {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++n;
    return n;
  }
  std::string dir_;
};

TEST_F(StagedFileTest, WritesANewFileAndReplacesAnOldOneKeepingItsMode) {
  ASSERT_TRUE(platform::WriteWholeFile(Path("out"), "first", 5));
  EXPECT_EQ(Read(Path("out")), "first");
  ::chmod(Path("out").c_str(), 0600);
  ASSERT_TRUE(platform::WriteWholeFile(Path("out"), "second", 6));
  EXPECT_EQ(Read(Path("out")), "second");
  struct stat st;
  ASSERT_EQ(::stat(Path("out").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(Entries(), 1) << "no temporary left";
}

TEST_F(StagedFileTest, ANewFileGetsTheUmasksMode) {
  const mode_t old = ::umask(027);
  const bool ok = platform::WriteWholeFile(Path("new"), "x", 1);
  ::umask(old);
  ASSERT_TRUE(ok);
  struct stat st;
  ASSERT_EQ(::stat(Path("new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(StagedFileTest, ALinkIsFollowedAndStaysALink) {
  fs::create_directory(Path("real"));
  Put(Path("real/target"), "old");
  fs::create_symlink("real/target", Path("link"));
  ASSERT_TRUE(platform::WriteWholeFile(Path("link"), "new", 3));
  EXPECT_TRUE(fs::is_symlink(Path("link")));
  EXPECT_EQ(Read(Path("real/target")), "new");
  // A dangling link: the file it names is created.
  fs::create_symlink("real/later", Path("dangling"));
  ASSERT_TRUE(platform::WriteWholeFile(Path("dangling"), "made", 4));
  EXPECT_EQ(Read(Path("real/later")), "made");
  EXPECT_TRUE(fs::is_symlink(Path("dangling")));
}

TEST_F(StagedFileTest, TargetsThatAreNoRegularFileAreRefusedAndKept) {
  fs::create_directory(Path("folder"));
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  const struct {
    const char* name;
    int error;
    const char* problem;
  } cases[] = {{"folder", EISDIR, "is a directory"}, {"fifo", EINVAL, "is not a regular file"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int error = 0;
    EXPECT_FALSE(platform::WriteWholeFile(Path(c.name), "x", 1, &error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(platform::OutputPathProblem(Path(c.name)), c.problem);
  }
  EXPECT_TRUE(fs::is_directory(Path("folder")));
  EXPECT_TRUE(fs::is_fifo(Path("fifo")));
  EXPECT_EQ(Entries(), 2);
  EXPECT_EQ(platform::OutputPathProblem(Path("missing")), "");
}

TEST_F(StagedFileTest, EveryFailingStepLeavesTheTargetAsItWas) {
  Put(Path("out"), "old");
  for (auto step : {platform::StagedStep::kCreate, platform::StagedStep::kWrite,
                    platform::StagedStep::kCommit}) {
    platform::SetStagedFileFault(step, ENOSPC);
    int error = 0;
    EXPECT_FALSE(platform::WriteWholeFile(Path("out"), "new", 3, &error));
    EXPECT_EQ(error, ENOSPC);
    EXPECT_EQ(Read(Path("out")), "old");
    EXPECT_EQ(Entries(), 1);
  }
  EXPECT_EQ(platform::ErrorText(ENOSPC), "No space left on device");
}

TEST_F(StagedFileTest, TwoStagedFilesOfOneTargetNeverShareATemporary) {
  platform::StagedFile a(Path("out")), b(Path("out"));
  ASSERT_TRUE(a.Create());
  ASSERT_TRUE(b.Create());
  EXPECT_NE(a.TemporaryPath(), b.TemporaryPath());
  ASSERT_TRUE(a.Write("aaaa"));
  ASSERT_TRUE(b.Write("bb"));
  ASSERT_TRUE(a.Commit());
  EXPECT_EQ(Read(Path("out")), "aaaa");
  ASSERT_TRUE(b.Commit());
  EXPECT_EQ(Read(Path("out")), "bb");
  EXPECT_EQ(Entries(), 1);
}

TEST_F(StagedFileTest, APlantedLinkAtATemporaryNameIsNeverWrittenThrough) {
  // Whatever names an attacker plants, the temporary is created afresh.
  Put(Path("victim"), "safe");
  for (const char* name : {".out.tmp", "out.tmp", "out.~new", ".out.XXXXXX"})
    fs::create_symlink(Path("victim"), Path(name));
  ASSERT_TRUE(platform::WriteWholeFile(Path("out"), "data", 4));
  EXPECT_EQ(Read(Path("victim")), "safe");
  EXPECT_EQ(Read(Path("out")), "data");
}

// Files finished in a batch are flushed by CommitAll before any is
// renamed: one that cannot be flushed (its temporary gone from under it)
// fails the batch with every earlier file as it was; without the fault the
// same batch places them all. A file finished in a batch and committed
// alone is flushed and placed by its Commit.
TEST_F(StagedFileTest, ABatchFlushesEveryFileBeforeItRenamesAny) {
  for (const bool lost : {true, false}) {
    SCOPED_TRACE(lost);
    Put(Path("a"), "old a");
    Put(Path("b"), "old b");
    platform::StagedBatch batch;
    platform::StagedFile a(Path("a")), b(Path("b"));
    ASSERT_TRUE(a.Create() && a.Write("new a") && a.Finish());
    ASSERT_TRUE(b.Create() && b.Write("new b") && b.Finish());
    const std::string bTemporary = b.TemporaryPath();
    ASSERT_TRUE(a.Commit() && b.Commit());
    if (lost) { ASSERT_EQ(::unlink(bTemporary.c_str()), 0); }
    EXPECT_EQ(batch.CommitAll(), !lost);
    EXPECT_EQ(Read(Path("a")), lost ? "old a" : "new a");
    EXPECT_EQ(Read(Path("b")), lost ? "old b" : "new b");
    if (lost) {
      EXPECT_EQ(batch.Error(), ENOENT);
      EXPECT_EQ(batch.FailedTarget(), Path("b"));
    }
    EXPECT_EQ(Entries(), 2) << "no temporary left";
  }
  platform::StagedFile alone(Path("a"));
  {
    platform::StagedBatch closedBeforeCommit;
    ASSERT_TRUE(alone.Create() && alone.Write("alone") && alone.Finish());
  }
  ASSERT_TRUE(alone.Commit());
  EXPECT_EQ(Read(Path("a")), "alone");
  EXPECT_EQ(Entries(), 2);
}

// A batch whose later rename fails puts back what its earlier renames
// replaced, and removes what they made: the targets are the earlier set
// again, with no temporary left.
TEST_F(StagedFileTest, AFailedRenameOfABatchPutsTheEarlierSetBack) {
  for (int failing = 0; failing < 3; ++failing) {
    SCOPED_TRACE(failing);
    Put(Path("a"), "old a");
    Put(Path("b"), "old b");
    fs::remove(Path("c"));
    platform::StagedBatch batch;
    platform::StagedFile a(Path("a")), c(Path("c")), b(Path("b"));
    ASSERT_TRUE(a.Create() && a.Write("new a") && a.Commit());
    ASSERT_TRUE(c.Create() && c.Write("new c") && c.Commit());
    ASSERT_TRUE(b.Create() && b.Write("new b") && b.Commit());
    platform::SetStagedFileFault(platform::StagedStep::kCommit, EIO, failing);
    EXPECT_FALSE(batch.CommitAll());
    EXPECT_EQ(batch.Error(), EIO);
    EXPECT_EQ(Read(Path("a")), "old a");
    EXPECT_EQ(Read(Path("b")), "old b");
    EXPECT_FALSE(fs::exists(Path("c")));
    EXPECT_EQ(Entries(), 2) << "no temporary left";
  }
}

// Folder locks of one process nest: a shared one held while a batch in the
// same folder takes it exclusively does not wait for itself; another
// process's exclusive lock waits until both are gone.
TEST_F(StagedFileTest, FolderLocksNestInOneProcessAndExcludeAnother) {
  auto reading = std::make_unique<platform::FolderLock>(dir_, false);
  ASSERT_TRUE(reading->Held());
  {
    platform::StagedBatch batch;
    ASSERT_TRUE(platform::WriteWholeFile(Path("x"), "x", 1));
    ASSERT_TRUE(batch.CommitAll());
  }
  EXPECT_EQ(Read(Path("x")), "x");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    // flock locks go with their descriptors: the child's own lock waits.
    const int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
    const bool waited = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    (void)!::write(ready[1], waited ? "w" : "n", 1);
    ::_exit(0);
  }
  ::close(ready[1]);
  char said = 0;
  ASSERT_EQ(::read(ready[0], &said, 1), 1);
  ::close(ready[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(said, 'w') << "another process took the lock while it was held";
  reading.reset();
}

TEST_F(StagedFileTest, IdentityTellsOneFileUnderTwoNames) {
  Put(Path("a"), "x");
  fs::create_hard_link(Path("a"), Path("b"));
  fs::create_symlink("a", Path("c"));
  Put(Path("d"), "x");
  EXPECT_TRUE(platform::SameFile(Path("a"), Path("b")));
  EXPECT_TRUE(platform::SameFile(Path("a"), Path("c")));
  EXPECT_TRUE(platform::SameFile(Path("a"), dir_ + "/./a"));
  EXPECT_FALSE(platform::SameFile(Path("a"), Path("d")));
  EXPECT_FALSE(platform::SameFile(Path("a"), Path("missing")));
}

}  // namespace

namespace {

// A host stopped by a signal while files are staged (one alone, one handed
// to a batch) ends with that signal and leaves no temporary and the old
// file as it was.
TEST_F(StagedFileTest, AStopBySignalRemovesEveryTemporary) {
  Put(Path("out"), "old");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    platform::RemoveTemporariesOnStop();
    platform::StagedFile alone(Path("out"));
    platform::StagedBatch batch;
    platform::StagedFile batched(Path("other"));
    const bool ok = alone.Create() && alone.Write("new") && batched.Create() &&
                    batched.Write("x") && batched.Commit();
    if (!ok) ::_exit(3);
    ::raise(SIGINT);
    ::_exit(4);  // not reached
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  EXPECT_EQ(Read(Path("out")), "old");
  EXPECT_FALSE(fs::exists(Path("other")));
  EXPECT_EQ(Entries(), 1) << "no temporary left";
}

// Far more temporaries than any fixed table: a stop with 600 files staged
// (some handed to a batch) leaves none of them.
TEST_F(StagedFileTest, AStopRemovesHundredsOfTemporaries) {
  Put(Path("keep"), "old");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    platform::RemoveTemporariesOnStop();
    std::vector<std::unique_ptr<platform::StagedFile>> files;
    platform::StagedBatch batch;
    for (int i = 0; i < 600; ++i) {
      files.push_back(std::make_unique<platform::StagedFile>(Path("f" + std::to_string(i))));
      if (!files.back()->Create() || !files.back()->Write("x")) ::_exit(3);
      if (i % 60 == 0 && !files.back()->Commit()) ::_exit(3);
    }
    ::raise(SIGTERM);
    ::_exit(4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(Read(Path("keep")), "old");
  EXPECT_EQ(Entries(), 1) << "no temporary left";
}

// A name of the folder's longest length (and one of multi-byte characters)
// is written through a temporary whose name fits beside it; two temporaries
// of it at once are still distinct.
TEST_F(StagedFileTest, ANameOfTheLongestLengthIsWritten) {
  const long limit = ::pathconf(dir_.c_str(), _PC_NAME_MAX);
  ASSERT_GT(limit, 16);
  std::string accented;
  while (accented.size() + 2 <= static_cast<std::size_t>(limit)) accented += "\xc3\xa9";
  for (const std::string& name : {std::string(static_cast<std::size_t>(limit), 'n'), accented}) {
    SCOPED_TRACE(name.size());
    Put(Path(name), "old");
    platform::StagedFile a(Path(name)), b(Path(name));
    ASSERT_TRUE(a.Create()) << a.ErrorMessage();
    ASSERT_TRUE(b.Create()) << b.ErrorMessage();
    EXPECT_NE(a.TemporaryPath(), b.TemporaryPath());
    const std::string tempName = a.TemporaryPath().substr(dir_.size() + 1);
    EXPECT_LE(tempName.size(), static_cast<std::size_t>(limit));
    EXPECT_EQ(tempName.front(), '.');
    ASSERT_TRUE(a.Write("new") && a.Commit()) << a.ErrorMessage();
    b.Discard();
    EXPECT_EQ(Read(Path(name)), "new");
    EXPECT_EQ(Entries(), 1) << "no temporary left";
    fs::remove(Path(name));
  }
  EXPECT_FALSE(platform::WriteWholeFile(Path(std::string(static_cast<std::size_t>(limit) + 1, 'n')),
                                        "x", 1));
}

// The folders a run makes go again when it fails: only those it made, only
// while empty, the innermost record handing what it keeps to the one around
// it; a stop by a signal removes them after the temporaries in them.
TEST_F(StagedFileTest, FoldersARunMadeGoWhenItFails) {
  fs::create_directory(Path("there"));
  {
    platform::FolderRecord run;
    ASSERT_TRUE(platform::MakeFolders(Path("there/a/b")));
    ASSERT_TRUE(platform::MakeFolders(Path("c")));
    Put(Path("c/file"), "x");  // a folder with a file in it stays
    EXPECT_EQ(run.Count(), 3u);
  }
  EXPECT_TRUE(fs::is_directory(Path("there")));
  EXPECT_FALSE(fs::exists(Path("there/a")));
  EXPECT_EQ(Read(Path("c/file")), "x");
  // Kept by an inner record, decided by the outer one.
  {
    platform::FolderRecord outer;
    {
      platform::FolderRecord inner;
      ASSERT_TRUE(platform::MakeFolder(Path("d")));
      inner.Keep();
    }
    EXPECT_TRUE(fs::is_directory(Path("d")));
    ASSERT_TRUE(platform::MakeFolder(Path("d/e")));
    {
      platform::FolderRecord failed;
      ASSERT_TRUE(platform::MakeFolder(Path("d/e/f")));
    }
    EXPECT_FALSE(fs::exists(Path("d/e/f")));
    outer.Keep();
  }
  EXPECT_TRUE(fs::is_directory(Path("d/e")));
  // A file of that name is no folder.
  int error = 0;
  EXPECT_FALSE(platform::MakeFolders(Path("c/file/g"), &error));
  EXPECT_EQ(error, ENOTDIR);
  // A stop: the temporary first, then its folders.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    platform::RemoveTemporariesOnStop();
    platform::FolderRecord run;
    if (!platform::MakeFolders(Path("s/t"))) ::_exit(3);
    platform::StagedFile file(Path("s/t/out"));
    if (!file.Create() || !file.Write("x")) ::_exit(3);
    ::raise(SIGINT);
    ::_exit(4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_FALSE(fs::exists(Path("s")));
}

}  // namespace

namespace {

// Runs body in a forked child as a plain program would start: every stop
// signal at its default (no sanitizer's crash reporter), no core files.
// The child's wait status.
int InChild(const std::function<void()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    for (int signal : platform::StopSignals()) ::signal(signal, SIG_DFL);
    body();
    ::_exit(4);  // the signal did not end it
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

// Every stop signal, the faults and the real-time signals among them,
// removes the temporaries (one staged alone, one handed to a batch) and
// ends the process with that signal.
TEST_F(StagedFileTest, EveryStopSignalRemovesEveryTemporary) {
  Put(Path("out"), "old");
  for (int signal : platform::StopSignals()) {
    SCOPED_TRACE(signal);
    const int status = InChild([&] {
      platform::RemoveTemporariesOnStop();
      platform::StagedFile alone(Path("out"));
      platform::StagedBatch batch;
      platform::StagedFile batched(Path("other"));
      if (!alone.Create() || !alone.Write("new") || !batched.Create() || !batched.Write("x") ||
          !batched.Commit())
        ::_exit(3);
      ::raise(signal);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(Read(Path("out")), "old");
    EXPECT_EQ(Entries(), 1) << "no temporary left";
  }
}

// A signal that the program starting this one ignored (nohup's SIGHUP)
// stays ignored: the run goes on and puts its file in place.
TEST_F(StagedFileTest, ASignalIgnoredAtTheStartStaysIgnored) {
  const int status = InChild([&] {
    ::signal(SIGHUP, SIG_IGN);
    platform::RemoveTemporariesOnStop();
    platform::StagedFile file(Path("out"));
    if (!file.Create() || !file.Write("new")) ::_exit(3);
    ::raise(SIGHUP);
    ::_exit(file.Commit() ? 0 : 5);
  });
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Read(Path("out")), "new");
}

// A fault of the code itself (a write to a bad address): the temporaries
// go, then the fault comes again where it was, to the crash reporter that
// was there before (a sanitizer's), with its true address; without one the
// process ends with SIGSEGV.
void CrashReporter(int, siginfo_t* info, void*) {
  ::_exit(info->si_code > 0 && info->si_addr == reinterpret_cast<void*>(16) ? 42 : 43);
}
TEST_F(StagedFileTest, AFaultRemovesTheTemporariesThenReachesTheCrashReporter) {
  for (const bool reporter : {true, false}) {
    SCOPED_TRACE(reporter);
    const int status = InChild([&] {
      if (reporter) {
        struct sigaction sa {};
        sa.sa_sigaction = CrashReporter;
        sa.sa_flags = SA_SIGINFO;
        ::sigaction(SIGSEGV, &sa, nullptr);
      }
      platform::RemoveTemporariesOnStop();
      platform::StagedFile file(Path("out"));
      if (!file.Create() || !file.Write("new")) ::_exit(3);
      volatile std::uintptr_t bad = 16;
      *reinterpret_cast<volatile int*>(bad) = 1;
    });
    if (reporter) {
      ASSERT_TRUE(WIFEXITED(status)) << status;
      EXPECT_EQ(WEXITSTATUS(status), 42);
    } else {
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    }
    EXPECT_EQ(Entries(), 0) << "no temporary left";
  }
}

// A folder renamed while a run stands between create and rename: the
// temporaries in it (and a folder the run made there) are removed in its
// new place, by a stop and by a run that gives up alike; the rename into
// the old path fails and changes nothing.
TEST_F(StagedFileTest, AFolderRenamedMeanwhileLosesTheTemporariesInIt) {
  fs::create_directory(Path("sub"));
  const int status = InChild([&] {
    platform::RemoveTemporariesOnStop();
    platform::FolderRecord run;
    platform::StagedFile top(Path("sub/out"));
    if (!platform::MakeFolders(Path("sub/made")) || !top.Create() || !top.Write("x")) ::_exit(3);
    platform::StagedFile inner(Path("sub/made/out"));
    if (!inner.Create() || !inner.Write("y")) ::_exit(3);
    if (::rename(Path("sub").c_str(), Path("moved").c_str()) != 0) ::_exit(3);
    ::raise(SIGQUIT);
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGQUIT);
  EXPECT_TRUE(fs::is_empty(Path("moved")));

  fs::rename(Path("moved"), Path("sub"));
  {
    platform::StagedFile file(Path("sub/out"));
    ASSERT_TRUE(file.Create() && file.Write("x") && file.Finish());
    fs::rename(Path("sub"), Path("moved"));
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(file.Error(), ENOENT);
  }
  EXPECT_TRUE(fs::is_empty(Path("moved")));
  EXPECT_EQ(Entries(), 1);
}

}  // namespace
