// The storage allocator that zedozov hands the framework through its allocation hooks.
//
// Small blocks (the parse tree's nodes and strings, adapters, exceptions) come from pages of one
// size class each, cut from a large reserved address range that is advised to use transparent
// huge pages, and go back to a free list of their size class when released; pages are kept
// until the program ends. Very large blocks (the decoded text of a large document) are cut from
// the same range in whole pages: the pages its user gives back early (RecyclePages), and all of
// them once the block is released, join a pool that new small-block pages are taken from first,
// so that the tree built from a document's text reuses the memory of the text it has passed
// instead of fresh memory that the system must zero. Blocks of a few megabytes are mapped on
// their own, also with huge pages; when released they are kept (up to a limit) for later large
// blocks, and unmapped beyond it. Everything in between comes from the C library. A document
// run allocates millions of small blocks and touches hundreds of megabytes, so page faults and
// the C library's general-purpose bookkeeping were most of its time.
//
// The first megabytes of the small-block range use ordinary pages, so a small run is not charged
// for whole huge pages; past them, a helper thread (Prefaulter.h) faults in the pages just
// ahead of use, and large blocks from their far end, while the program works.
//
// A small block's class is found from its page, so small blocks carry no header; every other
// block carries a 16-byte header that says where it came from. A block may be released from any
// thread. Each thread has its own pages and free lists, so small blocks are handed out and taken
// back without a lock; only large blocks, the pool of pages and the helper's requests take one.
#pragma once

#include <cstddef>

namespace ZEDOZOV {

// Storage for aByteCount bytes; null when the system has no memory left. The block is aligned to
// 16 bytes when aByteCount is a positive multiple of 16 or above 128, and to 8 bytes otherwise:
// nothing that needs more than 8 has such a size.
void* AllocateBlock(size_t aByteCount);

// Releases a block from AllocateBlock; null is ignored.
void ReleaseBlock(void* aBlock);

// Takes back the whole pages inside [aBegin, aEnd), a part of a block from AllocateBlock that its
// user will not read again, for use as small-block pages; the block stays allocated and is
// released as usual later. Returns false, doing nothing, for a range that this allocator cannot
// take back (not a large block of its region); the caller then gives the pages to the system.
// REQUIRES: the range lies inside the block's storage, and nothing in it is read or written after
// the call.
bool RecyclePages(const void* aBegin, const void* aEnd);

}  // namespace ZEDOZOV
