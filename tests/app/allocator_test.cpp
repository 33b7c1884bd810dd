// The storage allocator behind zedozov's allocation hooks: alignment, every kind of block,
// reuse of released small blocks, and release from another thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>
#include <sys/mman.h>
#include <unistd.h>

#include "app/Allocator.h"

namespace {

using ZEDOZOV::AllocateBlock;
using ZEDOZOV::ReleaseBlock;

class AllocatorSizes : public testing::TestWithParam<size_t> {};

TEST_P(AllocatorSizes, BlocksAreAlignedWritableAndIndependent) {
    size_t size = GetParam();
    std::vector<unsigned char*> blocks;
    for (int i = 0; i < 4; ++i) {
        auto* block = static_cast<unsigned char*>(AllocateBlock(size));
        ASSERT_NE(nullptr, block);
        // Sizes that are not multiples of 16 cannot belong to anything that needs 16-byte
        // alignment, and the short ones among them are only promised 8.
        size_t alignment = (size > 0 && size % 16 == 0) || size > 128 ? 16 : 8;
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % alignment) << size;
        memset(block, 0xA0 + i, size);
        blocks.push_back(block);
    }
    for (int i = 0; i < 4; ++i) {
        if (size > 0) {
            EXPECT_EQ(0xA0 + i, blocks[i][0]);
            EXPECT_EQ(0xA0 + i, blocks[i][size - 1]);
        }
        ReleaseBlock(blocks[i]);
    }
}

// Small classes, their edges, blocks from the C library, and mapped blocks.
INSTANTIATE_TEST_SUITE_P(Sizes, AllocatorSizes,
                         testing::Values(0, 1, 8, 15, 16, 17, 24, 40, 48, 120, 128, 129, 144, 145, 168, 2048, 2049, 65536,
                                         (size_t(4) << 20) - 16, size_t(9) << 20));

TEST(Allocator, ReleasedSmallBlockIsReusedForTheSameSize) {
    void* first = AllocateBlock(40);
    ReleaseBlock(first);
    void* second = AllocateBlock(40);
    EXPECT_EQ(first, second);
    ReleaseBlock(second);
}

// A released mapped block is kept and handed out again, in parts, with its storage still
// usable. The sizes are chosen so that no smaller kept block fits the first request, and the
// rest of the first block fits the second one best.
TEST(Allocator, ReleasedMappedBlockIsReusedInParts) {
    const size_t large = size_t(24) << 20;
    const size_t part = size_t(18) << 20;
    const size_t rest = size_t(4) << 20;
    auto* first = static_cast<unsigned char*>(AllocateBlock(large));
    ASSERT_NE(nullptr, first);
    memset(first, 1, large);
    ReleaseBlock(first);
    auto* a = static_cast<unsigned char*>(AllocateBlock(part));
    auto* b = static_cast<unsigned char*>(AllocateBlock(rest));
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_TRUE(a >= first && a < first + large);
    EXPECT_TRUE(b >= a + part && b < first + large);
    memset(a, 2, part);
    memset(b, 3, rest);
    EXPECT_EQ(2, a[part - 1]);
    EXPECT_EQ(3, b[0]);
    ReleaseBlock(a);
    ReleaseBlock(b);
}

// Hands out aCount blocks of aSize bytes, each filled with its own byte.
std::vector<unsigned char*> FilledBlocks(size_t aSize, int aCount) {
    std::vector<unsigned char*> blocks;
    for (int i = 0; i < aCount; ++i) {
        blocks.push_back(static_cast<unsigned char*>(AllocateBlock(aSize)));
        memset(blocks.back(), i & 0xFF, aSize);
    }
    return blocks;
}

bool Inside(const void* aBlock, const unsigned char* aBegin, const unsigned char* aEnd) {
    return aBlock >= aBegin && aBlock < aEnd;
}

