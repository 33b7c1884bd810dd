// The prefaulting helper: it makes requested pages resident without changing what they hold,
// and requests it cannot serve (a range that is gone, a full queue) do no harm.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/Prefaulter.h"

namespace {

using ZEDOZOV::PrefaultRange;

const size_t kLength = size_t(8) << 20;

size_t ResidentPages(char* aStart, size_t aLength) {
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> flags(aLength / page);
    if (mincore(aStart, aLength, flags.data()) != 0) {
        return 0;
    }
    size_t resident = 0;
    for (unsigned char flag : flags) {
        resident += flag & 1;
    }
    return resident;
}

// Waits (a bounded time) until the helper has made every page of the range resident.
bool BecomesResident(char* aStart, size_t aLength) {
    size_t pages = aLength / static_cast<size_t>(sysconf(_SC_PAGESIZE));
    for (int i = 0; i < 500; ++i) {
        if (ResidentPages(aStart, aLength) == pages) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(Prefaulter, MakesPagesResidentAndKeepsTheirContent) {
    for (bool fromTheEnd : {false, true}) {
        SCOPED_TRACE(fromTheEnd);
        char* range = static_cast<char*>(
            mmap(nullptr, kLength, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        ASSERT_NE(range, MAP_FAILED);
        // Some pages already hold data, written while the helper may be populating them.
        std::memset(range, 'a', 4096);
        PrefaultRange(range, kLength, fromTheEnd);
        std::memset(range + kLength / 2, 'b', 100);
        if (madvise(range, 4096, MADV_POPULATE_WRITE) != 0) {
            munmap(range, kLength);
            GTEST_SKIP() << "the system cannot populate ranges";
        }
        EXPECT_TRUE(BecomesResident(range, kLength));
        EXPECT_EQ(range[0], 'a');
        EXPECT_EQ(range[4095], 'a');
        EXPECT_EQ(range[kLength / 2 + 99], 'b');
        EXPECT_EQ(range[kLength / 2 + 100], 0);
        EXPECT_EQ(range[kLength - 1], 0);
        munmap(range, kLength);
    }
}

TEST(Prefaulter, RequestsForRangesThatAreGoneOrTooManyAreDropped) {
    char* range =
        static_cast<char*>(mmap(nullptr, kLength, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(range, MAP_FAILED);
    munmap(range, kLength);
    for (int i = 0; i < 100; ++i) {
        PrefaultRange(range, kLength, i % 2 == 0);
    }
    // The helper keeps serving later requests.
    char* next =
        static_cast<char*>(mmap(nullptr, kLength, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(next, MAP_FAILED);
    if (madvise(next, 4096, MADV_POPULATE_WRITE) != 0) {
        munmap(next, kLength);
        GTEST_SKIP() << "the system cannot populate ranges";
    }
    // The queue may still be full of the dropped requests for a while, so the request is
    // repeated until it is taken.
    size_t pages = kLength / static_cast<size_t>(sysconf(_SC_PAGESIZE));
    bool resident = false;
    for (int i = 0; i < 500 && !resident; ++i) {
        PrefaultRange(next, kLength, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        resident = ResidentPages(next, kLength) == pages;
    }
    EXPECT_TRUE(resident);
    munmap(next, kLength);
}

}  // namespace
