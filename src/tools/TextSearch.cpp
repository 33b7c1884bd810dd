#include "tools/TextSearch.h"

#include <cstdint>
#include <cstring>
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

// Four characters side by side; comparing two gives all ones in each lane that is equal.
typedef std::int32_t LANES __attribute__((vector_size(16)));
static_assert(sizeof(wchar_t) == sizeof(std::int32_t), "a character fills one lane");
const int kLanes = 4;
const int kBlock = 16;

inline LANES Load(const wchar_t* aAt) {
    LANES lanes;
    std::memcpy(&lanes, aAt, sizeof lanes);
    return lanes;
}

inline bool AnySet(LANES aLanes) {
    std::uint64_t halves[2];
    std::memcpy(halves, &aLanes, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

}  // namespace

// The first and the last character of the needle are compared at sixteen places of the text at
// once (four lanes of four characters each), and only a place where both match is compared in
// full. That reads the text once, in order, without a branch or a table lookup per character: in
// markup, where the first character of what is searched for ("<") recurs every few characters,
// this is several times faster than moving a window by a table of distances. Once the full
// comparisons have cost more than a few passes over the text, the rest is searched with the
// linear algorithm, so repetitive texts cannot make the search quadratic.
int FindText(const wchar_t* aHaystack, int aLength, const wchar_t* aNeedle, int aNeedleLength) {
    if (aNeedleLength <= 0 || aNeedleLength > aLength) return -1;
    if (aNeedleLength == 1) {
        const wchar_t* hit = std::wmemchr(aHaystack, aNeedle[0], static_cast<size_t>(aLength));
        return hit == nullptr ? -1 : static_cast<int>(hit - aHaystack);
    }
    const int lastIndex = aNeedleLength - 1;
    const wchar_t first = aNeedle[0];
    const wchar_t last = aNeedle[lastIndex];
    // Places 0 to places - 1 can hold the whole needle.
    const int places = aLength - lastIndex;
    long long budget = 4LL * aLength + 256;
    int found = -1;
    // Whether the search ends at aPlace: the needle stands there (found is aPlace), or the full
    // comparisons have spent the budget (found is what the linear search of the rest gives).
    auto endsAt = [&](int aPlace) {
        if (aHaystack[aPlace] != first || aHaystack[aPlace + lastIndex] != last) return false;
        if (std::wmemcmp(aHaystack + aPlace + 1, aNeedle + 1, static_cast<size_t>(lastIndex - 1)) == 0) {
            found = aPlace;
            return true;
        }
        budget -= aNeedleLength;
        if (budget >= 0) return false;
        int rest = FindLinear(aHaystack + aPlace + 1, aLength - aPlace - 1, aNeedle, aNeedleLength);
        found = rest < 0 ? -1 : aPlace + 1 + rest;
        return true;
    };
    const LANES firsts = {first, first, first, first};
    const LANES lasts = {last, last, last, last};
    int place = 0;
    for (; place + kBlock <= places; place += kBlock) {
        const wchar_t* starts = aHaystack + place;
        const wchar_t* ends = starts + lastIndex;
        LANES candidates = (Load(starts) == firsts) & (Load(ends) == lasts);
        for (int lane = kLanes; lane < kBlock; lane += kLanes) {
            candidates |= (Load(starts + lane) == firsts) & (Load(ends + lane) == lasts);
        }
        if (!AnySet(candidates)) continue;
        for (int k = 0; k < kBlock; ++k) {
            if (endsAt(place + k)) return found;
        }
    }
    for (; place < places; ++place) {
        if (endsAt(place)) return found;
    }
    return -1;
}

}  // namespace DRAVIX
