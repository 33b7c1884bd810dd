// COUNTS: the four tallies of one document run (right, wrong, ignored, exceptions).
// The marking operations of FIXTURE raise the counters directly; the entry reads them after
// the run and prints ToString. One COUNTS is created with the top-level fixture and shared by
// reference (PTR<COUNTS>) with every fixture of the document, so all counting lands in one place.
// Not copyable through PTR sharing only; Threads: main thread only (see Object.h).
#pragma once

#include "tools/RefCounted.h"
#include "tools/String.h"

namespace DRAVIX {

class COUNTS : public REFCOUNTED, public virtual OBJECT {
public:
    COUNTS() = default;
    COUNTS(const COUNTS&) = delete;
    COUNTS& operator=(const COUNTS&) = delete;

    // "R right, W wrong, I ignored, E exceptions" followed by a line feed.
    STRING ToString() const override;

    int right = 0;
    int wrong = 0;
    int ignores = 0;
    int exceptions = 0;
};

}  // namespace DRAVIX