// The pages of a very large block that its user gives back while keeping the block serve small
// blocks at once; the rest of the block keeps its content, and releasing the block later leaves
// the small blocks alone.
TEST(Allocator, RecycledPagesOfALargeBlockServeSmallBlocks) {
    const size_t large = size_t(40) << 20;
    auto* block = static_cast<unsigned char*>(AllocateBlock(large));
    ASSERT_NE(nullptr, block);
    memset(block, 0x5A, large);
    unsigned char* from = block + (size_t(8) << 20);
    unsigned char* to = block + (size_t(16) << 20);
    ASSERT_TRUE(ZEDOZOV::RecyclePages(from, to));

    // 8 MB of blocks of one size: with every spare page used up, they must come from the pages
    // given back.
    const size_t size = 1000;
    std::vector<unsigned char*> smalls = FilledBlocks(size, 8 << 10);
    int inside = 0;
    for (unsigned char* small : smalls) {
        inside += Inside(small, from, to) ? 1 : 0;
    }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(0x5A, block[0]);
    EXPECT_EQ(0x5A, from[-1]);
    EXPECT_EQ(0x5A, to[0]);
    EXPECT_EQ(0x5A, block[large - 1]);

    ReleaseBlock(block);
    for (size_t i = 0; i < smalls.size(); ++i) {
        ASSERT_EQ(static_cast<unsigned char>(i & 0xFF), smalls[i][0]);
        ASSERT_EQ(static_cast<unsigned char>(i & 0xFF), smalls[i][size - 1]);
        ReleaseBlock(smalls[i]);
    }
}

// Ranges the allocator cannot take back are left to the caller: a part of a block mapped on its
// own, memory that is not the allocator's at all, and a small block.
TEST(Allocator, RecyclingIsRefusedOutsideItsLargeBlocks) {
    const size_t mapped = size_t(8) << 20;
    auto* block = static_cast<unsigned char*>(AllocateBlock(mapped));
    ASSERT_NE(nullptr, block);
    EXPECT_FALSE(ZEDOZOV::RecyclePages(block + (size_t(2) << 20), block + (size_t(6) << 20)));
    ReleaseBlock(block);
    std::vector<unsigned char> own(size_t(1) << 20);
    EXPECT_FALSE(ZEDOZOV::RecyclePages(own.data(), own.data() + own.size()));
    auto* small = static_cast<unsigned char*>(AllocateBlock(2000));
    EXPECT_FALSE(ZEDOZOV::RecyclePages(small, small + 2000));
    ReleaseBlock(small);
}

// After a very large block is released, its pages serve small blocks again.
TEST(Allocator, ReleasedLargeBlockPagesServeSmallBlocks) {
    const size_t large = size_t(40) << 20;
    auto* block = static_cast<unsigned char*>(AllocateBlock(large));
    ASSERT_NE(nullptr, block);
    memset(block, 1, large);
    ReleaseBlock(block);
    std::vector<unsigned char*> smalls = FilledBlocks(760, 4 << 10);
    int inside = 0;
    for (unsigned char* small : smalls) {
        inside += Inside(small, block, block + large) ? 1 : 0;
        ReleaseBlock(small);
    }
    EXPECT_GT(inside, 0);
}

// Once the small blocks carry on past a very large block, the pages faulted in ahead of them
// stay near them: nothing 16 MB or more ahead becomes resident.
TEST(Allocator, NothingFarAheadOfUseIsFaultedIn) {
    const size_t large = size_t(40) << 20;
    auto* block = static_cast<unsigned char*>(AllocateBlock(large));
    ASSERT_NE(nullptr, block);
    const size_t size = 880;
    std::vector<unsigned char*> smalls = FilledBlocks(size, 4 << 10);
    unsigned char* used = block + large;
    for (unsigned char* small : smalls) {
        used = small + size > used ? small + size : used;
    }
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    unsigned char* far = reinterpret_cast<unsigned char*>(
        (reinterpret_cast<uintptr_t>(used) + (size_t(16) << 20)) / page * page);
    const size_t span = size_t(64) << 20;
    std::vector<unsigned char> resident(span / page);
    size_t found = 0;
    // The helper works on its own time; a wrong request shows within a second.
    for (int round = 0; round < 10 && found == 0; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(0, mincore(far, span, resident.data()));
        for (unsigned char entry : resident) {
            found += entry & 1;
        }
    }
    EXPECT_EQ(0u, found);
    for (unsigned char* small : smalls) {
        ReleaseBlock(small);
    }
    ReleaseBlock(block);
}

TEST(Allocator, NullIsIgnored) {
    ReleaseBlock(nullptr);
}

TEST(Allocator, BlocksMayBeReleasedOnAnotherThread) {
    std::vector<void*> blocks;
    for (int i = 0; i < 20000; ++i) {
        blocks.push_back(AllocateBlock(static_cast<size_t>(i % 300)));
    }
    std::thread releaser([&blocks] {
        for (void* block : blocks) {
            ReleaseBlock(block);
        }
    });
    // The main thread keeps allocating while the other releases.
    std::vector<void*> more;
    for (int i = 0; i < 20000; ++i) {
        more.push_back(AllocateBlock(static_cast<size_t>(i % 300)));
    }
    releaser.join();
    for (void* block : more) {
        ReleaseBlock(block);
    }
}

}  // namespace
