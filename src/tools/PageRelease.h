// ReleasePages: hands the memory pages of a range that a program will not read again back to
// the system while the block that holds them stays allocated.
//
// The parser uses it on the text of a document it has taken over: the part already turned
// into the tree is never read again, so a large document need not be held twice, as text and
// as tree, at the end of the parse.
//
// Ownership: the caller owns the range and keeps it allocated; only whole pages inside it are
// released, so the bytes just before and after it, and any header of the block, are untouched.
// After the call the content of the released pages is undefined (anonymous memory reads as
// zero); writing to them again is allowed. Threads: re-entrant, no shared state.
#ifndef DRAVIX_TOOLS_PAGERELEASE_H
#define DRAVIX_TOOLS_PAGERELEASE_H

namespace DRAVIX {

// Releases the whole pages of [aBegin, aEnd); does nothing when the range holds none, or when
// the system refuses (the memory then simply stays in use). The program's allocator is offered
// the range first (see RecycleHook).
void ReleasePages(const void* aBegin, const void* aEnd);

// A program whose allocation hooks hand out large blocks from memory it manages itself may take
// such released ranges back for its own later use, which is cheaper than the system's fresh
// pages. The function returns true when it took the range (or the whole pages in it), false to
// leave the range to the system.
typedef bool (*RECYCLEFUNCTION)(const void* aBegin, const void* aEnd);

// The recycling function of the program, or null for none. The library carries a replaceable
// (weak) definition that returns null.
RECYCLEFUNCTION RecycleHook();

// The size of the largest pages the system may back memory with (2 MB huge pages). A caller
// that gives memory back a piece at a time does best to cut its pieces at multiples of it:
// releasing part of a huge page makes the system split it first, which costs far more than
// releasing it whole.
const unsigned long LARGEPAGESIZE = 2ul << 20;

} // namespace DRAVIX

#endif
