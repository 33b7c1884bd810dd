#include "dravix/ChildWatch.h"

#include <cerrno>
#include <unistd.h>

#include "tools/Assert.h"

namespace DRAVIX {

namespace {

// What the handlers may touch: the wake pipe's write end and the slots of the one active watch.
std::atomic<int> gWakeDescriptor{-1};
std::atomic<std::atomic<pid_t>*> gActiveSlots{nullptr};
std::atomic<size_t> gActiveSlotCount{0};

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

void OnTerminatingSignal(int aSignal) {
    std::atomic<pid_t>* slots = gActiveSlots.load();
    size_t count = gActiveSlotCount.load();
    for (size_t i = 0; slots != nullptr && i < count; ++i) {
        pid_t child = slots[i].load();
        if (child > 0) {
            kill(-child, SIGKILL);
            kill(child, SIGKILL);
        }
    }
    signal(aSignal, SIG_DFL);
    raise(aSignal);
}

}  // namespace

const int CHILDWATCH::kTerminating[3] = {SIGINT, SIGTERM, SIGHUP};

CHILDWATCH::CHILDWATCH(size_t aSlots) : slotCount(aSlots), slots(new std::atomic<pid_t>[aSlots]) {
    for (size_t i = 0; i < slotCount; ++i) {
        slots[i].store(0);
    }
    if (FILEDESCRIPTOR::OpenPipe(wakeRead, wakeWrite)) {
        wakeRead.SetNonBlocking();
        wakeWrite.SetNonBlocking();
    }
    gWakeDescriptor.store(wakeWrite.Get());
    gActiveSlots.store(slots.get());
    gActiveSlotCount.store(slotCount);

    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    // Restarting keeps a write to a slow standard output from failing with EINTR; poll itself
    // is never restarted, so the wait still wakes.
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    action.sa_handler = OnChildSignal;
    sigaction(SIGCHLD, &action, &previousChild);
    action.sa_flags = 0;
    action.sa_handler = OnTerminatingSignal;
    for (int i = 0; i < 3; ++i) {
        // A signal the caller chose to ignore (nohup) stays ignored.
        sigaction(kTerminating[i], nullptr, &previousTerminating[i]);
        if (previousTerminating[i].sa_handler != SIG_IGN) {
            sigaction(kTerminating[i], &action, nullptr);
        }
    }
}

CHILDWATCH::~CHILDWATCH() {
    sigaction(SIGCHLD, &previousChild, nullptr);
    for (int i = 0; i < 3; ++i) {
        sigaction(kTerminating[i], &previousTerminating[i], nullptr);
    }
    gWakeDescriptor.store(-1);
    gActiveSlotCount.store(0);
    gActiveSlots.store(nullptr);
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
