#include "match/pairs/pair_table_cache.h"

#include <algorithm>

#include "match/pairs/build_pair_table.h"
#include "match/pairs/sort_pairs_by_angle.h"

namespace zentrova {
namespace {

template <class Cache>
bool KeyHolds(const Cache& cache, const MatchTemplate& second) {
  if (cache.keyCount != second.minutiaCount) return false;
  for (int k = 0; k < second.minutiaCount; ++k) {
    const MatchMinutia& m = second.minutiae[k];
    if (cache.keyX[k] != m.x || cache.keyY[k] != m.y || cache.keyDirection[k] != m.direction)
      return false;
  }
  return true;
}

template <class Cache>
void StoreKey(Cache& cache, const MatchTemplate& feature) {
  cache.keyCount = feature.minutiaCount;
  for (int k = 0; k < feature.minutiaCount; ++k) {
    const MatchMinutia& m = feature.minutiae[k];
    cache.keyX[k] = m.x;
    cache.keyY[k] = m.y;
    cache.keyDirection[k] = m.direction;
  }
}

}  // namespace

bool RefreshFirstTableCache(FirstTableCache& cache, const MatchTemplate& first) {
  if (cache.stale || !KeyHolds(cache, first)) {
    StoreKey(cache, first);
    cache.stale = false;
    cache.built = false;
    return false;
  }
  if (cache.built) return true;
  std::array<int32_t, kMaxMinutiae> directions{};
  for (int k = 0; k < first.minutiaCount; ++k)
    directions[k] = ToBinary(Degrees{first.minutiae[k].direction}).value;
  BuildPairTable(first, directions, kSecondLengthBound, kFirstTableCapacity, cache.table);
  SortPairsByAngle(cache.table.entries.data(), cache.table.count, 1, cache.sortedBoth,
                   cache.sortedBothOrigin.data());
  SortPairsByAngle(cache.table.entries.data(), cache.table.count / 2, 2, cache.sortedFirstOfEach,
                   cache.sortedFirstOfEachOrigin.data());
  cache.built = true;
  ++cache.rebuilds;
  return true;
}

int FirstTableEntries(const FirstTableCache& cache, int lengthBound) {
  // Lengths never decrease along the table.
  const auto& full = cache.table.entries;
  return static_cast<int>(
      std::partition_point(full.begin(), full.begin() + cache.table.count,
                           [&](const MinutiaPair& p) { return p.length < lengthBound; }) -
      full.begin());
}

void CopyFirstTable(const FirstTableCache& cache, int lengthBound, PairEntries entries,
                    PairTable& table) {
  const auto& full = cache.table.entries;
  const int below = FirstTableEntries(cache, lengthBound);
  if (entries == PairEntries::kBoth) {
    std::copy_n(full.begin(), below, table.entries.begin());
    table.count = below;
    return;
  }
  table.count = below / 2;
  for (int k = 0; k < table.count; ++k) table.entries[k] = full[2 * k];
}

void CopySortedFirstTable(const FirstTableCache& cache, int count, PairEntries entries,
                          PairTable& to) {
  const bool both = entries == PairEntries::kBoth;
  const PairTable& sorted = both ? cache.sortedBoth : cache.sortedFirstOfEach;
  const int16_t* origin =
      both ? cache.sortedBothOrigin.data() : cache.sortedFirstOfEachOrigin.data();
  // Written whether kept or not (its place is taken by the next kept one,
  // or lies past the count): which entries fall below count follows no
  // pattern a branch could learn.
  int kept = 0;
  for (int k = 0; k < sorted.count; ++k) {
    to.entries[kept] = sorted.entries[k];
    kept += origin[k] < count;
  }
  to.count = kept;
}

MatchCaches& ThreadMatchCaches() {
  thread_local MatchCaches caches;
  return caches;
}

bool RefreshPairTableCache(PairTableCache& cache, const MatchTemplate& second) {
  if (!cache.stale && KeyHolds(cache, second)) return true;
  cache.stale = true;
  for (int k = 0; k < second.minutiaCount; ++k) {
    const MatchMinutia& m = second.minutiae[k];
    cache.keyX[k] = m.x;
    cache.keyY[k] = m.y;
    cache.keyDirection[k] = m.direction;
    cache.secondDirections[k] = ToBinary(Degrees{m.direction}).value;
  }
  cache.longestPairBound = BuildPairTable(second, cache.secondDirections, kSecondLengthBound,
                                          kSecondTableCapacity, cache.table);
  ++cache.rebuilds;
  if (cache.table.count == 0) return false;
  cache.sortedReady = false;
  cache.firstOfEachReady = false;
  cache.stale = false;
  cache.keyCount = second.minutiaCount;
  return true;
}

const PairTable& SortedSecondTable(PairTableCache& cache) {
  if (!cache.sortedReady) {
    SortPairsByAngle(cache.table, cache.sorted);
    cache.sortKeepsAll = cache.sorted.count == cache.table.count;
    cache.sortedReady = true;
  }
  return cache.sorted;
}

const PairTable& SortedFirstOfEach(PairTableCache& cache) {
  if (!cache.firstOfEachReady) {
    SortPairsByAngle(cache.table.entries.data(), cache.table.count / 2, 2, cache.sortedFirstOfEach);
    cache.firstOfEachKeepsAll = cache.sortedFirstOfEach.count == cache.table.count / 2;
    cache.firstOfEachReady = true;
  }
  return cache.sortedFirstOfEach;
}

}  // namespace zentrova
