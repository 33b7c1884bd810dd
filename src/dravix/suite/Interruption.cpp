#include "dravix/suite/Interruption.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace DRAVIX {

namespace {

const int kInterrupting[3] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> gInterruptedBy{0};
std::atomic<std::atomic<pid_t>*> gChildSlots{nullptr};
std::atomic<size_t> gChildSlotCount{0};
std::atomic<int> gWakeDescriptor{-1};
// Set once, before any handler is installed; the handler only reads it.
char gProgram[256] = "zedozov";

void WriteText(const char* aText) {
    ssize_t ignored = write(2, aText, strlen(aText));
    (void)ignored;
}

void KillChildren() {
    std::atomic<pid_t>* slots = gChildSlots.load();
    size_t count = gChildSlotCount.load();
    for (size_t i = 0; slots != nullptr && i < count; ++i) {
        pid_t child = slots[i].load();
        if (child > 0) {
            kill(-child, SIGKILL);
            kill(child, SIGKILL);
        }
    }
}

void OnInterrupt(int aSignal) {
    int savedErrno = errno;
    // Recorded before the children are killed: whoever sees a child die of this must already
    // find the interruption, or it reports the death as a failed run of that document.
    int earlier = gInterruptedBy.exchange(aSignal);
    KillChildren();
    int wake = gWakeDescriptor.load();
    if (earlier != 0 || wake < 0) {
        // Only what is safe in a handler: write and _exit.
        WriteText(gProgram);
        WriteText(": interrupted by ");
        WriteText(InterruptingSignalName(aSignal));
        WriteText(earlier != 0 ? " again; stopped at once\n" : "; the document being run did not finish\n");
        _exit(kInterruptedExitCode);
    }
    char byte = 0;
    // A full pipe already holds a wake-up; nothing is lost when this write fails.
    ssize_t ignored = write(wake, &byte, 1);
    (void)ignored;
    errno = savedErrno;
}

}  // namespace

int InterruptingSignal() {
    return gInterruptedBy.load();
}

const char* InterruptingSignalName(int aSignal) {
    switch (aSignal) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        default: return "a signal";
    }
}

INTERRUPTHANDLERS::INTERRUPTHANDLERS(const char* aProgram) {
    if (aProgram != nullptr) {
        strncpy(gProgram, aProgram, sizeof gProgram - 1);
        gProgram[sizeof gProgram - 1] = '\0';
    }
    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    // Not restarted: a wait that the signal interrupts returns, so the run looks at once.
    action.sa_flags = 0;
    action.sa_handler = OnInterrupt;
    for (int i = 0; i < 3; ++i) {
        sigaction(kInterrupting[i], nullptr, &previous[i]);
        if (previous[i].sa_handler != SIG_IGN) {
            sigaction(kInterrupting[i], &action, nullptr);
        }
    }
}

INTERRUPTHANDLERS::~INTERRUPTHANDLERS() {
    for (int i = 0; i < 3; ++i) {
        sigaction(kInterrupting[i], &previous[i], nullptr);
    }
}

ORDEREDSTOP::ORDEREDSTOP(std::atomic<pid_t>* aSlots, size_t aSlotCount, int aWakeDescriptor)
    : previousSlots(gChildSlots.load()),
      previousSlotCount(gChildSlotCount.load()),
      previousWake(gWakeDescriptor.load()) {
    // The slots first go, so that no handler pairs the new count with the old slots.
    gChildSlotCount.store(0);
    gChildSlots.store(aSlots);
    gChildSlotCount.store(aSlotCount);
    gWakeDescriptor.store(aWakeDescriptor);
}

ORDEREDSTOP::~ORDEREDSTOP() {
    gWakeDescriptor.store(previousWake);
    gChildSlotCount.store(0);
    gChildSlots.store(previousSlots);
    gChildSlotCount.store(previousSlotCount);
}

}  // namespace DRAVIX
