#include "platform/Thread.h"

#include <chrono>

#include "platform/MessageWindow.h"
#include "platform/PlatformException.h"

namespace platform {

Thread::Thread() = default;

Thread::~Thread() {
    TerminateAndWait();
}

void Thread::Resume() {
    bool expected = false;
    if (!started_.compare_exchange_strong(expected, true)) {
        return;
    }
    std::lock_guard<std::mutex> lock(joinMutex_);
    worker_ = std::thread([this] { Run(); });
}

void Thread::Terminate() noexcept {
    terminated_.store(true);
}

void Thread::Run() noexcept {
    try {
        Execute();
    } catch (...) {
        fatalException_ = std::current_exception();
    }
    finished_.store(true);
}

void Thread::WaitFor() {
    if (!started_.load()) {
        return;
    }
    std::unique_lock<std::mutex> lock(joinMutex_);
    if (!worker_.joinable()) {
        return;
    }
    if (worker_.get_id() == std::this_thread::get_id()) {
        return;
    }
    // The worker may be blocked in a synchronous message to a window of this thread, so keep
    // handling this thread's messages until the run has ended; only then is the join immediate.
    while (!finished_.load()) {
        if (ProcessMessages() == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    worker_.join();
}

void Thread::TerminateAndWait() {
    Terminate();
    WaitFor();
}

std::string Thread::FatalMessage() const {
    if (!fatalException_) {
        return std::string();
    }
    try {
        std::rethrow_exception(fatalException_);
    } catch (const Exception& exception) {
        return exception.Message();
    } catch (const std::exception& exception) {
        return exception.what();
    } catch (...) {
        return std::string();
    }
}

}  // namespace platform
