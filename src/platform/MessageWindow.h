// Hidden notification windows: the one way a worker thread hands text to the thread that owns a
// window. A window is a handle bound to a procedure (usually a lambda calling an object method)
// and owned by the thread that allocated it. SendWindowMessage delivers a message synchronously:
// from the owning thread the procedure runs at once; from any other thread the message is queued
// and the sender blocks until the owner has handled it in ProcessMessages (or in Thread::WaitFor),
// so pointer parameters stay valid for the whole handling. Messages are handled in the order they
// were sent.
//
// A handle is a number, never a pointer: a message sent to handle 0, to a handle that was never
// allocated or to a window already deallocated returns 0 at once, and deallocating a window
// releases every sender still waiting on it (also with result 0).
//
// Ownership: MessageWindow owns its handle and deallocates it in its destructor. Not copyable,
// not movable. AllocateWindow/DeallocateWindow are the same service without the RAII wrapper.
//
// Thread rule: allocate, deallocate and ProcessMessages on the owning thread; SendWindowMessage
// from any thread. All shared state sits behind one internal mutex, which is never held while a
// procedure runs, so a procedure may itself send, allocate or deallocate.
//
// Procedures should not throw: messages are also handled inside Thread::WaitFor, which runs in
// destructors. If one does throw, its sender is released first and the exception then leaves
// ProcessMessages (or SendWindowMessage on the owning thread).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace platform {

// 0 means "no window".
using WindowHandle = std::uintptr_t;

struct WindowMessage {
    unsigned int number = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
    // Set by the procedure; returned to the sender.
    std::intptr_t result = 0;
};

using WindowProcedure = std::function<void(WindowMessage&)>;

// Allocates a window owned by the calling thread. The procedure is called only on that thread.
WindowHandle AllocateWindow(WindowProcedure procedure);

// Removes the window. Pending and future messages to it return 0 at once. Handle 0 is ignored.
void DeallocateWindow(WindowHandle window);

// Sends a message and returns the procedure's result, or 0 when the window does not exist.
// While a sender on another thread waits, it handles messages sent to its own windows, so two
// threads sending to each other do not deadlock.
std::intptr_t SendWindowMessage(WindowHandle window, unsigned int number, std::uintptr_t wParam, std::intptr_t lParam);

// Handles every message that is waiting for a window of the calling thread, in order, and
// returns how many were handled. Never blocks on an empty queue.
int ProcessMessages();

// Blocks until a message for a window of the calling thread is waiting or the time has passed,
// without handling it. True when one is waiting. Lets a thread that polls for the end of a worker
// sleep between polls and still take the worker's messages the moment they are sent.
bool WaitForMessages(std::chrono::milliseconds timeout);

class MessageWindow {
public:
    explicit MessageWindow(WindowProcedure procedure);
    ~MessageWindow();

    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    WindowHandle Handle() const noexcept { return handle_; }

private:
    WindowHandle handle_;
};

}  // namespace platform
