// zedozov's memory set-up, built into this test as into the program: large OS pages are on, and the
// arena for large blocks reserved, before mimalloc starts and before any static object is built, and the framework's storage, small
// blocks and a document-sized block alike, comes from mimalloc through the allocation hooks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mimalloc.h>
#include <new>
#include <string>

#include "app/MemorySetup.h"
#include "tools/Object.h"

namespace {

// Built with the test's other static objects, as the engine's fixture registrations are built in
// the program: what it sees is what the first framework allocations of the program see.
struct OPTIONSEEN {
    bool largePages = mi_option_is_enabled(mi_option_large_os_pages);
};

OPTIONSEEN gSeenByAStaticObject;

TEST(MemorySetup, LargePagesAreOnBeforeStaticObjectsAreBuilt) {
    EXPECT_TRUE(gSeenByAStaticObject.largePages);
    EXPECT_NE(std::string(ZEDOZOV::AllocatorName()).find("large OS pages on"), std::string::npos);
}

// mimalloc lists its options as it starts, before the shared libraries' start-up takes the first
// blocks of the process; in the built program large pages must already be on then.
TEST(MemorySetup, TheProgramHasLargePagesOnWhenMimallocStarts) {
    FILE* output = popen("MIMALLOC_VERBOSE=1 '" ZEDOZOV_PATH "' 2>&1 >/dev/null", "r");
    ASSERT_NE(output, nullptr);
    std::string text;
    char buffer[4096];
    size_t count;
    while ((count = fread(buffer, 1, sizeof buffer, output)) > 0) {
        text.append(buffer, count);
    }
    pclose(output);
    EXPECT_NE(text.find("option 'large_os_pages': 1"), std::string::npos) << text;
    // The arena for large blocks is reserved as mimalloc starts, and on large pages wherever the
    // system has transparent huge pages. A sanitizer's shadow memory takes the addresses at which
    // mimalloc maps the arena aligned for large pages, so there it gets ordinary pages; mimalloc
    // serves nothing there anyway.
    EXPECT_NE(text.find("reserved 1048576 KiB memory"), std::string::npos) << text;
#if !defined(__SANITIZE_ADDRESS__)
    std::ifstream hugePages("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(hugePages, modes);
    if (!modes.empty() && modes.find("[never]") == std::string::npos) {
        EXPECT_NE(text.find("reserved 1048576 KiB memory (in large os pages)"), std::string::npos) << text;
    }
#endif
}

TEST(MemorySetup, FrameworkStorageComesFromMimalloc) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's malloc stands in front of mimalloc here, behind the very same hooks.
    EXPECT_EQ(std::string(ZEDOZOV::AllocatorName()).rfind("another malloc", 0), 0u);
    GTEST_SKIP() << "the sanitizer's malloc serves the hooks in this build";
#else
    EXPECT_EQ(std::string(ZEDOZOV::AllocatorName()).rfind("mimalloc ", 0), 0u);
    // An element-sized block and the decoded text of a 100 MB document.
    for (size_t size : {size_t(128), size_t(400) << 20}) {
        SCOPED_TRACE(size);
        void* block = DRAVIX::AllocateStorage(size);
        EXPECT_TRUE(mi_is_in_heap_region(block));
        // The storage is usable to its last byte.
        memset(block, 0x5A, size);
        EXPECT_EQ(static_cast<unsigned char*>(block)[size - 1], 0x5A);
        DRAVIX::ReleaseStorage(block);
    }
#endif
}

// The program's operator new takes its blocks from mimalloc's malloc, and throws std::bad_alloc
// for one that malloc refuses (mimalloc's own operator new aborts); the nothrow form gives
// nullptr.
TEST(MemorySetup, OperatorNewThrowsWhenMallocHasNoMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's operator new serves this build";
#else
    char* block = new char[64];
    EXPECT_TRUE(mi_is_in_heap_region(block));
    delete[] block;
    // More than the address space of any machine; volatile, so that the request is really made.
    volatile size_t huge = size_t(1) << 62;
    // The operators are called, not new expressions, which the compiler may leave out with their
    // delete.
    EXPECT_THROW(::operator delete(::operator new(huge)), std::bad_alloc);
    EXPECT_THROW(::operator delete[](::operator new[](huge)), std::bad_alloc);
    EXPECT_EQ(nullptr, ::operator new(huge, std::nothrow));
    EXPECT_EQ(nullptr, ::operator new[](huge, std::nothrow));
#endif
}

}  // namespace
