#include "match/pair_table_cache.h"

#include "match/build_pair_table.h"
#include "match/sort_pairs_by_angle.h"

namespace zentrova {
namespace {

bool KeyHolds(const PairTableCache& cache, const MatchTemplate& second) {
  if (cache.keyCount != second.minutiaCount) return false;
  for (int k = 0; k < second.minutiaCount; ++k) {
    const MatchMinutia& m = second.minutiae[k];
    if (cache.keyX[k] != m.x || cache.keyY[k] != m.y || cache.keyDirection[k] != m.direction)
      return false;
  }
  return true;
}

}  // namespace

PairTableCache& ThreadPairTableCache() {
  thread_local PairTableCache cache;
  return cache;
}

bool RefreshPairTableCache(PairTableCache& cache, const MatchTemplate& second) {
  if (!cache.stale && KeyHolds(cache, second)) return true;
  cache.stale = true;
  for (int k = 0; k < second.minutiaCount; ++k) {
    const MatchMinutia& m = second.minutiae[k];
    cache.keyX[k] = m.x;
    cache.keyY[k] = m.y;
    cache.keyDirection[k] = m.direction;
    cache.secondDirections[k] = ToBinaryAngle(m.direction);
  }
  cache.longestPairBound = BuildPairTable(second, cache.secondDirections, kSecondLengthBound,
                                          kSecondTableCapacity, cache.table);
  ++cache.rebuilds;
  if (cache.table.count == 0) return false;
  CopyPairTable(cache.table, cache.sorted);
  SortPairsByAngle(cache.sorted);
  cache.sortKeepsAll = cache.sorted.count == cache.table.count;
  cache.stale = false;
  cache.keyCount = second.minutiaCount;
  return true;
}

}  // namespace zentrova
