// stopsignals.cpp - platform stand-in: the signals that end a process.
#include "platform/stopsignals.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform {
namespace {

// The bytes of the alternate signal stack set up for a thread that has
// none: room for the handler's walk over the temporaries and its system
// calls, with the sanitizers' frames around them.
constexpr std::size_t kAlternateStackBytes = 64 * 1024;

struct NamedSignal {
  const char* name;
  int number;
  bool stop;   // caught, and ends the process by default
  bool fault;  // raised by the process's own code
};
// The system's signal table: every stop signal, and the names of the
// others for SignalNumber.
constexpr NamedSignal kSignals[] = {
    {"HUP", SIGHUP, true, false},     {"INT", SIGINT, true, false},
    {"QUIT", SIGQUIT, true, false},   {"ILL", SIGILL, true, true},
    {"TRAP", SIGTRAP, true, true},    {"ABRT", SIGABRT, true, true},
    {"IOT", SIGABRT, true, true},     {"BUS", SIGBUS, true, true},
    {"FPE", SIGFPE, true, true},      {"USR1", SIGUSR1, true, false},
    {"SEGV", SIGSEGV, true, true},    {"USR2", SIGUSR2, true, false},
    {"PIPE", SIGPIPE, true, false},   {"ALRM", SIGALRM, true, false},
    {"TERM", SIGTERM, true, false},
#ifdef SIGSTKFLT
    {"STKFLT", SIGSTKFLT, true, false},
#endif
    {"XCPU", SIGXCPU, true, false},   {"XFSZ", SIGXFSZ, true, false},
    {"VTALRM", SIGVTALRM, true, false}, {"PROF", SIGPROF, true, false},
    {"IO", SIGIO, true, false},       {"POLL", SIGPOLL, true, false},
#ifdef SIGPWR
    {"PWR", SIGPWR, true, false},
#endif
    {"SYS", SIGSYS, true, true},
    // No stop signals: never caught, ignored or stopping the process.
    {"KILL", SIGKILL, false, false},  {"STOP", SIGSTOP, false, false},
    {"CHLD", SIGCHLD, false, false},  {"CONT", SIGCONT, false, false},
    {"TSTP", SIGTSTP, false, false},  {"TTIN", SIGTTIN, false, false},
    {"TTOU", SIGTTOU, false, false},  {"URG", SIGURG, false, false},
    {"WINCH", SIGWINCH, false, false},
};

// The action of each signal when the process first looked at it (its start,
// for a program that installs its handlers first), and the action the
// handler replaced; written before any handler of ours is installed, read
// by the handler.
struct Actions {
  struct sigaction start[NSIG];
  struct sigaction previous[NSIG];
  bool known[NSIG];
  bool installed[NSIG];
};
Actions& TheActions() {
  static Actions actions{};
  return actions;
}

const struct sigaction& StartAction(int signal) {
  Actions& a = TheActions();
  if (!a.known[signal]) {
    ::sigaction(signal, nullptr, &a.start[signal]);
    a.known[signal] = true;
  }
  return a.start[signal];
}

bool IsDefault(const struct sigaction& action) {
  return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_DFL;
}
bool IsIgnored(const struct sigaction& action) {
  return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_IGN;
}

// A thread without an alternate signal stack gets one, so that a handler
// still runs when the stack overflowed.
void EnsureAlternateStack() {
  stack_t current{};
  if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
  static const std::unique_ptr<char[]> area(new char[kAlternateStackBytes]);
  stack_t ours{};
  ours.ss_sp = area.get();
  ours.ss_size = kAlternateStackBytes;
  ::sigaltstack(&ours, nullptr);
}

}  // namespace

const std::vector<int>& StopSignals() {
  static const std::vector<int> signals = [] {
    std::vector<int> s;
    for (const NamedSignal& n : kSignals)
      if (n.stop) s.push_back(n.number);
    for (int rt = SIGRTMIN; rt <= SIGRTMAX; ++rt) s.push_back(rt);
    std::sort(s.begin(), s.end());
    s.erase(std::unique(s.begin(), s.end()), s.end());
    return s;
  }();
  return signals;
}

bool IsFaultSignal(int signal) {
  for (const NamedSignal& n : kSignals)
    if (n.number == signal) return n.fault;
  return false;
}

sigset_t StopSignalSet() {
  static const sigset_t set = [] {
    sigset_t s;
    sigemptyset(&s);
    for (int signal : StopSignals()) sigaddset(&s, signal);
    return s;
  }();
  return set;
}

sigset_t OutsideStopSignals() {
  static const sigset_t set = [] {
    sigset_t s;
    sigemptyset(&s);
    for (int signal : StopSignals())
      if (!IsFaultSignal(signal)) sigaddset(&s, signal);
    return s;
  }();
  return set;
}

int SignalNumber(const char* text) {
  if (*text >= '0' && *text <= '9') {
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    return *end == '\0' && number > 0 && number < NSIG ? static_cast<int>(number) : 0;
  }
  if (std::strncmp(text, "SIG", 3) == 0) text += 3;
  for (const NamedSignal& n : kSignals)
    if (std::strcmp(text, n.name) == 0) return n.number;
  // RTMIN, RTMIN+N, RTMAX, RTMAX-N.
  const bool min = std::strncmp(text, "RTMIN", 5) == 0;
  if (!min && std::strncmp(text, "RTMAX", 5) != 0) return 0;
  text += 5;
  long offset = 0;
  if (*text != '\0') {
    if (*text != (min ? '+' : '-') || text[1] < '0' || text[1] > '9') return 0;
    char* end = nullptr;
    offset = std::strtol(text + 1, &end, 10);
    if (*end != '\0') return 0;
  }
  const long number = min ? SIGRTMIN + offset : SIGRTMAX - offset;
  return number >= SIGRTMIN && number <= SIGRTMAX ? static_cast<int>(number) : 0;
}

void InstallStopHandler(void (*handler)(int, siginfo_t*, void*)) {
  EnsureAlternateStack();
  Actions& a = TheActions();
  struct sigaction ours {};
  ours.sa_sigaction = handler;
  ours.sa_flags = SA_SIGINFO | SA_ONSTACK;
  ours.sa_mask = OutsideStopSignals();
  for (int signal : StopSignals()) {
    const struct sigaction& start = StartAction(signal);
    if (IsIgnored(start) || (!IsFaultSignal(signal) && !IsDefault(start))) continue;
    // The action replaced is the one before ours (a crash reporter's for a
    // fault), never a handler of ours installed before.
    struct sigaction replaced {};
    if (::sigaction(signal, &ours, &replaced) != 0) continue;
    if (!a.installed[signal]) a.previous[signal] = replaced;
    a.installed[signal] = true;
  }
}

void InstallOutsideStopHandler(void (*handler)(int)) {
  struct sigaction ours {};
  ours.sa_handler = handler;
  ours.sa_mask = OutsideStopSignals();
  for (int signal : StopSignals()) {
    if (IsFaultSignal(signal) || !IsDefault(StartAction(signal))) continue;
    ::sigaction(signal, &ours, nullptr);
  }
}

const struct sigaction& PreviousStopAction(int signal) {
  return TheActions().previous[signal > 0 && signal < NSIG ? signal : 0];
}

void EndWithSignal(int signal, const siginfo_t* info) {
  ::sigaction(signal, &PreviousStopAction(signal), nullptr);
  const bool atInstruction = info && info->si_code > 0 &&
                             (signal == SIGSEGV || signal == SIGBUS || signal == SIGILL ||
                              signal == SIGFPE);
  if (!atInstruction) ::raise(signal);
}

}  // namespace platform
