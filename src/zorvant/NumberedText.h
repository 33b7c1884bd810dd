// A table that gives numbers a text (the servers' error names, the socket error texts) and the
// one lookup of such a table. Tables are constexpr arrays sorted by number, which the lookup's
// binary search relies on; each table checks its order at compile time with IsSortedByNumber.
// Stateless; the tables are constant and may be read from any thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace ZORVANT {

struct NumberedText {
    int number;
    const char* text;
};

template <std::size_t kCount>
constexpr bool IsSortedByNumber(const NumberedText (&aTable)[kCount]) {
    return std::is_sorted(std::begin(aTable), std::end(aTable),
                          [](const NumberedText& a, const NumberedText& b) { return a.number < b.number; });
}

// The text aTable gives aNumber, or nullptr when it gives none.
template <std::size_t kCount>
const char* FindNumberedText(const NumberedText (&aTable)[kCount], int aNumber) noexcept {
    const auto row = std::lower_bound(std::begin(aTable), std::end(aTable), aNumber,
                                      [](const NumberedText& entry, int number) { return entry.number < number; });
    return row != std::end(aTable) && row->number == aNumber ? row->text : nullptr;
}

}  // namespace ZORVANT
