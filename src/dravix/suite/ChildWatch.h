// CHILDWATCH: the signal handling a folder run needs while it has children running.
//
// - SIGCHLD wakes the run's wait: the handler writes a byte to a pipe whose read end the run
//   polls together with the children's output, so an ended child is reaped at once rather than
//   at the next time-out, even when something it started still holds its output pipes open.
// - SIGINT, SIGTERM and SIGHUP (Ctrl-C, a CI job being cancelled) kill the process group of
//   every child still running, which the terminal would not reach because each child leads a
//   group of its own, and wake the wait, so that the run stops in order (see Interruption.h).
//
// Ownership and lifetime: one watch at a time, scoped to a folder run; the destructor puts the
// previous dispositions back. The children's ids are kept in slots of lock-free atomics, so the
// handlers read them safely. Not copyable. Threads: the thread that runs the folder; the
// handlers may run on any thread.
#pragma once

#include <atomic>
#include <memory>
#include <signal.h>
#include <sys/types.h>

#include "dravix/suite/Interruption.h"
#include "tools/FileDescriptor.h"

namespace DRAVIX {

class CHILDWATCH {
public:
    // Room for aSlots children at once.
    explicit CHILDWATCH(size_t aSlots);
    CHILDWATCH(const CHILDWATCH&) = delete;
    CHILDWATCH& operator=(const CHILDWATCH&) = delete;
    ~CHILDWATCH();

    // The descriptor to poll for readability; readable after a child has changed state.
    int WakeDescriptor() const { return wakeRead.Get(); }
    // Empties the wake pipe.
    void Drain();

    // Records a running child (in a free slot) so that a termination signal kills its group.
    // REQUIRES: fewer than aSlots children recorded.
    void Add(pid_t aChild);
    void Remove(pid_t aChild);

private:
    FILEDESCRIPTOR wakeRead;
    FILEDESCRIPTOR wakeWrite;
    size_t slotCount;
    std::unique_ptr<std::atomic<pid_t>[]> slots;
    struct sigaction previousChild;
    INTERRUPTHANDLERS interruptHandlers;
    std::unique_ptr<ORDEREDSTOP> orderedStop;
};

}  // namespace DRAVIX
