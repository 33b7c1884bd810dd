// Parsing a large document held as windows-1252 bytes on two threads. Internal to document/: the
// parser's entry points (ParseScanner.h) hand it such a document.
//
// Threads: called on the main thread; it starts one helper thread and joins it before it
// returns, also when the parse fails. The helper touches nothing program-wide (see Object.h).
#pragma once

#include "dravix/document/TableScanner.h"

namespace DRAVIX {

// Texts shorter than this are parsed on one thread: starting a thread and walking level 0 first
// would cost more than the second thread saves.
inline constexpr int kTwoThreadsFrom = 1 << 20;

// Parses the windows-1252 bytes of a document, aLength of them followed by a NUL, at level 0
// into aRoot: on two threads when aLength is at least aTwoThreadsFrom and the document has a
// place where its level-0 elements divide, else on this one.
//
// The helper thread parses the elements after the place into a root of their own, with that
// place as its bias, while this thread parses those before it; then the two chains are joined.
// The helper builds elements that nothing else can reach until it is joined, takes its pieces
// from a pool of its own and throws its failure rather than an exception (see SCANFAILURE).
// The failure that counts is the first part's, since its elements come first in the
// level-by-level walk, and only without one the second part's.
void ParseBytes(PARSE* aRoot, STORAGE<unsigned char> aBytes, int aLength, const DYNARRAY<STRING>& aTags,
                int aTwoThreadsFrom);

}  // namespace DRAVIX
