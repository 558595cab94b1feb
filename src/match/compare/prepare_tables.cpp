#include "match/compare/prepare_tables.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "match/pairs/build_pair_table.h"
#include "match/pairs/prepare_table_roles.h"
#include "match/pairs/sort_pairs_by_angle.h"

namespace zentrova {
namespace {

// Rotation centre of the first template: minX + (minX + maxX) / 2 on each
// axis, deliberately not the midpoint of the bounding box.
void ComputeReferencePoint(WorkingTemplates& w) {
  int minX = 10000, minY = 10000, maxX = 0, maxY = 0;
  for (int k = 0; k < w.first.minutiaCount; ++k) {
    const MatchMinutia& m = w.first.minutiae[k];
    minX = std::min<int>(minX, m.x);
    minY = std::min<int>(minY, m.y);
    maxX = std::max<int>(maxX, m.x);
    maxY = std::max<int>(maxY, m.y);
  }
  w.cx = minX + (minX + maxX) / 2;
  w.cy = minY + (minY + maxY) / 2;
}

// Whether the first template, having fewer minutiae, trades roles with the
// second when the tables are prepared.
bool RolesSwap(MatchMode mode, const WorkingTemplates& w) {
  return mode == MatchMode::kVerify && w.second.minutiaCount > w.first.minutiaCount;
}

// The second template carries the first template's directions (degrees) in
// its direction fields, so that a role swap can give them back.
void LendDirectionsForSwap(MatchMode mode, WorkingTemplates& w) {
  if (!RolesSwap(mode, w) || w.first.minutiaCount < 1) return;
  for (int k = 0; k < w.first.minutiaCount; ++k)
    w.second.minutiae[k].direction = w.first.minutiae[k].direction;
}

// Builds the first template's table and readies both for the search. When
// the roles stay, the result is known without the general preparation: the
// first table keeps only each pair's first entry, and the second table is
// the cached sorted one, reduced like the working copy when pre-alignment
// thinned the second template (remap). A first template that pre-alignment
// left in place takes its table from the thread's cache when it was first
// in the previous comparison too.
void BuildFirstTable(MatchMode mode, MatchCaches& caches, const MinutiaRemap* remap,
                     WorkingTemplates& w, PairTables& t) {
  PairTableCache& cache = caches.second;
  const bool cached = !w.prealigned && RefreshFirstTableCache(caches.first, w.first);
  std::array<int32_t, kMaxMinutiae> directions{};
  for (int k = 0; k < w.first.minutiaCount; ++k) {
    MatchMinutia& m = w.first.minutiae[k];
    m.direction = static_cast<int16_t>(ToBinary(Degrees{m.direction}).value);
    directions[k] = m.direction;
  }
  const int bound = FirstTableLengthBound(t.longest_pair_bound);
  // A cached table reduced like the working copy when pre-alignment thinned
  // the second template. Thinning keeps minutiae in order: when it kept as
  // many as the cached table was built from, it kept them all where they
  // were.
  const bool thinned = remap != nullptr && w.second.minutiaCount != cache.keyCount;
  auto reduced = [&](const PairTable& from, PairTable& to) {
    if (thinned) {
      CompactPairTable(from, *remap, to);
    } else {
      CopyPairTable(from, to);
    }
  };
  if (RolesSwap(mode, w) && FirstOfEachKeepsAll(cache)) {
    // Roles trade: the new first table is the cached table's first entries
    // sorted (sorting drops nothing, so sorting after the reduction would
    // give the same), the new second the sort of the first template's
    // table, both entries of each pair, capped.
    if (cached) {
      CopySortedFirstTable(caches.first,
                           std::min(FirstTableEntries(caches.first, bound), kSecondTableCapacity),
                           PairEntries::kBoth, t.second);
    } else {
      BuildPairTable(w.first, directions, bound, kFirstTableCapacity, t.first);
      SortPairsByAngle(t.first.entries.data(), std::min(t.first.count, kSecondTableCapacity), 1,
                       t.second);
    }
    SwapTemplates(w.first, w.second, w.second_directions);
    reduced(cache.sortedFirstOfEach, t.first);
    return;
  }
  const bool general = RolesSwap(mode, w) || !SortKeepsAll(cache);
  const PairEntries entries = general ? PairEntries::kBoth : PairEntries::kFirstOfEach;
  // The second table: the cached one, or the cached sorted one when the
  // roles stay.
  reduced(entries == PairEntries::kBoth ? cache.table : SortedSecondTable(cache), t.second);
  // A cached first table is sorted already: the part below the bound is the
  // sorted lists without their later entries.
  if (cached && entries == PairEntries::kFirstOfEach) {
    CopySortedFirstTable(caches.first, FirstTableEntries(caches.first, bound) / 2, entries,
                         t.first);
    return;
  }
  if (cached && RolesSwap(mode, w)) {
    TradeTableRoles(w.first, w.second, FirstTableEntries(caches.first, bound), t.first, t.second,
                    w.second_directions, [&](int n, PairTable& to) {
                      CopySortedFirstTable(caches.first, n, PairEntries::kBoth, to);
                    });
    return;
  }
  if (cached) {
    CopyFirstTable(caches.first, bound, entries, t.first);
  } else {
    BuildPairTable(w.first, directions, bound, kFirstTableCapacity, t.first, entries);
  }
  if (entries == PairEntries::kBoth) {
    PrepareTableRoles(w.first, w.second, t.first, t.second, w.second_directions, mode);
    return;
  }
  SortPairsByAngle(t.first);
}

}  // namespace

void PrepareTables(MatchMode mode, MatchCaches& caches, const MinutiaRemap* remap,
                   WorkingTemplates& templates, PairTables& tables) {
  LendDirectionsForSwap(mode, templates);
  BuildFirstTable(mode, caches, remap, templates, tables);
  ComputeReferencePoint(templates);
  tables.as_prepared = true;
}

}  // namespace zentrova
