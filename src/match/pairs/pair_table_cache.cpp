/*
 * Spares repeated comparisons the building and sorting of pair tables by keeping both with the
 * minutiae they came from. For the first template, a caller turns its length bound into an entry
 * count and filters an already sorted table by origin instead of sorting again. The second
 * template's sorted tables are made on request and discarded at a rebuild. The readers rely on a
 * refresh of the same cache having returned true.
 */
#include "match/pairs/pair_table_cache.h"

#include <algorithm>

#include "match/pairs/build_pair_table.h"
#include "match/pairs/sort_pairs_by_angle.h"

namespace zentrova {
namespace {

template <class Cache>
bool KeyHolds(const Cache& cache, const MatchTemplate& second) {
  // Comparing counts first keeps the loop off slots past key_count, which may hold values of an
  // earlier, larger template.
  if (cache.key_count != second.minutia_count) return false;
  for (int k = 0; k < second.minutia_count; ++k) {
    const MatchMinutia& m = second.minutiae[k];
    if (cache.key_x[k] != m.x || cache.key_y[k] != m.y || cache.key_direction[k] != m.direction)
      return false;
  }
  return true;
}

template <class Cache>
void StoreKey(Cache& cache, const MatchTemplate& feature) {
  cache.key_count = feature.minutia_count;
  for (int k = 0; k < feature.minutia_count; ++k) {
    const MatchMinutia& m = feature.minutiae[k];
    cache.key_x[k] = m.x;
    cache.key_y[k] = m.y;
    cache.key_direction[k] = m.direction;
  }
}

}  // namespace

bool RefreshFirstTableCache(FirstTableCache& cache, const MatchTemplate& first) {
  // A template seen once costs only its key: the first refresh returns false, the second with the
  // same key builds, later ones reuse the result.
  if (cache.stale || !KeyHolds(cache, first)) {
    StoreKey(cache, first);
    cache.stale = false;
    cache.built = false;
    return false;
  }
  if (cache.built) return true;
  std::array<int32_t, kMaxMinutiae> directions{};
  for (int k = 0; k < first.minutia_count; ++k)
    directions[k] = ToBinary(Degrees{first.minutiae[k].direction}).value;
  BuildPairTable(first, directions, kSecondLengthBound, kFirstTableCapacity, cache.table);
  SortPairsByAngle(cache.table.entries.data(), cache.table.count, 1, cache.sorted_both,
                   cache.sorted_both_origin.data());
  // Half the count at a stride of 2 sorts entries 0, 2, 4 and so on, the first entry of each pair.
  SortPairsByAngle(cache.table.entries.data(), cache.table.count / 2, 2, cache.sorted_first_of_each,
                   cache.sorted_first_of_each_origin.data());
  cache.built = true;
  ++cache.rebuilds;
  return true;
}

int FirstTableEntries(const FirstTableCache& cache, int length_bound) {
  // Lengths never decrease along the table.
  const auto& full = cache.table.entries;
  // Lengths 35, 35, 40, 40 with bound 40 give 2. The result is even, because both entries of a
  // pair share one length.
  return static_cast<int>(
      std::partition_point(full.begin(), full.begin() + cache.table.count,
                           [&](const MinutiaPair& p) { return p.length < length_bound; }) -
      full.begin());
}

void CopyFirstTable(const FirstTableCache& cache, int length_bound, PairEntries entries,
                    PairTable& table) {
  const auto& full = cache.table.entries;
  const int below = FirstTableEntries(cache, length_bound);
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
  const PairTable& sorted = both ? cache.sorted_both : cache.sorted_first_of_each;
  const int16_t* origin =
      both ? cache.sorted_both_origin.data() : cache.sorted_first_of_each_origin.data();
  // Written whether kept or not (its place is taken by the next kept one,
  // or lies past the count): which entries fall below count follows no
  // pattern a branch could learn.
  int kept = 0;
  // Filtering keeps the sorted order. Origins 4, 0, 3, 1 with count 3: the second entry overwrites
  // the first in slot 0, the fourth overwrites the third in slot 1, and kept ends at 2.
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
  // Raised before the key arrays change, so that a build that ends empty cannot leave them looking
  // valid; the next call then builds again.
  cache.stale = true;
  for (int k = 0; k < second.minutia_count; ++k) {
    const MatchMinutia& m = second.minutiae[k];
    cache.key_x[k] = m.x;
    cache.key_y[k] = m.y;
    cache.key_direction[k] = m.direction;
    cache.second_directions[k] = ToBinary(Degrees{m.direction}).value;
  }
  cache.longest_pair_bound = BuildPairTable(second, cache.second_directions, kSecondLengthBound,
                                            kSecondTableCapacity, cache.table);
  ++cache.rebuilds;
  if (cache.table.count == 0) return false;
  // Both sorted tables derive from the table just replaced, so both flags must drop together.
  cache.sorted_ready = false;
  cache.first_of_each_ready = false;
  cache.stale = false;
  cache.key_count = second.minutia_count;
  return true;
}

const PairTable& SortedSecondTable(PairTableCache& cache) {
  if (!cache.sorted_ready) {
    SortPairsByAngle(cache.table, cache.sorted);
    cache.sort_keeps_all = cache.sorted.count == cache.table.count;
    cache.sorted_ready = true;
  }
  return cache.sorted;
}

const PairTable& SortedFirstOfEach(PairTableCache& cache) {
  if (!cache.first_of_each_ready) {
    SortPairsByAngle(cache.table.entries.data(), cache.table.count / 2, 2,
                     cache.sorted_first_of_each);
    // Measured against half the count, since only that many entries went into the sort.
    cache.first_of_each_keeps_all = cache.sorted_first_of_each.count == cache.table.count / 2;
    cache.first_of_each_ready = true;
  }
  return cache.sorted_first_of_each;
}

}  // namespace zentrova
