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

// Horspool's search: the window is moved along by how far its last character stands from the end
// of the needle (the needle's length when it holds no such character), so most characters of the
// text are never looked at; in markup that matters, because the first character of what is
// searched for ("<") recurs every few characters. Characters are told apart by their low byte
// only, which at worst shortens a move. Once the comparisons have cost more than a few passes over
// the text, the rest is searched with the linear algorithm, so repetitive texts cannot make the
// search quadratic.
int FindText(const wchar_t* aHaystack, int aLength, const wchar_t* aNeedle, int aNeedleLength) {
    if (aNeedleLength <= 0 || aNeedleLength > aLength) return -1;
    if (aNeedleLength == 1) {
        const wchar_t* hit = std::wmemchr(aHaystack, aNeedle[0], static_cast<size_t>(aLength));
        return hit == nullptr ? -1 : static_cast<int>(hit - aHaystack);
    }
    const int lastIndex = aNeedleLength - 1;
    int shift[256];
    for (int& distance : shift) distance = aNeedleLength;
    for (int k = 0; k < lastIndex; ++k) shift[aNeedle[k] & 0xFF] = lastIndex - k;
    const wchar_t last = aNeedle[lastIndex];
    const wchar_t first = aNeedle[0];
    long long budget = 4LL * aLength + 256;
    for (int position = 0; position <= aLength - aNeedleLength;) {
        wchar_t c = aHaystack[position + lastIndex];
        if (c == last && aHaystack[position] == first) {
            if (std::wmemcmp(aHaystack + position + 1, aNeedle + 1, static_cast<size_t>(lastIndex - 1)) == 0) {
                return position;
            }
            budget -= aNeedleLength;
            if (budget < 0) {
                int found = FindLinear(aHaystack + position + 1, aLength - position - 1, aNeedle, aNeedleLength);
                return found < 0 ? -1 : position + 1 + found;
            }
        }
        position += shift[c & 0xFF];
    }
    return -1;
}

}  // namespace DRAVIX
