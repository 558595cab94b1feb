#include "match/compare/prepare_tables.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "match/pairs/build_pair_table.h"
#include "match/pairs/prepare_table_roles.h"
#include "match/pairs/sort_pairs_by_angle.h"

namespace zentrova {
namespace {

// Rotation centre of the first template: min_x + (min_x + max_x) / 2 on each
// axis, deliberately not the midpoint of the bounding box.
void ComputeReferencePoint(WorkingTemplates& w) {
  int min_x = 10000, min_y = 10000, max_x = 0, max_y = 0;
  for (int k = 0; k < w.first.minutia_count; ++k) {
    const MatchMinutia& m = w.first.minutiae[k];
    min_x = std::min<int>(min_x, m.x);
    min_y = std::min<int>(min_y, m.y);
    max_x = std::max<int>(max_x, m.x);
    max_y = std::max<int>(max_y, m.y);
  }
  w.cx = min_x + (min_x + max_x) / 2;
  w.cy = min_y + (min_y + max_y) / 2;
}

// Whether the first template, having fewer minutiae, trades roles with the
// second when the tables are prepared.
bool RolesSwap(MatchMode mode, const WorkingTemplates& w) {
  return mode == MatchMode::kVerify && w.second.minutia_count > w.first.minutia_count;
}

// The second template carries the first template's directions (degrees) in
// its direction fields, so that a role swap can give them back.
void LendDirectionsForSwap(MatchMode mode, WorkingTemplates& w) {
  if (!RolesSwap(mode, w) || w.first.minutia_count < 1) return;
  for (int k = 0; k < w.first.minutia_count; ++k)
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
  for (int k = 0; k < w.first.minutia_count; ++k) {
    MatchMinutia& m = w.first.minutiae[k];
    m.direction = static_cast<int16_t>(ToBinary(Degrees{m.direction}).value);
    directions[k] = m.direction;
  }
  const int bound = FirstTableLengthBound(t.longest_pair_bound);
  // A cached table reduced like the working copy when pre-alignment thinned
  // the second template. Thinning keeps minutiae in order: when it kept as
  // many as the cached table was built from, it kept them all where they
  // were.
  const bool thinned = remap != nullptr && w.second.minutia_count != cache.key_count;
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
    reduced(cache.sorted_first_of_each, t.first);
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
