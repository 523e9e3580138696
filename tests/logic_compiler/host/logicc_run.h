// logicc_run.h - runs the built logicc as a user would: in a folder of its
// own, with standard input from a text, standard output and error captured,
// and, when asked, a file-size limit or a standard output nobody reads.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../diagnostic_lines.h"

namespace logicc_test {

struct Outcome {
  int status = -1;  // the exit status; 128 + N when ended by signal N
  std::string out, err;  // err without the source lines under diagnostics
  std::string rawErr;    // err as written
};

using plc_test::WithoutSourceLines;

// The block text the command tests compile, format, decompile and draw:
// CONVEYOR, a main ladder block of two rungs.
inline const std::string kConveyorText =
    "block CONVEYOR main ld\n"
    "rung\n"
    "  LD %I1\n"
    "  AND %I2\n"
    "  ANDN %M9\n"
    "  ST %Q1\n"
    "rung\n"
    "  LD %Q1\n"
    "  ADD %R1 %R2 -> %R3\n";

// Whether a run's output holds a part.
inline bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

struct RunOptions {
  std::string input;          // standard input
  long fileSizeLimit = -1;    // RLIMIT_FSIZE in bytes, -1: none
  bool closedStdout = false;  // standard output is a pipe nobody reads
};

// The PLC_DATA_DIR of the runs started while it is set; empty: the build's
// data folder.
inline std::string& DataDirOfRuns() {
  static std::string dir;
  return dir;
}

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void Spit(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A folder of its own for each test, removed at the end.
class Folder {
 public:
  Folder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = (std::filesystem::temp_directory_path() /
             ("logicc_" + std::to_string(::getpid()) + "_" + info->name()))
                .string();
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_ + "/.capture");
  }
  ~Folder() { std::filesystem::remove_all(path_); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // Files of the folder (the capture folder left out), by name.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_))
      if (e.path().filename() != ".capture") names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string path_;
};

// Starts logicc with args in folder; the caller waits (Finish).
// Under a file-size limit the captures cannot be files: standard output
// and error then go through pipes, read by Finish (they stay small).
struct Pipes {
  int out = -1, err = -1;
};
inline Pipes& LimitedPipes() {
  static Pipes pipes;
  return pipes;
}

inline pid_t Start(const Folder& folder, const std::vector<std::string>& args,
                   const RunOptions& options, const std::string& tag) {
  const std::string capture = folder.path() + "/.capture/" + tag;
  Spit(capture + ".in", options.input);
  int pipeFds[2] = {-1, -1};
  if (options.closedStdout) {
    // The read end is closed before the child starts: closed after the fork,
    // an early write of the child could still land in the pipe.
    if (::pipe(pipeFds) != 0) return -1;
    ::close(pipeFds[0]);
    pipeFds[0] = -1;
  }
  int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
  const bool limited = options.fileSizeLimit >= 0;
  if (limited && (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0)) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(folder.path().c_str()) != 0) ::_exit(126);
    const int in = ::open((capture + ".in").c_str(), O_RDONLY);
    const int out = ::open((capture + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open((capture + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    if (options.closedStdout) {
      ::dup2(pipeFds[1], 1);
    } else {
      ::dup2(limited ? outPipe[1] : out, 1);
    }
    ::dup2(limited ? errPipe[1] : err, 2);
    if (limited) {
      ::close(outPipe[0]);
      ::close(errPipe[0]);
    }
    if (options.fileSizeLimit >= 0) {
      const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                         static_cast<rlim_t>(options.fileSizeLimit)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::setenv("PLC_DATA_DIR", DataDirOfRuns().empty() ? PLC_DATA_DIR : DataDirOfRuns().c_str(), 1);
    std::vector<char*> argv;
    std::string program = PLC_LOGICC;
    argv.push_back(program.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(PLC_LOGICC, argv.data());
    ::_exit(127);
  }
  if (options.closedStdout) ::close(pipeFds[1]);
  if (limited) {
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    LimitedPipes() = {outPipe[0], errPipe[0]};
  }
  return pid;
}

inline std::string Drain(int& fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  if (fd >= 0) ::close(fd);
  fd = -1;
  return text;
}

inline Outcome Finish(const Folder& folder, pid_t pid, const std::string& tag) {
  Outcome r;
  Pipes& pipes = LimitedPipes();
  const bool piped = pipes.err >= 0;
  if (piped) {
    r.rawErr = Drain(pipes.err);
    r.err = WithoutSourceLines(r.rawErr);
    r.out = Drain(pipes.out);
  }
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid)
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (piped) return r;
  const std::string capture = folder.path() + "/.capture/" + tag;
  r.out = Slurp(capture + ".out");
  r.rawErr = Slurp(capture + ".err");
  r.err = WithoutSourceLines(r.rawErr);
  return r;
}

inline Outcome Logicc(const Folder& folder, const std::vector<std::string>& args,
                      const RunOptions& options = {}) {
  return Finish(folder, Start(folder, args, options, "run"), "run");
}

}  // namespace logicc_test
