// How expected rows pair with actual rows: by their keys column by column from the left, blank
// keys matching anything after the given ones, duplicates in order, the rest missing or surplus.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "dravix/RowMatching.h"

namespace DRAVIX {
namespace {

typedef std::vector<std::vector<std::string>> KEYS;
typedef std::vector<std::pair<int, int>> PAIRS;

std::vector<std::vector<STRING>> Keys(const KEYS& aRows) {
    std::vector<std::vector<STRING>> keys;
    for (const auto& row : aRows) {
        keys.emplace_back();
        for (const auto& key : row) keys.back().push_back(STRING(key.c_str()));
    }
    return keys;
}

struct MATCHCASE {
    const char* name;
    KEYS expected;  // "" is a blank cell
    KEYS actual;
    PAIRS pairs;
    std::vector<int> missing;
    std::vector<int> surplus;
};

class RowMatching : public testing::TestWithParam<MATCHCASE> {};

TEST_P(RowMatching, PairsRowsByTheirKeys) {
    const MATCHCASE& c = GetParam();
    ROWMATCH match = MatchRows(Keys(c.expected), Keys(c.actual));
    EXPECT_EQ(c.pairs, match.pairs);
    EXPECT_EQ(c.missing, match.missing);
    EXPECT_EQ(c.surplus, match.surplus);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RowMatching,
    testing::Values(
        MATCHCASE{"OrderDoesNotMatter", {{"a"}, {"b"}, {"c"}}, {{"c"}, {"a"}, {"b"}}, {{0, 1}, {1, 2}, {2, 0}}, {}, {}},
        // One expected and one actual row with the same first key pair up; the later cells
        // are checked, not matched.
        MATCHCASE{"AUniqueKeyPairsWhateverFollows", {{"a", "x"}}, {{"a", "y"}}, {{0, 0}}, {}, {}},
        MATCHCASE{"TheNextColumnSplitsAGroup", {{"a", "x"}, {"a", "y"}}, {{"a", "y"}, {"a", "x"}}, {{0, 1}, {1, 0}}, {}, {}},
        MATCHCASE{"LeftOversAreMissingOrSurplus", {{"a"}, {"b"}}, {{"b"}, {"c"}}, {{1, 0}}, {0}, {1}},
        MATCHCASE{"DifferentLaterKeysInAGroupPairNothing", {{"a", "x"}, {"a", "y"}}, {{"a", "z"}}, {}, {0, 1}, {0}},
        // Rows alike in every key pair in order: first with first.
        MATCHCASE{"DuplicateExpectedRowsPairInOrder", {{"a"}, {"a"}, {"a"}}, {{"a"}, {"a"}}, {{0, 0}, {1, 1}}, {2}, {}},
        MATCHCASE{"DuplicateActualRowsPairInOrder", {{"a"}}, {{"a"}, {"b"}, {"a"}}, {{0, 0}}, {}, {1, 2}},
        MATCHCASE{"ABlankKeyMatchesAnything", {{""}, {"b"}}, {{"b"}, {"z"}}, {{0, 1}, {1, 0}}, {}, {}},
        MATCHCASE{"AGivenKeyWinsOverABlankOne", {{""}, {"a"}}, {{"a"}}, {{1, 0}}, {0}, {}},
        MATCHCASE{"ABlankInALaterColumnTakesWhatIsLeft", {{"a", ""}, {"a", "x"}}, {{"a", "x"}, {"a", "y"}},
                  {{0, 1}, {1, 0}}, {}, {}},
        // A blank row pairs with the first actual row left over, in the query's order.
        MATCHCASE{"BlankRowsTakeLeftOversInQueryOrder", {{"", "q"}, {"c", "q"}}, {{"b", "q"}, {"a", "q"}, {"c", "q"}},
                  {{0, 0}, {1, 2}}, {}, {1}},
        MATCHCASE{"MissingKeysAreBlank", {{"a"}, {"a", "y"}}, {{"a", "x"}, {"a", "y"}}, {{0, 0}, {1, 1}}, {}, {}},
        MATCHCASE{"NoActualRows", {{"a"}, {"b"}}, {}, {}, {0, 1}, {}},
        MATCHCASE{"NoExpectedRows", {}, {{"a"}, {"b"}}, {}, {}, {0, 1}},
        MATCHCASE{"NoKeyColumnsPairInOrder", {{}, {}}, {{}, {}, {}}, {{0, 0}, {1, 1}}, {}, {2}}),
    [](const testing::TestParamInfo<MATCHCASE>& aInfo) { return std::string(aInfo.param.name); });

// A large shuffled query pairs every row with its own.
TEST(RowMatchingLarge, PairsEveryShuffledRow) {
    const int count = 10000;
    KEYS expected;
    KEYS actual;
    for (int i = 0; i < count; ++i) {
        expected.push_back({"order " + std::to_string(i % 2500), std::to_string(i)});
        actual.push_back(expected.back());
    }
    std::vector<int> order(count);
    for (int i = 0; i < count; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(15));
    KEYS shuffled;
    for (int i : order) shuffled.push_back(actual[i]);
    ROWMATCH match = MatchRows(Keys(expected), Keys(shuffled));
    ASSERT_EQ(static_cast<size_t>(count), match.pairs.size());
    for (const auto& pair : match.pairs) EXPECT_EQ(pair.first, order[pair.second]);
    EXPECT_TRUE(match.missing.empty());
    EXPECT_TRUE(match.surplus.empty());
}

}  // namespace
}  // namespace DRAVIX
