// What a run does when it is interrupted: by SIGINT (Ctrl-C), SIGTERM (a CI job being cancelled)
// or SIGHUP (its terminal closed).
//
// While documents run in child processes (a folder run, a single document under --timeout) the
// run stops in order: the handler kills the process group of every running child at once (each
// child leads a group of its own, which the terminal's signal does not reach), records the signal
// and wakes the run's wait; the run then starts nothing more, reaps its children, reports every
// document that did not finish as not run, and writes its summary page and JUnit report for what
// did. The entry says so on standard error and exits with kInterruptedExitCode. A second signal
// during that ends the process at once.
//
// A document that runs in this process cannot be stopped half way through a fixture: the handler
// says on standard error that the run was interrupted and ends the process at once, with the same
// exit code. The reports of an earlier run were removed before this one started, so none is left
// behind to be read as this run's.
//
// A signal that was ignored when the program started (nohup) stays ignored.
//
// State: one program-wide record of the interruption; the handlers touch only atomics, the slots
// of running children and the wake pipe. Threads: the objects are made and destroyed by the main
// thread; the handlers may run on any thread.
#pragma once

#include <atomic>
#include <csignal>
#include <cstddef>
#include <sys/types.h>

namespace DRAVIX {

// The exit code of an interrupted run, as a shell reports a program that Ctrl-C ended.
const int kInterruptedExitCode = 130;

// The signal that interrupted the run, 0 while none has.
int InterruptingSignal();

// "SIGINT", "SIGTERM" or "SIGHUP".
const char* InterruptingSignalName(int aSignal);

// Installs the interruption handler for SIGINT, SIGTERM and SIGHUP for as long as the object
// lives, and puts the earlier dispositions back when it goes. aProgram names the program in the
// line an interrupted run prints. Not copyable.
class INTERRUPTHANDLERS {
public:
    explicit INTERRUPTHANDLERS(const char* aProgram = nullptr);
    INTERRUPTHANDLERS(const INTERRUPTHANDLERS&) = delete;
    INTERRUPTHANDLERS& operator=(const INTERRUPTHANDLERS&) = delete;
    ~INTERRUPTHANDLERS();

private:
    struct sigaction previous[3];
};

// While an object lives, an interruption stops the run in order (see above): the children in
// aSlots (process ids, 0 for a free slot) are killed with their groups and aWakeDescriptor gets a
// byte. Objects nest (a folder run inside a run that watches for changes): the destructor puts
// back what the one before had set. Not copyable.
class ORDEREDSTOP {
public:
    ORDEREDSTOP(std::atomic<pid_t>* aSlots, size_t aSlotCount, int aWakeDescriptor);
    ORDEREDSTOP(const ORDEREDSTOP&) = delete;
    ORDEREDSTOP& operator=(const ORDEREDSTOP&) = delete;
    ~ORDEREDSTOP();

private:
    std::atomic<pid_t>* previousSlots;
    size_t previousSlotCount;
    int previousWake;
};

}  // namespace DRAVIX
