#include "Prefaulter.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <sys/mman.h>
#include <thread>

namespace ZEDOZOV {

namespace {

const size_t STEP = size_t(2) << 20;
const int QUEUE = 16;

struct REQUEST {
    char* start;
    size_t length;
    bool fromTheEnd;
};

struct PREFAULTER {
    std::mutex lock;
    std::condition_variable wake;
    REQUEST queue[QUEUE] = {};
    int first = 0;
    int count = 0;
    bool running = false;
    bool unsupported = false;  // the system cannot populate ranges; requests are ignored
};

PREFAULTER& Prefaulter() {
    // Never destroyed: the helper may still be waiting on it while the program ends.
    static PREFAULTER* prefaulter = new PREFAULTER();
    return *prefaulter;
}

// Populates one piece; false when the system does not know how.
bool Populate(char* aStart, size_t aLength) {
    // A range that was released and unmapped meanwhile fails with ENOMEM; that only means the
    // work is no longer needed.
    return madvise(aStart, aLength, MADV_POPULATE_WRITE) == 0 || errno != EINVAL;
}

void Work() {
    PREFAULTER& prefaulter = Prefaulter();
    std::unique_lock<std::mutex> guard(prefaulter.lock);
    for (;;) {
        if (prefaulter.count == 0) {
            // Ends after a while without work, so that no thread outlives its use.
            prefaulter.wake.wait_for(guard, std::chrono::milliseconds(200));
            if (prefaulter.count == 0) {
                prefaulter.running = false;
                return;
            }
        }
        REQUEST request = prefaulter.queue[prefaulter.first];
        prefaulter.first = (prefaulter.first + 1) % QUEUE;
        --prefaulter.count;
        guard.unlock();
        bool supported = true;
        for (size_t done = 0; done < request.length && supported; done += STEP) {
            size_t piece = request.length - done < STEP ? request.length - done : STEP;
            char* start = request.fromTheEnd ? request.start + request.length - done - piece : request.start + done;
            supported = Populate(start, piece);
        }
        guard.lock();
        if (!supported) {
            prefaulter.unsupported = true;
            prefaulter.count = 0;
            prefaulter.running = false;
            return;
        }
    }
}

}  // namespace

void PrefaultRange(char* aStart, size_t aLength, bool aFromTheEnd) {
    if (aLength == 0) {
        return;
    }
    PREFAULTER& prefaulter = Prefaulter();
    std::lock_guard<std::mutex> guard(prefaulter.lock);
    if (prefaulter.unsupported || prefaulter.count == QUEUE) {
        return;
    }
    prefaulter.queue[(prefaulter.first + prefaulter.count) % QUEUE] = REQUEST{aStart, aLength, aFromTheEnd};
    ++prefaulter.count;
    if (prefaulter.running) {
        prefaulter.wake.notify_one();
        return;
    }
    try {
        std::thread(Work).detach();
        prefaulter.running = true;
    } catch (const std::system_error&) {
        // Without a helper the pages are faulted by their users, as they would be anyway.
        prefaulter.count = 0;
    }
}

}  // namespace ZEDOZOV
