/*
 * Checks the life of a worker thread from creation to destruction: whether and how often its body
 * runs, how a request to end reaches it, and what remains of an exception that escapes it. Each
 * thread test passes a lambda to FunctionThread, which runs it on the worker. Captured plain
 * variables are read only after WaitFor has returned, while flags set in a body and read around
 * its run are atomic.
 */
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>

#include "platform/MessageWindow.h"
#include "platform/PlatformException.h"

namespace {

// Runs a function as its Execute; waits for the run in its own destructor, as every class with
// members used by Execute must.
class FunctionThread : public platform::Thread {
public:
    explicit FunctionThread(std::function<void(FunctionThread&)> body) : body_(std::move(body)) {}
    // The members of this class are destroyed before the base destructor runs, so waiting only
    // there would leave Execute using a dead body_.
    ~FunctionThread() override { TerminateAndWait(); }

    std::atomic<int> runs{0};

protected:
    void Execute() override {
        // Counted before the body, so that a run whose body throws still counts.
        runs++;
        body_(*this);
    }

private:
    std::function<void(FunctionThread&)> body_;
};

TEST(Thread, NeverResumedThreadNeverRuns) {
    std::atomic<bool> ran{false};
    {
        FunctionThread thread([&](FunctionThread&) { ran = true; });
        // Must return for a thread that was never resumed, or the test would hang here.
        thread.WaitFor();
        EXPECT_FALSE(thread.Finished());
    }
    EXPECT_FALSE(ran.load());
}

TEST(Thread, ResumeRunsExecuteOnceOnAnotherThread) {
    std::thread::id worker;
    FunctionThread thread([&](FunctionThread&) { worker = std::this_thread::get_id(); });
    thread.Resume();
    // The second call must not start another run; runs stays at 1.
    thread.Resume();
    thread.WaitFor();
    EXPECT_TRUE(thread.Finished());
    EXPECT_EQ(thread.runs.load(), 1);
    EXPECT_NE(worker, std::this_thread::get_id());
    EXPECT_EQ(thread.FatalException(), nullptr);
    EXPECT_EQ(thread.FatalMessage(), "");
}

TEST(Thread, TerminateRequestEndsAPollingRun) {
    std::atomic<bool> looping{false};
    FunctionThread thread([&](FunctionThread& self) {
        looping = true;
        // Bounded so a broken terminate request fails the test instead of hanging it.
        for (int i = 0; i < 60000 && !self.Terminated(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    thread.Resume();
    // Waits until the body is running, so that the request below meets a started run and not one
    // yet to begin.
    while (!looping.load()) {
        std::this_thread::yield();
    }
    EXPECT_FALSE(thread.Terminated());
    thread.TerminateAndWait();
    EXPECT_TRUE(thread.Terminated());
    EXPECT_TRUE(thread.Finished());
}

TEST(Thread, DestructorAsksTheRunToEndAndWaits) {
    std::atomic<bool> sawTerminate{false};
    {
        FunctionThread thread([&](FunctionThread& self) {
            for (int i = 0; i < 60000 && !self.Terminated(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            sawTerminate = self.Terminated();
        });
        // The block ends right after this, perhaps before the run has begun; the flag becomes true
        // only if the body runs all the same and sees the request.
        thread.Resume();
    }
    EXPECT_TRUE(sawTerminate.load());
}

TEST(Thread, EscapingPlatformExceptionIsKeptAsFatalException) {
    FunctionThread thread([](FunctionThread&) { throw platform::Exception("You must call Setup first"); });
    thread.Resume();
    thread.WaitFor();
    // Stops the test on null, because std::rethrow_exception needs a non-null pointer.
    ASSERT_NE(thread.FatalException(), nullptr);
    EXPECT_EQ(thread.FatalMessage(), "You must call Setup first");
    EXPECT_THROW(std::rethrow_exception(thread.FatalException()), platform::Exception);
}

TEST(Thread, EscapingStandardExceptionIsKeptToo) {
    FunctionThread thread([](FunctionThread&) { throw std::runtime_error("broken"); });
    thread.Resume();
    thread.WaitFor();
    EXPECT_EQ(thread.FatalMessage(), "broken");
}

TEST(Thread, WaitForHandlesMessagesSentToTheWaitingThreadsWindows) {
    int handled = 0;
    // The window belongs to the test's thread, so this handler runs inside WaitFor, and its 7
    // travels back as the return value of SendWindowMessage on the worker.
    platform::MessageWindow window([&](platform::WindowMessage& message) {
        handled++;
        message.result = 7;
    });
    std::intptr_t result = 0;
    FunctionThread thread([&](FunctionThread&) { result = platform::SendWindowMessage(window.Handle(), 3027, 0, 0); });
    thread.Resume();
    // Without message handling inside WaitFor this would never return.
    thread.WaitFor();
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(result, 7);
}

TEST(PlatformException, AbortIsAnExceptionWithAnEmptyMessage) {
    try {
        throw platform::EAbort();
    } catch (const platform::Exception& exception) {
        EXPECT_EQ(exception.Message(), "");
        EXPECT_NE(dynamic_cast<const platform::EAbort*>(&exception), nullptr);
    }
    const platform::Exception plain("Could not find message filename [x.txt]!");
    EXPECT_EQ(plain.Message(), "Could not find message filename [x.txt]!");
    EXPECT_STREQ(plain.what(), "Could not find message filename [x.txt]!");
}

}  // namespace
