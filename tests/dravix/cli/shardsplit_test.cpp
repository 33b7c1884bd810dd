// How --timings divides the documents among the shards: longest first, each to the shard with the
// least time so far (the lowest on a tie), equal times in the order of their paths, an untimed
// document at the median, and a document that does not run in no shard.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "dravix/cli/ShardSplit.h"

namespace DRAVIX {
namespace {

// The shard of each item (-1 for none), as BalancedShard gives it shard by shard.
std::vector<int> ShardsOf(const std::vector<SHARDITEM>& aItems, int aCount) {
    std::vector<int> shards(aItems.size(), -1);
    for (int shard = 0; shard < aCount; ++shard) {
        const std::vector<bool> mine = BalancedShard(aItems, shard, aCount);
        for (size_t i = 0; i < aItems.size(); ++i) {
            if (mine.at(i)) {
                EXPECT_EQ(-1, shards[i]) << aItems[i].path << " is in two shards";
                shards[i] = shard;
            }
        }
    }
    return shards;
}

SHARDITEM Timed(const std::string& aPath, double aSeconds) {
    return SHARDITEM{aPath, aSeconds, true, true};
}

SHARDITEM Untimed(const std::string& aPath) {
    return SHARDITEM{aPath, 0, false, true};
}

TEST(BalancedShard, TheLongestGoToTheLightestShardAndTiesToTheLowest) {
    const struct {
        const char* what;
        std::vector<SHARDITEM> items;
        int count;
        std::vector<int> shards;
    } cases[] = {
        {"the untimed document counts as the median (1); the one that does not run is in none",
         {Timed("a", 3), Timed("b", 1), Timed("c", 1), Untimed("d"), SHARDITEM{"e", 9, true, false}},
         2,
         {0, 1, 1, 1, -1}},
        {"equal loads go to the lowest shard, equal times in the order of their paths",
         {Timed("s", 1), Timed("r", 1), Timed("q", 1), Timed("p", 1)},
         2,
         {1, 0, 1, 0}},
        {"more shards than documents", {Timed("x", 2), Timed("y", 2)}, 3, {0, 1}},
        {"without any time every document counts one second", {Untimed("b"), Untimed("a"), Untimed("c")}, 2, {1, 0, 0}},
        {"a long document fills its shard while the short ones share the others",
         {Timed("long", 10), Timed("m1", 4), Timed("m2", 4), Timed("m3", 3), Timed("m4", 2)},
         3,
         {0, 1, 2, 1, 2}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.shards, ShardsOf(c.items, c.count)) << c.what;
    }
}

// The split looked for by a look at every shard, as the rule states it.
std::vector<int> ShardsByLookingAtEveryShard(const std::vector<SHARDITEM>& aItems, int aCount,
                                             const std::vector<size_t>& aOrder, double aMedian) {
    std::vector<double> loads(static_cast<size_t>(aCount), 0.0);
    std::vector<int> shards(aItems.size(), -1);
    for (size_t item : aOrder) {
        size_t lightest = 0;
        for (size_t shard = 1; shard < loads.size(); ++shard) {
            if (loads[shard] < loads[lightest]) {
                lightest = shard;
            }
        }
        loads[lightest] += aItems[item].timed ? aItems[item].seconds : aMedian;
        shards[item] = static_cast<int>(lightest);
    }
    return shards;
}

// Many random suites, with many equal times so that ties are common, split as the rule says.
TEST(BalancedShard, AgreesWithALookAtEveryShard) {
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        const int count = 1 + static_cast<int>(random() % 7);
        std::vector<SHARDITEM> items;
        for (int i = 0, size = static_cast<int>(random() % 40); i < size; ++i) {
            // Times in quarters of a second are sums without rounding, so equal loads are equal.
            items.push_back(Timed("d" + std::to_string(i), static_cast<double>(random() % 8) / 4));
        }
        // Every time is known here, so the order is the rule's: longest first, then by path.
        std::vector<size_t> order;
        for (size_t i = 0; i < items.size(); ++i) {
            order.push_back(i);
        }
        std::sort(order.begin(), order.end(), [&](size_t aLeft, size_t aRight) {
            if (items[aLeft].seconds != items[aRight].seconds) {
                return items[aLeft].seconds > items[aRight].seconds;
            }
            return items[aLeft].path < items[aRight].path;
        });
        ASSERT_EQ(ShardsByLookingAtEveryShard(items, count, order, 1.0), ShardsOf(items, count)) << "round " << round;
    }
}

}  // namespace
}  // namespace DRAVIX
