// TALLY: the four tallies of a run (right, wrong, ignored, exceptions) as a plain value, and the
// one place they are written as text. COUNTS is the tally the fixtures of one document count
// into. A document's result, a folder's totals, the counts line, the summary page and the JUnit
// report all carry a TALLY and write it with Text.
//
// The marking operations of FIXTURE raise COUNTS's counters directly. One COUNTS is created with
// the top-level fixture and shared by reference (PTR<COUNTS>) with every fixture of the document,
// so all counting lands in one place. TALLY is copyable; COUNTS is shared through PTR only.
// Threads: main thread only (see Object.h).
#pragma once

#include <string>

#include "tools/RefCounted.h"
#include "tools/String.h"

namespace DRAVIX {

struct TALLY {
    // "R right, W wrong, I ignored, E exceptions", without a line feed.
    std::string Text() const;

    TALLY& operator+=(const TALLY& aOther);

    int right = 0;
    int wrong = 0;
    int ignores = 0;
    int exceptions = 0;
};

class COUNTS : public REFCOUNTED, public virtual OBJECT, public TALLY {
public:
    COUNTS() = default;
    COUNTS(const COUNTS&) = delete;
    COUNTS& operator=(const COUNTS&) = delete;

    // Text followed by a line feed.
    STRING ToString() const override;

    // The counters as a value.
    TALLY Tally() const { return *this; }
};

}  // namespace DRAVIX
