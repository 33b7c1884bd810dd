// The parser behind PARSE's constructors: builds the tree of elements of a text in one pass.
//
// Every element is described by positions into the one text; only the finished pieces (leader,
// tag, body, end, trailer) are copied into the tree, the recurring ones shared through the
// piece pool. See ParseScanner.cpp for how the levels are read at once.
//
// Ownership: the elements are linked to aRoot as its firstChild and next chains, as PARSE holds
// them. On failure a PARSEEXCEPTION is thrown and what was linked to aRoot stays for aRoot's
// owner to release. Threads: main thread only (see Object.h).
#pragma once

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
// REQUIRES: aTags is not empty; no tag name holds "<".
void ParseTakenInto(PARSE* aRoot, STRING&& aText, const DYNARRAY<STRING>& aTags);

} // namespace DRAVIX
