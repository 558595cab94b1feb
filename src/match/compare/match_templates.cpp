#include "match/compare/match_templates.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#include "match/common/match_state.h"
#include "match/compare/align_by_singular_points.h"
#include "match/compare/check_pair_positions.h"
#include "match/compare/crop_to_common_box.h"
#include "match/compare/estimate_rotation.h"
#include "match/compare/fill_correspondence.h"
#include "match/compare/final_score.h"
#include "match/compare/group_candidates.h"
#include "match/compare/keep_rotation_consistent.h"
#include "match/compare/mark_unmatched_minutiae.h"
#include "match/compare/remap_pair_tables.h"
#include "match/compare/search_pair_window.h"
#include "match/compare/shift_peak.h"
#include "match/pairs/build_pair_table.h"
#include "match/pairs/pair_table_cache.h"
#include "match/pairs/prepare_table_roles.h"
#include "match/pairs/sort_pairs_by_angle.h"

namespace zentrova {
namespace {

constexpr int kCorrespondenceThreshold = 30;
constexpr int kCommonBoxMargin = 13;

// Rotation centre of the first template: minX + (minX + maxX) / 2 on each
// axis, deliberately not the midpoint of the bounding box.
void ComputeReferencePoint(MatchState& s) {
  int minX = 10000, minY = 10000, maxX = 0, maxY = 0;
  for (int k = 0; k < s.first.minutiaCount; ++k) {
    const MatchMinutia& m = s.first.minutiae[k];
    minX = std::min<int>(minX, m.x);
    minY = std::min<int>(minY, m.y);
    maxX = std::max<int>(maxX, m.x);
    maxY = std::max<int>(maxY, m.y);
  }
  s.cx = minX + (minX + maxX) / 2;
  s.cy = minY + (minY + maxY) / 2;
}

// Whether the first template, having fewer minutiae, trades roles with the
// second when the tables are prepared.
bool RolesSwap(const MatchState& s) {
  return s.mode == MatchMode::kVerify && s.second.minutiaCount > s.first.minutiaCount;
}

// The second template carries the first template's directions (degrees) in
// its direction fields, so that a role swap can give them back.
void LendDirectionsForSwap(MatchState& s) {
  if (!RolesSwap(s) || s.first.minutiaCount < 1) return;
  for (int k = 0; k < s.first.minutiaCount; ++k)
    s.second.minutiae[k].direction = s.first.minutiae[k].direction;
}

// Builds the first template's table and readies both for the search. When
// the roles stay, the result is known without the general preparation: the
// first table keeps only each pair's first entry, and the second table is
// the cached sorted one, reduced like the working copy when pre-alignment
// thinned the second template (remap). A first template that pre-alignment
// left in place takes its table from the thread's cache when it was first
// in the previous comparison too.
void BuildFirstTable(MatchState& s, MatchCaches& caches, const MinutiaRemap* remap) {
  PairTableCache& cache = caches.second;
  const bool cached = !s.prealigned && RefreshFirstTableCache(caches.first, s.first);
  std::array<int32_t, kMaxMinutiae> directions{};
  for (int k = 0; k < s.first.minutiaCount; ++k) {
    MatchMinutia& m = s.first.minutiae[k];
    m.direction = static_cast<int16_t>(ToBinary(Degrees{m.direction}).value);
    directions[k] = m.direction;
  }
  const int bound = FirstTableLengthBound(s.longestPairBound);
  // A cached table reduced like the working copy when pre-alignment thinned
  // the second template. Thinning keeps minutiae in order: when it kept as
  // many as the cached table was built from, it kept them all where they
  // were.
  const bool thinned = remap != nullptr && s.second.minutiaCount != cache.keyCount;
  auto reduced = [&](const PairTable& from, PairTable& to) {
    if (thinned) {
      CompactPairTable(from, *remap, to);
    } else {
      CopyPairTable(from, to);
    }
  };
  if (RolesSwap(s) && FirstOfEachKeepsAll(cache)) {
    // Roles trade: the new first table is the cached table's first entries
    // sorted (sorting drops nothing, so sorting after the reduction would
    // give the same), the new second the sort of the first template's
    // table, both entries of each pair, capped.
    if (cached) {
      CopySortedFirstTable(caches.first,
                           std::min(FirstTableEntries(caches.first, bound), kSecondTableCapacity),
                           PairEntries::kBoth, s.secondTable);
    } else {
      BuildPairTable(s.first, directions, bound, kFirstTableCapacity, s.firstTable);
      SortPairsByAngle(s.firstTable.entries.data(),
                       std::min(s.firstTable.count, kSecondTableCapacity), 1, s.secondTable);
    }
    SwapTemplates(s.first, s.second, s.secondDirections);
    reduced(cache.sortedFirstOfEach, s.firstTable);
    return;
  }
  const bool general = RolesSwap(s) || !SortKeepsAll(cache);
  const PairEntries entries = general ? PairEntries::kBoth : PairEntries::kFirstOfEach;
  // The second table: the cached one, or the cached sorted one when the
  // roles stay.
  reduced(entries == PairEntries::kBoth ? cache.table : SortedSecondTable(cache), s.secondTable);
  // A cached first table is sorted already: the part below the bound is the
  // sorted lists without their later entries.
  if (cached && entries == PairEntries::kFirstOfEach) {
    CopySortedFirstTable(caches.first, FirstTableEntries(caches.first, bound) / 2, entries,
                         s.firstTable);
    return;
  }
  if (cached && RolesSwap(s)) {
    TradeTableRoles(s.first, s.second, FirstTableEntries(caches.first, bound), s.firstTable,
                    s.secondTable, s.secondDirections, [&](int n, PairTable& to) {
                      CopySortedFirstTable(caches.first, n, PairEntries::kBoth, to);
                    });
    return;
  }
  if (cached) {
    CopyFirstTable(caches.first, bound, entries, s.firstTable);
  } else {
    BuildPairTable(s.first, directions, bound, kFirstTableCapacity, s.firstTable, entries);
  }
  if (entries == PairEntries::kBoth) {
    PrepareTableRoles(s.first, s.second, s.firstTable, s.secondTable, s.secondDirections, s.mode);
    return;
  }
  SortPairsByAngle(s.firstTable);
}

// Every kept candidate that fails the position check leaves the kept list.
bool KeepPositionConsistent(MatchState& s) {
  int kept = 0;
  for (int k = 0; k < s.keptCount; ++k) {
    const PairCandidate& c = s.candidates[s.kept[k]];
    if (CheckPairPositions(c, s.secondTable, s.firstTable, s.second, s.first, s.cx, s.cy,
                           s.positionTolerance))
      s.kept[kept++] = s.kept[k];
  }
  s.keptCount = kept;
  return kept > 0;
}

// The comparison in s, which holds a default-initialised state.
int Compare(MatchState& s, MatchCaches& caches, const uint8_t* first, const uint8_t* second,
            MatchCorrespondence& correspondence, MatchMode mode, int& trySingular, int threshold);

}  // namespace

int NormaliseSum(int sum, int entries) {
  if (entries > 100) return static_cast<int>(int64_t{sum} * 200 / entries);
  return 2 * sum;
}

int MatchTemplates(const uint8_t* first, const uint8_t* second, MatchCorrespondence& correspondence,
                   MatchMode mode, int& trySingular, int threshold, bool decisionOnly) {
  MatchState s;
  s.decisionOnly = decisionOnly;
  return Compare(s, ThreadMatchCaches(), first, second, correspondence, mode, trySingular,
                 threshold);
}

int MatchTemplates(const uint8_t* first, const uint8_t* second, MatchCorrespondence& correspondence,
                   MatchMode mode, int& trySingular, int threshold, MatchWorkspace& workspace) {
  // The state as a fresh one on the stack starts: default-initialised, so
  // the tables and lists that are only read below their counts stay as they
  // are rather than being cleared on every pass.
  std::destroy_at(&workspace.state);
  ::new (static_cast<void*>(&workspace.state)) MatchState;
  workspace.state.decisionOnly = workspace.decisionOnly;
  return Compare(workspace.state, workspace.caches, first, second, correspondence, mode,
                 trySingular, threshold);
}

namespace {

int Compare(MatchState& s, MatchCaches& caches, const uint8_t* first, const uint8_t* second,
            MatchCorrespondence& correspondence, MatchMode mode, int& trySingular, int threshold) {
  s.mode = mode;
  s.threshold = mode == MatchMode::kCorrespond ? kCorrespondenceThreshold : threshold;
  DecodeMatchTemplate(first, s.first);
  DecodeMatchTemplate(second, s.second);

  // The second template's pair table, from the cache when it still holds it.
  PairTableCache& cache = caches.second;
  if (!RefreshPairTableCache(cache, s.second)) return 0;
  s.longestPairBound = cache.longestPairBound;
  std::copy_n(cache.secondDirections.begin(), s.second.minutiaCount, s.secondDirections.begin());

  MinutiaRemap remap;
  if (trySingular != 0) {
    // Directions are still in degrees here.
    const int aligned = AlignBySingularPoints(s.first, s.second, s.secondDirections, &remap);
    if (aligned < 0) return 0;
    if (aligned == 0) trySingular = 0;
    s.prealigned = aligned == 1;
  }

  LendDirectionsForSwap(s);
  BuildFirstTable(s, caches, s.prealigned ? &remap : nullptr);
  ComputeReferencePoint(s);

  s.tablesAsPrepared = true;
  SearchPairWindow(s);
  if (NormaliseSum(s.firstSum, s.secondTable.count) < s.threshold) return 0;

  // The rotation's sum decides first: most comparisons end there, before
  // the first template is turned and the candidates vote for the shift.
  s.rotation = RotationOfVotes(s.rotationHistogram);
  if (NormaliseSum(RotationConsistentSum(s, s.rotation), s.secondTable.count) < s.threshold)
    return 0;
  s.rotationDegrees = TurnFirstTemplate(s.cx, s.cy, s.rotation, s.firstTable, s.first);
  KeepRotationConsistent(s);

  s.shiftX = ShiftPeak(s.shiftHistogramX);
  s.shiftY = ShiftPeak(s.shiftHistogramY);
  MoveFirstTemplate(s);

  if (s.mode == MatchMode::kVerify && trySingular == 0) {
    // Keep only the minutiae inside both prints' common box.
    CropToCommonBox(s.candidates, s.kept, s.candidateCount, s.keptCount, s.first, s.second,
                    s.firstTable, s.secondTable, kCommonBoxMargin);
  }
  s.keptAfterCrop = s.keptCount;

  s.positionTolerance = PositionTolerance(s.first, s.second);
  if (!KeepPositionConsistent(s)) return 0;
  GroupCandidates(s);

  if (s.mode == MatchMode::kCorrespond) FillCorrespondence(s, correspondence);

  s.firstCopy = s.first;
  s.secondCopy = s.second;
  MarkUnmatchedMinutiae(s);
  return FinalScore(s);
}

}  // namespace
}  // namespace zentrova
