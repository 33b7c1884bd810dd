// MatchRows: pairs the expected rows of a row-fixture table with the actual rows a query gave,
// by their keys, as users of Fit-style row fixtures know it.
//
// Each row is a list of keys, one per key column, left to right. A key is a text; an expected
// row's empty key matches anything (a blank cell in the table). Rows are matched column by
// column from the left: the rows are grouped by their key in the first column, and a group
// that holds exactly one expected and one actual row is a pair, whatever their later keys say
// (the later cells are then checked, and show any difference as wrong). A larger group is
// split again by the next column. Expected rows whose key in a column is empty are matched
// after the rows whose key there is given, against the actual rows those left over, so that a
// given key always wins over a blank one. When the columns run out, the rows of a group agree
// in every key: they are paired in order -- the first expected row (from the top) with the
// first actual row (in the query's order), and so on -- and what is left over is missing
// (expected, no actual row) or surplus (actual, no expected row). The order of the rows
// otherwise plays no part, so a shuffled query matches like a sorted one.
//
// Every level groups its rows with a hash table, so matching takes time linear in the number
// of rows times the number of key columns; blank keys can only repeat a level's work for the
// rows left over after it.
//
// Ownership: the result holds indices into the two given lists. Threads: main thread only
// (see Object.h); keys are STRINGs.
#pragma once

#include <utility>
#include <vector>

#include "tools/String.h"

namespace DRAVIX {

struct ROWMATCH {
    // (expected index, actual index), in order of the expected index.
    std::vector<std::pair<int, int>> pairs;
    // Expected rows without an actual row, in their order.
    std::vector<int> missing;
    // Actual rows without an expected row, in the query's order.
    std::vector<int> surplus;
};

// Matches aExpected against aActual. Rows with fewer keys than the widest row have empty keys
// in the missing columns.
// REQUIRES: actual keys are never empty (a value's text is given a form that is not empty).
ROWMATCH MatchRows(const std::vector<std::vector<STRING>>& aExpected, const std::vector<std::vector<STRING>>& aActual);

}  // namespace DRAVIX
