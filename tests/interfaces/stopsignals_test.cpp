// The signals that end a process: the table checked against the system
// itself (each signal raised in a child at its default action), and the
// names the stop seam takes.
#include "platform/stopsignals.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

void Nothing(int) {}

// Whether signal, at its default action, ends a child that raises it.
bool EndsByDefault(int signal) {
  const pid_t child = ::fork();
  if (child == 0) {
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::signal(signal, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    ::sigprocmask(SIG_UNBLOCK, &one, nullptr);
    ::raise(signal);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, WUNTRACED);
  if (WIFSTOPPED(status)) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return false;
  }
  return WIFSIGNALED(status) && WTERMSIG(status) == signal;
}

// Whether the process may put a handler on signal.
bool Catchable(int signal) {
  struct sigaction handler {}, before {};
  handler.sa_handler = Nothing;
  if (::sigaction(signal, &handler, &before) != 0) return false;
  ::sigaction(signal, &before, nullptr);
  return true;
}

TEST(StopSignals, AreEverySignalThatCanBeCaughtAndEndsAProcess) {
  std::vector<int> expected;
  for (int signal = 1; signal < NSIG; ++signal)
    if (Catchable(signal) && EndsByDefault(signal)) expected.push_back(signal);
  EXPECT_EQ(platform::StopSignals(), expected);
  // The faults of the code are among them; none is held off by default.
  for (int fault : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS})
    EXPECT_TRUE(platform::IsFaultSignal(fault)) << fault;
  for (int outside : {SIGQUIT, SIGALRM, SIGUSR1, SIGRTMIN}) {
    EXPECT_FALSE(platform::IsFaultSignal(outside)) << outside;
    const sigset_t set = platform::OutsideStopSignals();
    EXPECT_TRUE(sigismember(&set, outside)) << outside;
  }
}

TEST(StopSignals, NamesAndNumbers) {
  const struct {
    const char* text;
    int signal;
  } cases[] = {
      {"2", SIGINT},          {"SIGQUIT", SIGQUIT},       {"QUIT", SIGQUIT},
      {"ALRM", SIGALRM},      {"USR2", SIGUSR2},          {"VTALRM", SIGVTALRM},
      {"XCPU", SIGXCPU},      {"SEGV", SIGSEGV},          {"KILL", SIGKILL},
      {"RTMIN", SIGRTMIN},    {"RTMIN+3", SIGRTMIN + 3},  {"SIGRTMAX-1", SIGRTMAX - 1},
      {"RTMAX", SIGRTMAX},    {"RTMAX+1", 0},             {"RTMIN-1", 0},
      {"RTMIN+", 0},          {"0", 0},                   {"65536", 0},
      {"2x", 0},              {"quit", 0},                {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::SignalNumber(c.text), c.signal) << c.text;
}

}  // namespace
