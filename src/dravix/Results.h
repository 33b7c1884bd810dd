// RESULTS: the tallies of the last document run, copied out of the top-level fixture's COUNTS
// after each run, and the counts line the program prints at the end. A plain record owned by
// main on its stack and passed by pointer; copyable. Threads: main thread only (see Object.h).
#pragma once

#include <cwchar>

#include "tools/String.h"

namespace DRAVIX {

struct RESULTS {
    static const int kCountsTextSize = 256;

    RESULTS() { countsText[0] = L'\0'; }

    void SetRight(int aValue) { right = aValue; }
    void SetWrong(int aValue) { wrong = aValue; }
    void SetIgnores(int aValue) { ignores = aValue; }
    void SetExceptions(int aValue) { exceptions = aValue; }

    // Copies at most 255 characters; the buffer is always terminated. A null text leaves the
    // field unchanged.
    void SetCountsText(const wchar_t* aText) {
        if (aText == nullptr) {
            return;
        }
        wcsncpy(countsText, aText, kCountsTextSize - 1);
        countsText[kCountsTextSize - 1] = L'\0';
    }
    void SetCountsText(const STRING& aText) { SetCountsText(aText.GetBuffer()); }

    int right = 0;
    int wrong = 0;
    int ignores = 0;
    int exceptions = 0;
    wchar_t countsText[kCountsTextSize];
};

}  // namespace DRAVIX
