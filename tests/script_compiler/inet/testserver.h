// script_compiler tests: starts testserver.py on 127.0.0.1 (free ports) for
// the internet file tests, with certificates made at test time by openssl,
// and stops it again. Nothing here reaches beyond the loopback.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Runs openssl and a Python server as child processes on behalf of the tests. For TLS listeners,
// Certificates::make has to succeed first, because its certificate and key paths go into the
// triples given to TestServer::start. That call blocks until the child announces its ports over a
// pipe, and base and port then answer from the map it filled. Requests travel back through a log
// file instead, read afresh on every call.
extern char** environ;

namespace pvrc::inettest {

// The server lives at most this long, whatever happens to the test.
constexpr int kServerLifetimeSeconds = 180;
// How long the server may take to start.
constexpr int kStartWaitMs = 15000;

// The bare name leaves the search to PATH, which posix_spawnp consults.
inline std::string python() {
  return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

// Runs a program to its end; true when it exited with 0.
inline bool run(const std::vector<std::string>& argv) {
  // These pointers refer to the caller's strings, which outlive the call; the null entry ends the
  // array as posix_spawnp requires.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns an error number, and then there is no child to wait for.
  if (rc != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal has no exit code, so WIFEXITED is tested first.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A test certificate authority, a server certificate it issued for
// 127.0.0.1, one it issued for another host, and a self-signed one.
struct Certificates {
  std::string dir, cafile;
  std::string goodcert, goodkey, wrongnamecert, wrongnamekey, selfcert, selfkey;

  bool make(const std::string& where) {
    dir = where;
    std::filesystem::create_directories(dir);
    std::string cnf = dir + "/req.cnf";
    // The subject comes from -subj, so the dn section can stay empty. The temporary stream closes
    // at the end of the statement, so openssl finds the file complete.
    std::ofstream(cnf) << "[req]\ndistinguished_name = dn\n[dn]\n";
    auto key = [](const std::string& k) {
      // -nodes leaves the key unencrypted, so openssl doesn't stop to ask for a passphrase.
      return std::vector<std::string>{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                      "-nodes", "-keyout", k};
    };
    auto cat = [](std::vector<std::string> a, const std::vector<std::string>& b) {
      a.insert(a.end(), b.begin(), b.end());
      return a;
    };
    cafile = dir + "/ca.crt";
    std::string cakey = dir + "/ca.key";
    if (!run(cat(cat({"openssl", "req", "-x509", "-config", cnf}, key(cakey)),
                 {"-out", cafile, "-days", "2", "-subj", "/CN=pvrc test authority", "-addext",
                  "basicConstraints=critical,CA:TRUE", "-addext",
                  "keyUsage=critical,keyCertSign,cRLSign"})))
      return false;
    // Makes a key and a signing request, then has the authority sign it, so cafile and cakey must
    // already exist.
    auto issue = [&](const std::string& name, const std::string& san, std::string& cert,
                     std::string& k) {
      cert = dir + "/" + name + ".crt";
      k = dir + "/" + name + ".key";
      std::string csr = dir + "/" + name + ".csr", ext = dir + "/" + name + ".ext";
      std::ofstream(ext) << "subjectAltName=" << san
                         << "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n";
      return run(cat(cat({"openssl", "req", "-new", "-config", cnf}, key(k)),
                     {"-out", csr, "-subj", "/CN=" + name})) &&
             run({"openssl", "x509", "-req", "-in", csr, "-CA", cafile, "-CAkey", cakey,
                  "-CAcreateserial", "-out", cert, "-days", "2", "-extfile", ext});
    };
    if (!issue("good", "IP:127.0.0.1,DNS:localhost", goodcert, goodkey)) return false;
    // Same authority as the good certificate: only the host name is wrong.
    if (!issue("wrongname", "DNS:other.invalid", wrongnamecert, wrongnamekey)) return false;
    selfcert = dir + "/self.crt";
    selfkey = dir + "/self.key";
    // Here the address matches, but -x509 signs with the certificate's own key, so no chain leads
    // to cafile.
    return run(cat(cat({"openssl", "req", "-x509", "-config", cnf}, key(selfkey)),
                   {"-out", selfcert, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                    "subjectAltName=IP:127.0.0.1"}));
  }
};

class TestServer {
 public:
  // Starts the server over root; tls holds (name, cert, key) triples.
  bool start(const std::string& root, const std::string& logfile,
             const std::vector<std::vector<std::string>>& tls = {}) {
    logfile_ = logfile;
    // Otherwise requests() could return lines from an earlier run.
    std::remove(logfile.c_str());
    std::vector<std::string> argv = {python(), std::string(PLC_SOURCE_DIR) +
                                                   "/tests/script_compiler/inet/testserver.py",
                                     "--root", root, "--log", logfile, "--lifetime",
                                     std::to_string(kServerLifetimeSeconds)};
    for (const auto& t : tls) {
      argv.push_back("--tls");
      argv.insert(argv.end(), t.begin(), t.end());
    }
    std::vector<char*> args;
    // Taken only once argv is complete, since growing the vector may move its strings.
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    int rc = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end closed, read reports end of input if the child exits early,
    // instead of waiting out the deadline.
    close(out[1]);
    if (rc != 0) {
      pid_ = -1;
      close(out[0]);
      return false;
    }
    std::string text;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartWaitMs);
    // READY may arrive split over two reads, such as "REA" and "DY\n", so the search covers all
    // text so far. Each poll gets only the time left.
    while (text.find("READY\n") == std::string::npos) {
      int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      deadline - std::chrono::steady_clock::now())
                                      .count());
      pollfd p{out[0], POLLIN, 0};
      if (left <= 0 || poll(&p, 1, left) <= 0) break;
      char buf[256];
      ssize_t n = ::read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      text.append(buf, static_cast<size_t>(n));
    }
    close(out[0]);
    std::istringstream lines(text);
    std::string word, name;
    int port = 0;
    // "PORT plain 8080" stores 8080 under "plain"; other words are skipped.
    while (lines >> word)
      if (word == "PORT" && lines >> name >> port) ports_[name] = port;
    if (text.find("READY\n") == std::string::npos) {
      // The child may still be running after a timeout, so it is ended and reaped here.
      stop();
      return false;
    }
    return true;
  }

  void stop() {
    // Makes a repeated stop harmless, and keeps -1 from kill, where it would address every process
    // the caller may signal.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  ~TestServer() { stop(); }

  // "http://127.0.0.1:PORT" or "https://..." of a listener.
  std::string base(const std::string& name = "plain") const {
    auto it = ports_.find(name);
    // An unknown name gives port 0.
    int port = it == ports_.end() ? 0 : it->second;
    return (name == "plain" ? "http://127.0.0.1:" : "https://127.0.0.1:") + std::to_string(port);
  }
  int port(const std::string& name = "plain") const {
    auto it = ports_.find(name);
    return it == ports_.end() ? 0 : it->second;
  }

  // The logged requests, one line each.
  std::vector<std::string> requests() const {
    std::vector<std::string> out;
    // A log that doesn't exist yet gives an empty list.
    std::ifstream in(logfile_);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

 private:
  // Positive only while a child is still to be reaped.
  pid_t pid_ = -1;
  std::string logfile_;
  std::map<std::string, int> ports_;
};

}  // namespace pvrc::inettest
