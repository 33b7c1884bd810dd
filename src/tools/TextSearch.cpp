#include "tools/TextSearch.h"

#include <cwchar>

#include "tools/DynArray.h"

namespace DRAVIX {

namespace {

// Searches aNeedle in aHaystack with the KMP failure table; linear in the haystack whatever
// the text. Returns the offset or -1.
int FindLinear(const wchar_t* aHaystack, int aLength, const wchar_t* aNeedle, int aNeedleLength) {
    DYNARRAY<int> failure;
    failure.Extend(aNeedleLength);
    int* table = failure.GetData();
    table[0] = 0;
    for (int i = 1, k = 0; i < aNeedleLength; ++i) {
        while (k > 0 && aNeedle[i] != aNeedle[k]) k = table[k - 1];
        if (aNeedle[i] == aNeedle[k]) ++k;
        table[i] = k;
    }
    for (int i = 0, k = 0; i < aLength; ++i) {
        while (k > 0 && aHaystack[i] != aNeedle[k]) k = table[k - 1];
        if (aHaystack[i] == aNeedle[k]) ++k;
        if (k == aNeedleLength) return i - aNeedleLength + 1;
    }
    return -1;
}

}  // namespace

// The common case jumps between occurrences of the first character with wmemchr; once the
// comparisons have cost more than a few passes over the text, the rest is searched with the
// linear algorithm, so repetitive texts cannot make the search quadratic.
int FindText(const wchar_t* aHaystack, int aLength, const wchar_t* aNeedle, int aNeedleLength) {
    if (aNeedleLength <= 0 || aNeedleLength > aLength) return -1;
    const wchar_t first = aNeedle[0];
    const wchar_t* end = aHaystack + (aLength - aNeedleLength + 1);
    const wchar_t* position = aHaystack;
    long long budget = 4LL * aLength + 256;
    while (position < end) {
        const wchar_t* hit = std::wmemchr(position, first, static_cast<size_t>(end - position));
        if (hit == nullptr) return -1;
        // The second character is compared first: in markup the first one ("<") recurs every
        // few characters, and a call per occurrence would cost more than the scan.
        if (aNeedleLength == 1 ||
            (hit[1] == aNeedle[1] &&
             std::wmemcmp(hit + 2, aNeedle + 2, static_cast<size_t>(aNeedleLength - 2)) == 0)) {
            return static_cast<int>(hit - aHaystack);
        }
        position = hit + 1;
        budget -= aNeedleLength;
        if (budget < 0) {
            int offset = static_cast<int>(position - aHaystack);
            int found = FindLinear(position, aLength - offset, aNeedle, aNeedleLength);
            return found < 0 ? -1 : offset + found;
        }
    }
    return -1;
}

}  // namespace DRAVIX
