// How --shard=I/N divides the documents of a command line when --timings names the results file
// of an earlier run: by the times the documents took then, so that the shards finish together.
//
// Longest first, each document goes to the shard with the least time so far (the lowest shard on
// a tie); documents of equal time go in the order of their paths. A document the file has no time
// for counts as the median of the times it has (one second when it has none). Every shard works
// out the same split from the same file, so the shards are disjoint and together run everything.
//
// A plain function; no state. Any thread.
#pragma once

#include <string>
#include <vector>

namespace DRAVIX {

struct SHARDITEM {
    std::string path;
    double seconds = 0;
    bool timed = false;
    // Whether the document runs at all; one that does not is in no shard.
    bool runs = true;
};

// Whether each item, in the order given, belongs to shard aIndex of aCount.
// REQUIRES: 0 <= aIndex < aCount.
std::vector<bool> BalancedShard(const std::vector<SHARDITEM>& aItems, int aIndex, int aCount);

}  // namespace DRAVIX
