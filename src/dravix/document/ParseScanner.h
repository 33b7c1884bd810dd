// The parser behind PARSE's constructors: builds the tree of elements of a text in one pass.
//
// Every element is described by positions into the one text; only the finished pieces (leader,
// tag, body, end, trailer) are copied into the tree, the recurring ones shared through the
// piece pool. See TableScanner.h for how the levels are read at once.
//
// Ownership: the elements are linked to aRoot as its firstChild and next chains, as PARSE holds
// them. On failure a PARSEEXCEPTION is thrown and what was linked to aRoot stays for aRoot's
// owner to release. Threads: main thread only (see Object.h); ParseTakenInto may use a helper
// thread of its own, described there.
#pragma once

#include <string>

#include "tools/DynArray.h"
#include "tools/String.h"

namespace DRAVIX {

class PARSE;

// Parses aText at aLevel into aRoot; aBias is added to the offsets of failures. The text is read
// in place and must stay unchanged until the call returns.
// REQUIRES: 0 <= aLevel < aTags.GetSize(); no tag name holds "<".
void ParseInto(PARSE* aRoot, const STRING& aText, const DYNARRAY<STRING>& aTags, int aLevel, int aBias);

// Parses aText, which the parser takes over, at level 0 into aRoot. A text that has a
// windows-1252 byte for each character (every document read as windows-1252 has) is held as
// those bytes, a quarter of its wide size; the part of the text already parsed is let go as the
// parse goes on, so a large document is not held twice, as text and as tree.
//
// A large text held as bytes is parsed on two threads when the machine has more than one core
// and its level-0 elements divide past its middle: the main thread parses the first part, a
// helper thread the rest, and the main thread waits for it before it returns. The tree and the
// failure are those of the parse on one thread. The helper calls the allocation hooks only
// when they are the C library's malloc and free; with a program's own hooks the parse stays
// on the main thread.
// REQUIRES: aTags is not empty; no tag name holds "<".
void ParseTakenInto(PARSE* aRoot, STRING&& aText, const DYNARRAY<STRING>& aTags);

// The same for the windows-1252 bytes of a text, which the parser takes over; aBytes holds no
// NUL byte.
void ParseBytesTakenInto(PARSE* aRoot, std::string&& aBytes, const DYNARRAY<STRING>& aTags);

// The same, parsing on two threads from aTwoThreadsFrom characters on, whatever the machine;
// tests reach the second thread with small texts through it.
void ParseTakenInto(PARSE* aRoot, STRING&& aText, const DYNARRAY<STRING>& aTags, int aTwoThreadsFrom);

}  // namespace DRAVIX
