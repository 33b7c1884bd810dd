#include "dravix/cli/ShardSplit.h"

#include <algorithm>
#include <numeric>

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
    std::vector<double> loads(static_cast<size_t>(aCount), 0.0);
    std::vector<bool> mine(aItems.size(), false);
    for (size_t item : order) {
        size_t lightest = static_cast<size_t>(std::min_element(loads.begin(), loads.end()) - loads.begin());
        loads[lightest] += timeOf(item);
        mine[item] = static_cast<int>(lightest) == aIndex;
    }
    return mine;
}

}  // namespace DRAVIX
