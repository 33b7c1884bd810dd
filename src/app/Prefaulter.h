// Prefaulting: a helper thread makes pages resident before the program writes to them.
//
// Fresh memory costs a page fault, and the system zeroes every page it hands out; on this
// kind of machine that was close to half of a large document's run, all of it on the one
// thread that does the work. The allocator asks the helper to fault in what it is about to
// hand out (the pages just ahead of the small-block pool, a whole large block), so that on a
// second core the zeroing overlaps the program's own work.
//
// Nothing depends on the helper: a request may be done late, in part or not at all, and the
// pages are then simply faulted by whoever touches them first. Populating never changes the
// content of a page, so a page already in use may be populated again safely. The helper is
// started on the first request, ends after a short time without work, and is started again
// by the next request; it never keeps the program from ending.
//
// Threads: any thread may make requests; the state is guarded by one mutex.
#pragma once

#include <cstddef>

namespace ZEDOZOV {

// Asks for [aStart, aStart + aLength) to be made resident: from its start when aFromTheEnd is
// false, from its end back when true (for a range its user fills from the start, so that
// both meet half way). Returns at once. A request is dropped when too many are waiting.
void PrefaultRange(char* aStart, size_t aLength, bool aFromTheEnd);

}  // namespace ZEDOZOV
