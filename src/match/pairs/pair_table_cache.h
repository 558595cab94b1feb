// Pair tables kept between comparisons on one thread: the second template's,
// and the first template's full table. A one-probe-against-many search builds
// the probe's table once, whichever side the probe is passed on.
#pragma once

#include <array>
#include <cstdint>

#include "match/pairs/build_pair_table.h"
#include "match/pairs/pair_table.h"

namespace zentrova {

struct PairTableCache {
  bool stale = true;  // set until a build produced a non-empty table
  // Key: everything the table and the directions are built from.
  int key_count = 0;
  std::array<int16_t, kMaxMinutiae> key_x{};
  std::array<int16_t, kMaxMinutiae> key_y{};
  std::array<int16_t, kMaxMinutiae> key_direction{};
  PairTable table;
  // The table sorted by first_angle, and whether sorting dropped nothing (no
  // angle holds more than the sort keeps). Then sorting any part of the
  // table taken in order gives the same part of the sorted table.
  // Both are made when first asked for (SortedSecondTable): a comparison
  // that trades the templates' roles never needs them.
  PairTable sorted;
  bool sort_keeps_all = false;
  bool sorted_ready = false;
  // The same for the first entry of each pair (every other entry), which is
  // what a first table that trades roles with this one is made of.
  PairTable sorted_first_of_each;
  bool first_of_each_keeps_all = false;
  bool first_of_each_ready = false;
  std::array<int32_t, kMaxMinutiae> second_directions{};  // binary
  int longest_pair_bound = 0;
  int64_t rebuilds = 0;  // number of builds so far; lets tests see reuse
};

// The first template's table with both entries of every pair, built with
// the longest length bound: a table of any shorter bound is the part of it
// below the bound (pairs are listed by increasing length, and the capacity
// cuts both after the same pair). Only for a template as decoded: one moved
// by pre-alignment has other lengths and angles. The full table lists more
// pairs than most comparisons need, so it is built only when a template comes
// first a second time in a row.
struct FirstTableCache {
  bool stale = true;   // set until a key is stored
  bool built = false;  // table holds the full table of the key
  int key_count = 0;
  std::array<int16_t, kMaxMinutiae> key_x{};
  std::array<int16_t, kMaxMinutiae> key_y{};
  std::array<int16_t, kMaxMinutiae> key_direction{};  // degrees
  PairTable table;
  // Sorted by first_angle: the table itself and its first entries of each
  // pair, with the place each sorted entry had before. The sort of any first
  // part of a list is the sorted list without the entries from beyond the
  // part (the sort keeps the first 50 entries of an angle in list order).
  PairTable sorted_both;
  std::array<int16_t, kPairTableCapacity> sorted_both_origin;
  PairTable sorted_first_of_each;
  std::array<int16_t, kPairTableCapacity> sorted_first_of_each_origin;
  int64_t rebuilds = 0;
};

// Both tables kept between the comparisons of one thread or one worker.
struct MatchCaches {
  PairTableCache second;
  FirstTableCache first;
};

// The calling thread's caches (threads never share them), for comparisons
// that bring no workspace of their own.
MatchCaches& ThreadMatchCaches();

// Rebuilds the cached table when the cache is stale or second differs from
// the key in its minutia count or any minutia's x, y or direction (degrees).
// Returns false when the table built is empty; the cache then stays stale.
bool RefreshPairTableCache(PairTableCache& cache, const MatchTemplate& second);

// The cached table sorted by first_angle (sorted then, the first time after a
// rebuild); sort_keeps_all tells whether the sort dropped nothing.
const PairTable& SortedSecondTable(PairTableCache& cache);
inline bool SortKeepsAll(PairTableCache& cache) {
  SortedSecondTable(cache);
  return cache.sort_keeps_all;
}

// The first entry of each pair of the cached table sorted by first_angle
// (sorted then, the first time after a rebuild); first_of_each_keeps_all tells
// whether the sort dropped nothing.
const PairTable& SortedFirstOfEach(PairTableCache& cache);
inline bool FirstOfEachKeepsAll(PairTableCache& cache) {
  SortedFirstOfEach(cache);
  return cache.first_of_each_keeps_all;
}

// Whether the cache holds the full table of first's minutiae (directions in
// degrees): true when first is the template of the previous call, the table
// then built unless it already was; otherwise first becomes the key and the
// caller builds the table it needs itself.
bool RefreshFirstTableCache(FirstTableCache& cache, const MatchTemplate& first);

// The number of entries of the full table below a length bound: the first
// template's table for that bound.
int FirstTableEntries(const FirstTableCache& cache, int length_bound);

// The first template's table for a length bound, from the full table: both
// entries of each pair, or only each pair's first.
void CopyFirstTable(const FirstTableCache& cache, int length_bound, PairEntries entries,
                    PairTable& table);

// SortPairsByAngle of the first `count` entries of the first template's
// table (both entries of each pair, or only each pair's first), written to
// to, from the sorted lists.
void CopySortedFirstTable(const FirstTableCache& cache, int count, PairEntries entries,
                          PairTable& to);

}  // namespace zentrova
