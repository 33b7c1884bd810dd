// A worker thread in the manner of the platform thread class: created suspended, started once with
// Resume, asked to stop with Terminate (a request the worker polls through Terminated), waited for
// with WaitFor. An exception that escapes Execute ends the run and is kept as the thread's fatal
// exception; nothing else reports it.
//
// Ownership: the object owns its operating-system thread. Not copyable, not movable.
//
// Destruction: the destructor asks the run to end and waits for it. Because C++ destroys the
// derived part of an object before its base, a derived class whose Execute uses its own members
// MUST call TerminateAndWait() at the start of its own destructor; the base destructor's wait is
// only a safety net for classes without such members. A thread that was never resumed never runs
// Execute at all.
//
// Thread rule: Resume, Terminate, WaitFor, Finished and the destructor are called by the owning
// thread; Terminated is called by the worker (and may be called by anyone). The flags are atomic.
//
// While the owner waits in WaitFor it keeps handling messages sent to its own message windows
// (see MessageWindow.h), so a worker that is blocked sending a progress line to the owner's
// window can finish and the wait cannot deadlock.
#pragma once

#include <atomic>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

class Thread {
public:
    // The thread is always created suspended. A derived class that wants to run at once calls
    // Resume() as the last act of its own constructor, when the whole object exists.
    Thread();
    virtual ~Thread();

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts Execute on the worker thread. Calling it again, or after Terminate, does nothing
    // more than the first call did.
    void Resume();

    // Sets the terminate request. Does not wait.
    void Terminate() noexcept;

    // True once Terminate has been called.
    bool Terminated() const noexcept { return terminated_.load(); }

    // Blocks until Execute has returned (at once when the thread was never resumed or already
    // finished), handling messages for the calling thread's windows meanwhile. Called from the
    // worker itself it returns at once instead of deadlocking.
    void WaitFor();

    // Terminate followed by WaitFor.
    void TerminateAndWait();

    // True once Execute has returned or thrown.
    bool Finished() const noexcept { return finished_.load(); }

    // The exception that escaped Execute, or null. Read it only after Finished() is true.
    std::exception_ptr FatalException() const noexcept { return fatalException_; }

    // The message of the fatal exception (what() or the platform message), empty when there is
    // none. Read it only after Finished() is true.
    std::string FatalMessage() const;

protected:
    // The body of the run, executed on the worker thread. It should poll Terminated() in its loops.
    virtual void Execute() = 0;

private:
    void Run() noexcept;

    std::atomic<bool> terminated_{false};
    std::atomic<bool> started_{false};
    std::atomic<bool> finished_{false};
    std::exception_ptr fatalException_;
    std::mutex joinMutex_;
    std::thread worker_;
};

}  // namespace platform
