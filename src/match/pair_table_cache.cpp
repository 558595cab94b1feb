/*
 * Keeps pair tables between comparisons, keyed by the minutia count, positions and directions they
 * were built from. The first template's table is built only at the second refresh in a row with
 * the same key, the second template's at the first. Copies by length and the sorted table are then
 * served from the cache, so a refresh has to come first and return true.
 */
#include "match/pair_table_cache.h"

#include <algorithm>

#include "match/build_pair_table.h"
#include "match/sort_pairs_by_angle.h"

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
  // A new key is only recorded here; the table still belongs to an earlier key, hence false.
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
  // Built up to kSecondLengthBound, so that CopyFirstTable can serve a shorter bound by cutting
  // off the tail.
  BuildPairTable(first, directions, kSecondLengthBound, kFirstTableCapacity, cache.table);
  cache.built = true;
  ++cache.rebuilds;
  return true;
}

void CopyFirstTable(const FirstTableCache& cache, int lengthBound, PairEntries entries,
                    PairTable& table) {
  // Lengths never decrease along the table.
  const auto& full = cache.table.entries;
  const int below = static_cast<int>(
      std::partition_point(full.begin(), full.begin() + cache.table.count,
                           [&](const MinutiaPair& p) { return p.length < lengthBound; }) -
      full.begin());
  if (entries == PairEntries::kBoth) {
    std::copy_n(full.begin(), below, table.entries.begin());
    table.count = below;
    return;
  }
  // With below = 6 this takes entries 0, 2 and 4; it relies on the two entries of a pair standing
  // side by side with equal length.
  table.count = below / 2;
  for (int k = 0; k < table.count; ++k) table.entries[k] = full[2 * k];
}

MatchCaches& ThreadMatchCaches() {
  thread_local MatchCaches caches;
  return caches;
}

bool RefreshPairTableCache(PairTableCache& cache, const MatchTemplate& second) {
  if (!cache.stale && KeyHolds(cache, second)) return true;
  // Set before the key is overwritten: an empty build returns early and leaves it set, so the
  // partly updated key is not matched later.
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

}  // namespace zentrova
