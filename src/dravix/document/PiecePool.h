// PIECEPOOL: one program-wide copy of the short pieces of text that recur all through documents.
//
// The start and end tags of rows and cells, the line breaks and indentation between them, the
// tag a marked cell gets and the cell bodies that repeat are kept once for the whole program,
// and every element of a parsed document that holds one refers to that copy: a table of a
// million rows would otherwise store "</td>" millions of times. The pool is bounded; once it is
// full, further pieces are copied by their users as before.
//
// Ownership: the pool owns its texts, made permanent (see STRING::MakePermanent), and is never
// released, because the strings that refer to them may live until the program ends. Copying:
// not copyable. Threads: a pool is used by one thread, the main thread's by the main thread
// (see Object.h), like all text handling.
#pragma once

#include "tools/String.h"

namespace DRAVIX {

class PIECEPOOL {
public:
    // Longest piece worth sharing; longer ones are rarely repeated exactly.
    static const int kMaxLength = 64;

    // Cell bodies are shared too ("true", "42", a column's repeated value), but they may fill
    // only part of the pool, so that tags seen later still find room, and a body is added only
    // when it is met a second time: the many bodies that occur once (counters, names) would
    // otherwise fill the pool before a repeated one is met.
    static const int kBodyEntries = 1024;
    static const int kEntries = 2048;

    PIECEPOOL() = default;
    PIECEPOOL(const PIECEPOOL&) = delete;
    PIECEPOOL& operator=(const PIECEPOOL&) = delete;

    // The shared copy of aText[0, aLength), added while fewer than aLimit pieces are kept
    // (and, when aRepeatedOnly, only if the same text was asked for before); null when the
    // piece is empty, too long or was not added. Copies of it share its text.
    const STRING* Find(const wchar_t* aText, int aLength, int aLimit = kEntries, bool aRepeatedOnly = false);

private:
    static const unsigned int kSlots = 2 * kEntries;
    static const unsigned int kSeenSlots = 4096;

    struct ENTRY {
        STRING text;
        int length = 0;
        unsigned int hash = 0;
    };

    ENTRY entries[kSlots];
    int used = 0;
    unsigned int seen[kSeenSlots] = {};
};

// The program's pool, created on first use and never destroyed, so that strings released
// during static destruction still refer to valid text.
PIECEPOOL& PiecePool();

// The pool of the parser's helper thread (see ParseScanner.h), kept in the same way. Only that
// thread uses it, and only one such thread runs at a time.
PIECEPOOL& HelperPiecePool();

}  // namespace DRAVIX
