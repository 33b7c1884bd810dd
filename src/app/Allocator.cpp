#include "Allocator.h"

#include "Prefaulter.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/mman.h>

namespace ZEDOZOV {

namespace {

// Size classes go up in steps of 8 bytes to FINE_UP_TO and in steps of 16 after it. The fine
// steps matter for the many short texts of a document (a seven-digit cell body is a 40-byte
// block, which steps of 16 would make 48). A block of a class that is not a multiple of 16 is
// only 8-aligned, and that is enough: such a class only serves sizes that are not multiples of
// 16, and no object or array that needs 16-byte alignment has such a size.
const size_t FINE_STEP = 8;
const size_t FINE_UP_TO = 128;
const size_t CLASS_STEP = 16;
const size_t LARGEST_SMALL = 2048;
const size_t FINE_CLASSES = FINE_UP_TO / FINE_STEP;
const size_t CLASSES = FINE_CLASSES + (LARGEST_SMALL - FINE_UP_TO) / CLASS_STEP + 1;
const size_t PAGE = size_t(64) << 10;
const size_t REGION_SIZE = size_t(64) << 30;
const size_t HUGE_PAGE = size_t(2) << 20;
const size_t MAPPED_FROM = size_t(4) << 20;
const size_t ORDINARY_PAGES = size_t(16) << 20;
// Once this much of the small-block region is in use, the pages just ahead of it are faulted
// in by the prefaulting helper; the distance ahead grows with the use, up to PREFAULT_AHEAD, so
// that the pages faulted but never used stay a small part of the peak memory.
const size_t PREFAULT_FROM = size_t(32) << 20;
const size_t PREFAULT_AHEAD = size_t(8) << 20;
// Mapped blocks of at least this size (a large document's text) are faulted in by the helper
// from their end while their user fills them from the start.
const size_t PREFAULT_BLOCKS_FROM = size_t(32) << 20;

// Blocks of at least this size (the decoded text of a document of 8 MB or more) are cut from the
// small-block region itself, so that the pages of the part its user has finished with can serve
// as small-block pages at once (see RecyclePages): they are resident already, while a fresh page
// must first be zeroed by the system, the largest single cost of a large run.
const size_t REGION_BLOCKS_FROM = size_t(32) << 20;

// Every block that is not a small block carries a 16-byte header: where the block came from,
// and for mapped blocks and region blocks the length of their pages.
const size_t HEADER = 16;
const uint64_t FROM_LIBRARY = 0;
const uint64_t FROM_MAPPING = 1;
const uint64_t FROM_REGION = 2;

// Page classes besides the small-block classes: a page not in use (no small block has class 0),
// and a page of a region block.
const unsigned char FREE_PAGE = 0;
const unsigned char BLOCK_PAGE = 255;

// Small blocks live in one large reserved address range, cut into pages of one size class
// each; the class of a page is kept in a side table, so small blocks need no header. The range
// is reserved without backing memory and is touched page by page as blocks are handed out.
// Region blocks take whole pages from the same range; pages given back from them wait in a pool
// of free pages, which new small-block pages are taken from first.
struct REGION {
    REGION() {
        void* range = mmap(nullptr, REGION_SIZE, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        void* table = mmap(nullptr, REGION_SIZE / PAGE, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        void* pool = mmap(nullptr, REGION_SIZE / PAGE * sizeof(uint32_t), PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (range == MAP_FAILED || table == MAP_FAILED || pool == MAP_FAILED) {
            return;
        }
        freePages = static_cast<uint32_t*>(pool);
        // Only advice: without transparent huge pages the range works with ordinary pages. The
        // first pages stay ordinary, so that a run on a small document is not charged for whole
        // huge pages of which it uses a few blocks.
        madvise(static_cast<char*>(range) + ORDINARY_PAGES, REGION_SIZE - ORDINARY_PAGES, MADV_HUGEPAGE);
        base = static_cast<char*>(range);
        pageClasses = static_cast<unsigned char*>(table);
    }

    bool Contains(const void* aBlock) const {
        const char* block = static_cast<const char*>(aBlock);
        return base != nullptr && block >= base && block < base + REGION_SIZE;
    }

    char* base = nullptr;
    unsigned char* pageClasses = nullptr;
    std::atomic<size_t> nextPage{0};
    std::atomic<size_t> prefaulted{0};  // offset up to which the helper was asked to fault

    // The pool of free pages (their numbers), guarded by poolLock; freeCount is read without the
    // lock to skip it when empty.
    std::mutex poolLock;
    uint32_t* freePages = nullptr;
    std::atomic<size_t> freeCount{0};
};

REGION& Region() {
    static REGION region;
    return region;
}

struct FREEBLOCK {
    FREEBLOCK* next;
};

// Each thread allocates from its own pages and free lists, so no lock is needed. A block
// released by another thread simply joins that thread's free list: a free block is plain memory
// of its size class that any thread may hand out again. The state is plain data, so it needs no
// constructor.
thread_local FREEBLOCK* freeLists[CLASSES];
thread_local char* pageNext[CLASSES];
thread_local char* pageEnd[CLASSES];

void TrimCache(size_t aLength);

// Asks the helper to fault in the pages ahead of aUsed bytes of region use, a few huge pages at
// a time.
void PrefaultAhead(REGION& aRegion, size_t aUsed) {
    if (aUsed < PREFAULT_FROM) {
        return;
    }
    size_t ahead = aUsed / 32 < PREFAULT_AHEAD ? aUsed / 32 : PREFAULT_AHEAD;
    size_t target = (aUsed + ahead) / HUGE_PAGE * HUGE_PAGE;
    if (target > REGION_SIZE) {
        target = REGION_SIZE;
    }
    size_t requested = aRegion.prefaulted.load(std::memory_order_relaxed);
    if (target < requested + HUGE_PAGE ||
        !aRegion.prefaulted.compare_exchange_strong(requested, target, std::memory_order_relaxed)) {
        return;
    }
    // The rounding may leave the target behind the use (when the use has jumped past a large
    // block of the region); then there is nothing ahead to fault yet.
    size_t from = requested > aUsed ? requested : aUsed;
    if (target > from) {
        PrefaultRange(aRegion.base + from, target - from, false);
    }
}

// The number of the region page that holds aAddress. REQUIRES: aRegion.Contains(aAddress).
size_t PageOf(const REGION& aRegion, const void* aAddress) {
    return static_cast<size_t>(static_cast<const char*>(aAddress) - aRegion.base) / PAGE;
}

// A page from the pool of free pages for aClass, or false when the pool is empty.
bool PooledPage(REGION& aRegion, size_t aClass) {
    if (aRegion.freeCount.load(std::memory_order_relaxed) == 0) {
        return false;
    }
    size_t number;
    {
        std::lock_guard<std::mutex> guard(aRegion.poolLock);
        size_t count = aRegion.freeCount.load(std::memory_order_relaxed);
        if (count == 0) {
            return false;
        }
        number = aRegion.freePages[count - 1];
        aRegion.freeCount.store(count - 1, std::memory_order_relaxed);
        aRegion.pageClasses[number] = static_cast<unsigned char>(aClass);
    }
    pageNext[aClass] = aRegion.base + number * PAGE;
    pageEnd[aClass] = aRegion.base + (number + 1) * PAGE;
    return true;
}

// A page for aClass, from the pool or fresh, or false when the region is used up or missing.
bool NewPage(size_t aClass) {
    REGION& region = Region();
    if (region.base == nullptr) {
        return false;
    }
    if (PooledPage(region, aClass)) {
        return true;
    }
    size_t offset = region.nextPage.fetch_add(PAGE, std::memory_order_relaxed);
    if (offset + PAGE > REGION_SIZE) {
        return false;
    }
    region.pageClasses[offset / PAGE] = static_cast<unsigned char>(aClass);
    TrimCache(PAGE);
    PrefaultAhead(region, offset + PAGE);
    pageNext[aClass] = region.base + offset;
    pageEnd[aClass] = region.base + offset + PAGE;
    return true;
}

// Released mapped blocks are kept, up to CACHE_LIMIT bytes, and handed out again for later
// large blocks. A document run releases its decoded text, hundreds of megabytes, just before
// it builds its output; pages the process has already touched cost nothing to use again,
// while fresh ones must first be zeroed by the kernel, which was a large part of a run.
// Ranges are cut at huge-page boundaries, so any part of one can be unmapped or reused.
// Kept ranges must not raise the peak memory of a run, so for every fresh small-block page
// the same amount is unmapped from the cache: while the cache lasts, the resident memory
// stays where it was when the range was released.
const size_t CACHE_LIMIT = size_t(256) << 20;
const int CACHE_SLOTS = 64;

struct RANGE {
    char* start;
    size_t length;
};

struct MAPPINGCACHE {
    std::mutex lock;
    RANGE ranges[CACHE_SLOTS] = {};
    int count = 0;
    std::atomic<size_t> bytes{0};
    size_t owed = 0;  // fresh small-block bytes not yet matched by an unmapped part
};

MAPPINGCACHE& Cache() {
    // Never destroyed: blocks may still be released during static destruction.
    static MAPPINGCACHE* cache = new MAPPINGCACHE();
    return *cache;
}

// A cached range of aLength bytes, or null when no cached range is long enough.
char* TakeCached(size_t aLength) {
    MAPPINGCACHE& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    int best = -1;
    for (int i = 0; i < cache.count; ++i) {
        if (cache.ranges[i].length >= aLength && (best < 0 || cache.ranges[i].length < cache.ranges[best].length)) {
            best = i;
        }
    }
    if (best < 0) {
        return nullptr;
    }
    RANGE& range = cache.ranges[best];
    char* start = range.start;
    range.start += aLength;
    range.length -= aLength;
    cache.bytes -= aLength;
    if (range.length == 0) {
        range = cache.ranges[--cache.count];
    }
    return start;
}

// Unmaps as much of the cache as aLength fresh bytes of small-block pages amount to.
void TrimCache(size_t aLength) {
    MAPPINGCACHE& cache = Cache();
    if (cache.bytes.load(std::memory_order_relaxed) == 0) {
        return;
    }
    std::lock_guard<std::mutex> guard(cache.lock);
    cache.owed += aLength;
    while (cache.owed >= HUGE_PAGE && cache.count > 0) {
        RANGE& range = cache.ranges[cache.count - 1];
        size_t cut = cache.owed / HUGE_PAGE * HUGE_PAGE;
        if (cut > range.length) {
            cut = range.length;
        }
        munmap(range.start + range.length - cut, cut);
        range.length -= cut;
        cache.bytes -= cut;
        cache.owed -= cut;
        if (range.length == 0) {
            --cache.count;
        }
    }
    if (cache.count == 0) {
        cache.owed = 0;
    }
}

// Keeps as much of the mapped range as the cache has room for and unmaps the rest.
void CacheOrUnmap(char* aStart, size_t aLength) {
    MAPPINGCACHE& cache = Cache();
    size_t keep = 0;
    {
        std::lock_guard<std::mutex> guard(cache.lock);
        if (cache.count < CACHE_SLOTS && cache.bytes < CACHE_LIMIT) {
            keep = (CACHE_LIMIT - cache.bytes) / HUGE_PAGE * HUGE_PAGE;
            if (keep > aLength) {
                keep = aLength;
            }
            if (keep > 0) {
                cache.ranges[cache.count++] = RANGE{aStart, keep};
                cache.bytes += keep;
            }
        }
    }
    if (keep < aLength) {
        munmap(aStart + keep, aLength - keep);
    }
}

void* Tag(void* aBlock, uint64_t aOrigin, uint64_t aLength) {
    uint64_t* header = static_cast<uint64_t*>(aBlock);
    header[0] = aOrigin;
    header[1] = aLength;
    return static_cast<char*>(aBlock) + HEADER;
}

// Puts the pages [aFirst, aEnd) of the region whose class is aFrom into the pool; with aDrop
// their content is given back to the system first (they are not needed soon), otherwise they
// stay resident for the next small-block pages.
void PoolPages(REGION& aRegion, size_t aFirst, size_t aEnd, unsigned char aFrom, bool aDrop) {
    std::lock_guard<std::mutex> guard(aRegion.poolLock);
    size_t count = aRegion.freeCount.load(std::memory_order_relaxed);
    size_t number = aFirst;
    while (number < aEnd) {
        if (aRegion.pageClasses[number] != aFrom) {
            ++number;
            continue;
        }
        size_t run = number;
        while (run < aEnd && aRegion.pageClasses[run] == aFrom) {
            ++run;
        }
        if (aDrop) {
            madvise(aRegion.base + number * PAGE, (run - number) * PAGE, MADV_DONTNEED);
        }
        for (; number < run; ++number) {
            aRegion.pageClasses[number] = FREE_PAGE;
            aRegion.freePages[count++] = static_cast<uint32_t>(number);
        }
    }
    aRegion.freeCount.store(count, std::memory_order_relaxed);
}

// aLength bytes (a multiple of HUGE_PAGE) of whole pages from the region, starting on a huge
// page; null when the region has no room left. Pages skipped to reach the huge page go to the
// pool unused.
char* RegionBlock(size_t aLength) {
    REGION& region = Region();
    if (region.base == nullptr) {
        return nullptr;
    }
    size_t next = region.nextPage.load(std::memory_order_relaxed);
    size_t start;
    do {
        start = (next + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
        if (start + aLength > REGION_SIZE) {
            return nullptr;
        }
    } while (!region.nextPage.compare_exchange_weak(next, start + aLength, std::memory_order_relaxed));
    // The skipped pages are marked as the block's for a moment, so that the pool takes them as
    // it takes any page given back.
    memset(region.pageClasses + next / PAGE, BLOCK_PAGE, (start + aLength - next) / PAGE);
    PoolPages(region, next / PAGE, start / PAGE, BLOCK_PAGE, false);
    return region.base + start;
}

void* AllocateWithHeader(size_t aByteCount) {
    size_t total = aByteCount + HEADER;
    if (total >= REGION_BLOCKS_FROM) {
        size_t length = (total + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
        if (char* block = RegionBlock(length)) {
            PrefaultRange(block + HUGE_PAGE, length - HUGE_PAGE, true);
            return Tag(block, FROM_REGION, length);
        }
    }
    if (total >= MAPPED_FROM) {
        size_t length = (total + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
        char* block = TakeCached(length);
        if (block == nullptr) {
            void* region = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (region == MAP_FAILED) {
                return nullptr;
            }
            madvise(region, length, MADV_HUGEPAGE);
            block = static_cast<char*>(region);
        }
        if (length >= PREFAULT_BLOCKS_FROM) {
            // The header's page is written at once below; the helper starts from the far end.
            PrefaultRange(block + HUGE_PAGE, length - HUGE_PAGE, true);
        }
        return Tag(block, FROM_MAPPING, length);
    }
    void* block = std::malloc(total);
    return block == nullptr ? nullptr : Tag(block, FROM_LIBRARY, 0);
}

// The size class of a request of aByteCount bytes (at most LARGEST_SMALL), and the block size of
// a class.
size_t ClassOf(size_t aByteCount) {
    if (aByteCount <= FINE_UP_TO) {
        return aByteCount == 0 ? 1 : (aByteCount + FINE_STEP - 1) / FINE_STEP;
    }
    return FINE_CLASSES + (aByteCount - FINE_UP_TO + CLASS_STEP - 1) / CLASS_STEP;
}

size_t ClassSize(size_t aClass) {
    return aClass <= FINE_CLASSES ? aClass * FINE_STEP : FINE_UP_TO + (aClass - FINE_CLASSES) * CLASS_STEP;
}

}  // namespace

void* AllocateBlock(size_t aByteCount) {
    if (aByteCount <= LARGEST_SMALL) {
        size_t sizeClass = ClassOf(aByteCount);
        FREEBLOCK* free = freeLists[sizeClass];
        if (free != nullptr) {
            freeLists[sizeClass] = free->next;
            return free;
        }
        size_t size = ClassSize(sizeClass);
        if (pageNext[sizeClass] == nullptr || static_cast<size_t>(pageEnd[sizeClass] - pageNext[sizeClass]) < size) {
            // The rest of the old page is left unused; it is less than one block.
            if (!NewPage(sizeClass)) {
                return AllocateWithHeader(aByteCount);
            }
        }
        char* block = pageNext[sizeClass];
        pageNext[sizeClass] += size;
        return block;
    }
    return AllocateWithHeader(aByteCount);
}

bool RecyclePages(const void* aBegin, const void* aEnd) {
    REGION& region = Region();
    if (!region.Contains(aBegin) || aEnd <= aBegin || region.pageClasses[PageOf(region, aBegin)] != BLOCK_PAGE) {
        return false;
    }
    size_t begin = static_cast<size_t>(static_cast<const char*>(aBegin) - region.base);
    size_t end = static_cast<size_t>(static_cast<const char*>(aEnd) - region.base);
    if (end > REGION_SIZE) {
        end = REGION_SIZE;
    }
    size_t first = (begin + PAGE - 1) / PAGE;
    size_t last = end / PAGE;
    if (first < last) {
        PoolPages(region, first, last, BLOCK_PAGE, false);
    }
    return true;
}

void ReleaseBlock(void* aBlock) {
    if (aBlock == nullptr) {
        return;
    }
    REGION& region = Region();
    size_t sizeClass = region.Contains(aBlock) ? region.pageClasses[PageOf(region, aBlock)] : BLOCK_PAGE;
    if (sizeClass != BLOCK_PAGE) {
        FREEBLOCK* free = static_cast<FREEBLOCK*>(aBlock);
        free->next = freeLists[sizeClass];
        freeLists[sizeClass] = free;
        return;
    }
    void* block = static_cast<char*>(aBlock) - HEADER;
    const uint64_t* header = static_cast<const uint64_t*>(block);
    if (header[0] == FROM_REGION) {
        // Pages already given back through RecyclePages serve small blocks by now and are left
        // alone; the rest go to the pool without their content.
        size_t first = static_cast<size_t>(static_cast<char*>(block) - region.base) / PAGE;
        PoolPages(region, first, first + header[1] / PAGE, BLOCK_PAGE, true);
    } else if (header[0] == FROM_MAPPING) {
        CacheOrUnmap(static_cast<char*>(block), header[1]);
    } else {
        std::free(block);
    }
}

}  // namespace ZEDOZOV
