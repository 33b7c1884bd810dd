#include "platform/MessageWindow.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace platform {
namespace {

// A message waiting for its window's owner. It lives on the sender's stack; the sender does not
// return before `done` is set, so the queue never holds a dangling entry.
struct PendingMessage {
    WindowHandle window;
    std::thread::id owner;
    WindowMessage message;
    bool done = false;
};

struct Window {
    std::thread::id owner;
    std::shared_ptr<const WindowProcedure> procedure;
};

// Every window of the process and every message in flight. One mutex guards all of it; the
// traffic is a handful of progress lines per second, so simplicity wins over finer locking.
struct Registry {
    std::mutex mutex;
    std::condition_variable changed;
    std::unordered_map<WindowHandle, Window> windows;
    std::deque<PendingMessage*> queue;
    WindowHandle nextHandle = 1;
};

Registry& TheRegistry() {
    // Never destroyed, so windows may still be used from static destructors of other objects.
    static Registry* registry = new Registry;
    return *registry;
}

// Takes the oldest message for a window of the calling thread and handles it, releasing the lock
// while the procedure runs. Returns false when there is none.
bool HandleOneMessage(Registry& registry, std::unique_lock<std::mutex>& lock) {
    const std::thread::id self = std::this_thread::get_id();
    for (auto it = registry.queue.begin(); it != registry.queue.end(); ++it) {
        PendingMessage* pending = *it;
        if (pending->owner != self) {
            continue;
        }
        registry.queue.erase(it);
        auto window = registry.windows.find(pending->window);
        std::shared_ptr<const WindowProcedure> procedure;
        if (window != registry.windows.end()) {
            procedure = window->second.procedure;
        }
        lock.unlock();
        // The sender must be released even when the procedure throws.
        struct Release {
            Registry& registry;
            std::unique_lock<std::mutex>& lock;
            PendingMessage* pending;
            ~Release() {
                lock.lock();
                pending->done = true;
                registry.changed.notify_all();
            }
        } release{registry, lock, pending};
        if (procedure && *procedure) {
            (*procedure)(pending->message);
        }
        return true;
    }
    return false;
}

}  // namespace

WindowHandle AllocateWindow(WindowProcedure procedure) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    const WindowHandle handle = registry.nextHandle++;
    registry.windows.emplace(
        handle, Window{std::this_thread::get_id(), std::make_shared<const WindowProcedure>(std::move(procedure))});
    return handle;
}

void DeallocateWindow(WindowHandle window) {
    if (window == 0) {
        return;
    }
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.windows.erase(window);
    for (auto it = registry.queue.begin(); it != registry.queue.end();) {
        if ((*it)->window == window) {
            (*it)->message.result = 0;
            (*it)->done = true;
            it = registry.queue.erase(it);
        } else {
            ++it;
        }
    }
    registry.changed.notify_all();
}

std::intptr_t SendWindowMessage(WindowHandle window, unsigned int number, std::uintptr_t wParam, std::intptr_t lParam) {
    if (window == 0) {
        return 0;
    }
    Registry& registry = TheRegistry();
    std::unique_lock<std::mutex> lock(registry.mutex);
    auto found = registry.windows.find(window);
    if (found == registry.windows.end()) {
        return 0;
    }
    WindowMessage message;
    message.number = number;
    message.wParam = wParam;
    message.lParam = lParam;
    if (found->second.owner == std::this_thread::get_id()) {
        std::shared_ptr<const WindowProcedure> procedure = found->second.procedure;
        lock.unlock();
        if (*procedure) {
            (*procedure)(message);
        }
        return message.result;
    }
    PendingMessage pending{window, found->second.owner, message};
    registry.queue.push_back(&pending);
    registry.changed.notify_all();
    while (!pending.done) {
        if (!HandleOneMessage(registry, lock)) {
            registry.changed.wait(lock);
        }
    }
    return pending.message.result;
}

int ProcessMessages() {
    Registry& registry = TheRegistry();
    std::unique_lock<std::mutex> lock(registry.mutex);
    int handled = 0;
    while (HandleOneMessage(registry, lock)) {
        ++handled;
    }
    return handled;
}

bool WaitForMessages(std::chrono::milliseconds timeout) {
    Registry& registry = TheRegistry();
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(registry.mutex);
    return registry.changed.wait_for(lock, timeout, [&registry, self] {
        for (const PendingMessage* pending : registry.queue) {
            if (pending->owner == self) {
                return true;
            }
        }
        return false;
    });
}

MessageWindow::MessageWindow(WindowProcedure procedure) : handle_(AllocateWindow(std::move(procedure))) {}

MessageWindow::~MessageWindow() {
    DeallocateWindow(handle_);
}

}  // namespace platform
