#include "dravix/RowMatching.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace DRAVIX {

namespace {

std::wstring_view KeyView(const STRING& aKey) {
    return std::wstring_view(aKey.GetBuffer(), static_cast<size_t>(aKey.Length()));
}

class MATCHER {
public:
    MATCHER(const std::vector<std::vector<STRING>>& aExpected, const std::vector<std::vector<STRING>>& aActual,
            ROWMATCH& aResult)
        : expected(aExpected), actual(aActual), result(aResult) {
        for (const auto& row : aExpected) columns = std::max(columns, row.size());
        for (const auto& row : aActual) columns = std::max(columns, row.size());
    }

    // Matches the expected rows aRows against the actual rows aCandidates from aColumn on.
    // Pairs go to the result; the expected rows left over go to the result's missing rows and
    // the actual rows left over are appended to aLeftOver, for the caller to offer to the
    // expected rows that are blank in an earlier column.
    void Match(const std::vector<int>& aRows, const std::vector<int>& aCandidates, size_t aColumn,
               std::vector<int>& aLeftOver) {
        if (aRows.empty() || aCandidates.empty()) {
            result.missing.insert(result.missing.end(), aRows.begin(), aRows.end());
            aLeftOver.insert(aLeftOver.end(), aCandidates.begin(), aCandidates.end());
            return;
        }
        if (aColumn >= columns) {
            size_t paired = std::min(aRows.size(), aCandidates.size());
            for (size_t i = 0; i < paired; ++i) result.pairs.emplace_back(aRows[i], aCandidates[i]);
            result.missing.insert(result.missing.end(), aRows.begin() + paired, aRows.end());
            aLeftOver.insert(aLeftOver.end(), aCandidates.begin() + paired, aCandidates.end());
            return;
        }

        // Groups by this column's key, in the order the expected rows first name each key.
        struct GROUP {
            std::vector<int> rows;
            std::vector<int> candidates;
        };
        std::vector<GROUP> groups;
        std::unordered_map<std::wstring_view, size_t> groupOf;
        groupOf.reserve(aRows.size());
        std::vector<int> blank;
        for (int row : aRows) {
            const STRING* key = KeyAt(expected[row], aColumn);
            if (key == nullptr) {
                blank.push_back(row);
                continue;
            }
            auto [found, added] = groupOf.try_emplace(KeyView(*key), groups.size());
            if (added) groups.emplace_back();
            groups[found->second].rows.push_back(row);
        }
        std::vector<int> leftOver;
        for (int candidate : aCandidates) {
            const STRING* key = KeyAt(actual[candidate], aColumn);
            auto found = key == nullptr ? groupOf.end() : groupOf.find(KeyView(*key));
            if (found == groupOf.end()) {
                leftOver.push_back(candidate);
            } else {
                groups[found->second].candidates.push_back(candidate);
            }
        }

        for (const GROUP& group : groups) {
            if (group.rows.size() == 1 && group.candidates.size() == 1) {
                result.pairs.emplace_back(group.rows[0], group.candidates[0]);
            } else {
                Match(group.rows, group.candidates, aColumn + 1, leftOver);
            }
        }
        // The blank rows take what the given keys left, in the query's order.
        std::sort(leftOver.begin(), leftOver.end());
        Match(blank, leftOver, aColumn + 1, aLeftOver);
    }

private:
    // The key of aRow in aColumn, or null when it is blank (empty, or beyond the row's keys).
    static const STRING* KeyAt(const std::vector<STRING>& aRow, size_t aColumn) {
        if (aColumn >= aRow.size() || aRow[aColumn].Length() == 0) return nullptr;
        return &aRow[aColumn];
    }

    const std::vector<std::vector<STRING>>& expected;
    const std::vector<std::vector<STRING>>& actual;
    ROWMATCH& result;
    size_t columns = 0;
};

}  // namespace

ROWMATCH MatchRows(const std::vector<std::vector<STRING>>& aExpected, const std::vector<std::vector<STRING>>& aActual) {
    ROWMATCH result;
    std::vector<int> rows(aExpected.size());
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<int>(i);
    std::vector<int> candidates(aActual.size());
    for (size_t i = 0; i < candidates.size(); ++i) candidates[i] = static_cast<int>(i);
    MATCHER matcher(aExpected, aActual, result);
    matcher.Match(rows, candidates, 0, result.surplus);
    std::sort(result.pairs.begin(), result.pairs.end());
    std::sort(result.missing.begin(), result.missing.end());
    std::sort(result.surplus.begin(), result.surplus.end());
    return result;
}

}  // namespace DRAVIX
