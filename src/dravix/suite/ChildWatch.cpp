#include "dravix/suite/ChildWatch.h"

#include <cerrno>
#include <unistd.h>

#include "tools/Assert.h"

namespace DRAVIX {

namespace {

// What the handler may touch: the wake pipe's write end.
std::atomic<int> gWakeDescriptor{-1};

void OnChildSignal(int) {
    int savedErrno = errno;
    int descriptor = gWakeDescriptor.load();
    if (descriptor >= 0) {
        char byte = 0;
        // A full pipe already holds a wake-up; nothing is lost when this write fails.
        ssize_t ignored = write(descriptor, &byte, 1);
        (void)ignored;
    }
    errno = savedErrno;
}

}  // namespace

CHILDWATCH::CHILDWATCH(size_t aSlots) : slotCount(aSlots), slots(new std::atomic<pid_t>[aSlots]) {
    for (size_t i = 0; i < slotCount; ++i) {
        slots[i].store(0);
    }
    if (FILEDESCRIPTOR::OpenPipe(wakeRead, wakeWrite)) {
        wakeRead.SetNonBlocking();
        wakeWrite.SetNonBlocking();
    }
    gWakeDescriptor.store(wakeWrite.Get());
    orderedStop.reset(new ORDEREDSTOP(slots.get(), slotCount, wakeWrite.Get()));

    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    // Restarting keeps a write to a slow standard output from failing with EINTR; poll itself
    // is never restarted, so the wait still wakes.
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    action.sa_handler = OnChildSignal;
    sigaction(SIGCHLD, &action, &previousChild);
}

CHILDWATCH::~CHILDWATCH() {
    sigaction(SIGCHLD, &previousChild, nullptr);
    orderedStop.reset();
    gWakeDescriptor.store(-1);
}

void CHILDWATCH::Drain() {
    char buffer[256];
    while (read(wakeRead.Get(), buffer, sizeof buffer) > 0) {
    }
}

void CHILDWATCH::Add(pid_t aChild) {
    for (size_t i = 0; i < slotCount; ++i) {
        pid_t empty = 0;
        if (slots[i].compare_exchange_strong(empty, aChild)) {
            return;
        }
    }
    AssertIsTrue(false, "a free child slot", __LINE__, __FILE__);
}

void CHILDWATCH::Remove(pid_t aChild) {
    for (size_t i = 0; i < slotCount; ++i) {
        pid_t expected = aChild;
        if (slots[i].compare_exchange_strong(expected, 0)) {
            return;
        }
    }
}

}  // namespace DRAVIX
