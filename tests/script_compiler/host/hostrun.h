// script_compiler tests: runs the built pvrc host in a child process of its
// own, in a folder of the test, with its standard streams captured (or
// standard output a closed pipe or a full device), an environment of the
// test's choosing and, when asked, a file-size limit. The child can be
// signalled while it runs.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "../../diagnostic_lines.h"

namespace pvrc::hosttest {

namespace fs = std::filesystem;

// Where the host's standard output goes.
enum class Stdout { capture, closedpipe, full };

struct Request {
  std::vector<std::string> args;          // after "pvrc"
  std::vector<std::string> env;           // NAME=VALUE, added to LANG=C
  std::string input;                      // standard input
  bool keepinput = false;                 // standard input stays open until finish()
  Stdout out = Stdout::capture;
  long filesizelimit = -1;                // bytes, or -1
  std::string program;                    // the host run: "" the built pvrc
};

struct Outcome {
  int status = -1;  // exit status, or 128 + signal when killed by one
  std::string out, err;  // err without the source lines under diagnostics
  std::string rawerr;    // err as written
  long peakkb = 0;       // the run's peak resident size, in KiB
};

using plc_test::WithoutSourceLines;


inline fs::path pvrcpath() { return fs::path(PLC_DATA_DIR).parent_path() / "bin" / "pvrc"; }

// A running host.
class Child {
 public:
  Child(const fs::path& dir, const Request& run) {
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return;
    std::string exe = run.program.empty() ? pvrcpath().string() : run.program;
    std::vector<std::string> argv = {exe};
    argv.insert(argv.end(), run.args.begin(), run.args.end());
    std::vector<std::string> env = {"LANG=C", "PATH=/usr/bin:/bin"};
    for (const char* keep : {"TMPDIR", "ASAN_OPTIONS", "UBSAN_OPTIONS"})
      if (const char* v = std::getenv(keep)) env.push_back(std::string(keep) + "=" + v);
    for (const std::string& v : run.env) {
      std::string name = v.substr(0, v.find('=') + 1);
      env.erase(std::remove_if(env.begin(), env.end(),
                               [&name](const std::string& e) { return e.rfind(name, 0) == 0; }),
                env.end());
      env.push_back(v);
    }
    // Everything the child needs is made before the fork.
    std::vector<char*> a, e;
    for (std::string& s : argv) a.push_back(s.data());
    a.push_back(nullptr);
    for (std::string& s : env) e.push_back(s.data());
    e.push_back(nullptr);
    rlimit limit{static_cast<rlim_t>(run.filesizelimit), static_cast<rlim_t>(run.filesizelimit)};
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      dup2(in[0], 0);
      if (run.out == Stdout::full) {
        int full = open("/dev/full", O_WRONLY);
        dup2(full, 1);
      } else {
        dup2(out[1], 1);
      }
      dup2(err[1], 2);
      for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
      if (run.out == Stdout::closedpipe) {
        int p[2];
        if (pipe(p) == 0) {
          dup2(p[1], 1);
          close(p[0]);
          close(p[1]);
        }
      }
      if (run.filesizelimit >= 0) setrlimit(RLIMIT_FSIZE, &limit);
      execve(a[0], a.data(), e.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    input_ = in[1];
    out_ = out[0];
    err_ = err[0];
    if (!run.input.empty() && write(input_, run.input.data(), run.input.size()) < 0) {
    }
    if (!run.keepinput) closeinput();
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      finish();
    }
  }

  void closeinput() {
    if (input_ >= 0) close(input_);
    input_ = -1;
  }
  void signal(int sig) { kill(pid_, sig); }

  // Waits for the end (at most 60 s) and collects the streams.
  Outcome finish() {
    Outcome o;
    if (pid_ <= 0) return o;
    closeinput();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (out_ >= 0 || err_ >= 0) {
      pollfd p[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
      if (poll(p, 2, 1000) < 0 || std::chrono::steady_clock::now() > deadline) break;
      for (int i = 0; i < 2; ++i) {
        if (!(p[i].revents & (POLLIN | POLLHUP))) continue;
        char buffer[4096];
        ssize_t n = read(p[i].fd, buffer, sizeof buffer);
        int& fd = i == 0 ? out_ : err_;
        if (n <= 0) {
          close(fd);
          fd = -1;
        } else {
          (i == 0 ? o.out : o.err).append(buffer, static_cast<size_t>(n));
        }
      }
    }
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
    out_ = err_ = -1;
    int status = 0;
    if (std::chrono::steady_clock::now() > deadline) kill(pid_, SIGKILL);
    rusage usage{};
    wait4(pid_, &status, 0, &usage);
    o.peakkb = usage.ru_maxrss;
    pid_ = -1;
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    o.rawerr = o.err;
    o.err = WithoutSourceLines(o.rawerr);
    return o;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1, out_ = -1, err_ = -1;
};

inline Outcome runhost(const fs::path& dir, const Request& run) { return Child(dir, run).finish(); }

// A test with a folder of its own for pvrc's runs,
// TempDir/<prefix><process id>-<test>, made empty before the test and
// removed after it; a test is skipped when pvrc is not built.
class HostFolderTest : public ::testing::Test {
 protected:
  explicit HostFolderTest(std::string prefix) : prefix_(std::move(prefix)) {}
  void SetUp() override {
    if (!fs::exists(pvrcpath())) GTEST_SKIP() << "pvrc not built";
    dir_ = fs::path(::testing::TempDir()) /
           (prefix_ + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  Outcome run(std::vector<std::string> args, std::vector<std::string> env = {}) {
    Request r;
    r.args = std::move(args);
    r.env = std::move(env);
    return runhost(dir_, r);
  }
  Outcome run(const Request& r) { return runhost(dir_, r); }
  void put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;

 private:
  std::string prefix_;
};

}  // namespace pvrc::hosttest
