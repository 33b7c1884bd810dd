// The storage allocator behind zedozov's allocation hooks: alignment, every kind of block,
// reuse of released small blocks, and release from another thread.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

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
    const size_t large = size_t(40) << 20;
    const size_t part = size_t(30) << 20;
    const size_t rest = size_t(6) << 20;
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
