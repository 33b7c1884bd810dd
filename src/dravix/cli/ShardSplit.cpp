#include "dravix/cli/ShardSplit.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <queue>
#include <utility>

namespace DRAVIX {

std::vector<bool> BalancedShard(const std::vector<SHARDITEM>& aItems, int aIndex, int aCount) {
    std::vector<double> known;
    for (const SHARDITEM& item : aItems) {
        if (item.runs && item.timed) {
            known.push_back(item.seconds);
        }
    }
    double median = 1.0;
    if (!known.empty()) {
        std::sort(known.begin(), known.end());
        size_t middle = known.size() / 2;
        median = known.size() % 2 == 1 ? known[middle] : (known[middle - 1] + known[middle]) / 2;
    }
    auto timeOf = [&](size_t aItem) { return aItems[aItem].timed ? aItems[aItem].seconds : median; };

    std::vector<size_t> order;
    for (size_t i = 0; i < aItems.size(); ++i) {
        if (aItems[i].runs) {
            order.push_back(i);
        }
    }
    std::sort(order.begin(), order.end(), [&](size_t aLeft, size_t aRight) {
        if (timeOf(aLeft) != timeOf(aRight)) {
            return timeOf(aLeft) > timeOf(aRight);
        }
        if (aItems[aLeft].path != aItems[aRight].path) {
            return aItems[aLeft].path < aItems[aRight].path;
        }
        return aLeft < aRight;
    });
    // The shards by their time so far, the lightest on top and of equal ones the lowest: a heap
    // keyed by (time, shard), so that a million documents over many shards cost a logarithm of
    // the shards each, not a look at every shard.
    typedef std::pair<double, int> LOAD;
    std::priority_queue<LOAD, std::vector<LOAD>, std::greater<LOAD>> loads;
    for (int shard = 0; shard < aCount; ++shard) {
        loads.push(LOAD(0.0, shard));
    }
    std::vector<bool> mine(aItems.size(), false);
    for (size_t item : order) {
        LOAD lightest = loads.top();
        loads.pop();
        mine[item] = lightest.second == aIndex;
        lightest.first += timeOf(item);
        loads.push(lightest);
    }
    return mine;
}

}  // namespace DRAVIX
