#include "Allocator.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>

namespace ZEDOZOV {

namespace {

const size_t HEADER = 16;
const size_t CLASS_STEP = 16;
const size_t LARGEST_SMALL = 2048;  // header included
const size_t CLASSES = LARGEST_SMALL / CLASS_STEP + 1;
const size_t CHUNK = size_t(64) << 20;
const size_t HUGE_PAGE = size_t(2) << 20;
const size_t MAPPED_FROM = size_t(4) << 20;

// Where a block came from, in the first word of its header (a size class for small blocks);
// the second word holds the mapped length for mapped blocks.
const uint64_t FROM_LIBRARY = 0;
const uint64_t FROM_MAPPING = 0xFFFFFFFF;

struct FREEBLOCK {
    FREEBLOCK* next;
};

// Each thread allocates from its own chunk and free lists, so no lock is needed. A block
// released by another thread simply joins that thread's free list: a free block is plain memory
// that any thread may hand out again. The state is plain data, so it needs no constructor.
thread_local FREEBLOCK* freeLists[CLASSES];
thread_local char* chunkNext = nullptr;
thread_local char* chunkEnd = nullptr;

void* MapHuge(size_t aLength) {
    void* region = mmap(nullptr, aLength, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) {
        return nullptr;
    }
    // Only advice: without transparent huge pages the region works with ordinary pages.
    madvise(region, aLength, MADV_HUGEPAGE);
    return region;
}

bool NewChunk() {
    void* chunk = MapHuge(CHUNK);
    if (chunk == nullptr) {
        return false;
    }
    chunkNext = static_cast<char*>(chunk);
    chunkEnd = chunkNext + CHUNK;
    return true;
}

void* Tag(void* aBlock, uint64_t aOrigin, uint64_t aLength) {
    uint64_t* header = static_cast<uint64_t*>(aBlock);
    header[0] = aOrigin;
    header[1] = aLength;
    return static_cast<char*>(aBlock) + HEADER;
}

}  // namespace

void* AllocateBlock(size_t aByteCount) {
    size_t total = aByteCount + HEADER;
    if (total <= LARGEST_SMALL) {
        size_t sizeClass = (total + CLASS_STEP - 1) / CLASS_STEP;
        void* block;
        FREEBLOCK* free = freeLists[sizeClass];
        if (free != nullptr) {
            freeLists[sizeClass] = free->next;
            block = free;
        } else {
            size_t size = sizeClass * CLASS_STEP;
            if (chunkNext == nullptr || static_cast<size_t>(chunkEnd - chunkNext) < size) {
                // The rest of the old chunk is left unused; it is less than one block.
                if (!NewChunk()) {
                    return nullptr;
                }
            }
            block = chunkNext;
            chunkNext += size;
        }
        return Tag(block, sizeClass, 0);
    }
    if (total >= MAPPED_FROM) {
        size_t length = (total + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
        void* region = MapHuge(length);
        return region == nullptr ? nullptr : Tag(region, FROM_MAPPING, length);
    }
    void* block = std::malloc(total);
    return block == nullptr ? nullptr : Tag(block, FROM_LIBRARY, 0);
}

void ReleaseBlock(void* aBlock) {
    if (aBlock == nullptr) {
        return;
    }
    void* block = static_cast<char*>(aBlock) - HEADER;
    const uint64_t* header = static_cast<const uint64_t*>(block);
    uint64_t origin = header[0];
    if (origin == FROM_LIBRARY) {
        std::free(block);
    } else if (origin == FROM_MAPPING) {
        munmap(block, header[1]);
    } else {
        FREEBLOCK* free = static_cast<FREEBLOCK*>(block);
        free->next = freeLists[origin];
        freeLists[origin] = free;
    }
}

}  // namespace ZEDOZOV
