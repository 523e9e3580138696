// stopsignals.h - platform stand-in: the signals that end a process.
// Layer: platform stand-in (the system's signal table: what a console
// program on the originals' system met as a console control event).
//
// A stop signal is one that a process can catch and whose default action
// ends it (with or without a core file): the hang-up, interrupt, quit and
// termination signals, the alarms and the profiling timer, the user and
// real-time signals, the resource limits, and the faults of the process's
// own code (a bad address, an illegal instruction, abort). A signal that is
// ignored by default (a child's end, a window's size) or stops the process
// (SIGTSTP) is none, and neither is SIGKILL, which no process can catch.
#pragma once

#include <signal.h>

#include <vector>

namespace platform {

// Every stop signal of the running system, real-time signals included, in
// ascending order.
const std::vector<int>& StopSignals();

// Whether signal is a fault of the process's own code (SIGSEGV, SIGBUS,
// SIGILL, SIGFPE, SIGTRAP, SIGSYS, SIGABRT): a handler that a crash
// reporter (a sanitizer) put there before is called after ours, and it is
// held off only for a few system calls (a fault the code meets while it is
// blocked ends the process at once, past every handler).
bool IsFaultSignal(int signal);

// Every stop signal, as a set: held off for the few system calls that make
// a temporary and record it, and while a batch renames its files into
// place.
sigset_t StopSignalSet();

// The stop signals that come from outside the process (every stop signal
// but the faults), as a set: what a run holds off once its work is done.
sigset_t OutsideStopSignals();

// A signal given by number ("2"), by name with or without "SIG" ("SIGINT",
// "INT"), or as a real-time signal ("RTMIN", "RTMIN+3", "RTMAX-1"); 0 for
// none.
int SignalNumber(const char* text);

// Installs handler (sa_sigaction, SA_SIGINFO) for every stop signal that
// the process did not ignore when it started (a signal ignored by the
// program that started this one, as nohup ignores SIGHUP, stays ignored):
// a fault always, an outside signal only where its action was the default.
// The handler runs on the alternate signal stack (one is set up when the
// thread has none), so that a stack overflow still reaches it, with every
// outside stop signal blocked. The actions it replaced are kept
// (PreviousStopAction). Install again to replace the handler.
void InstallStopHandler(void (*handler)(int, siginfo_t*, void*));

// Installs handler (sa_handler, no SA_RESTART, so that a blocking read ends
// with EINTR) for the outside stop signals only, under the same rule: for a
// program that stops its work itself when told (and leaves the faults to
// InstallStopHandler).
void InstallOutsideStopHandler(void (*handler)(int));

// The action a stop signal had before InstallStopHandler replaced it (the
// default where it was not replaced).
const struct sigaction& PreviousStopAction(int signal);

// The end of a stop handler: puts the earlier action back and lets the
// signal do what it would have done without the handler: raised again (it
// is delivered when the handler returns), or, for a fault that the system
// raised at an instruction (a bad address, an illegal instruction, a
// division by zero), met again where it was when the handler returns, so
// that a crash reporter sees its true address. Async-signal-safe.
void EndWithSignal(int signal, const siginfo_t* info);

}  // namespace platform
