/*
 * Shortens the kept candidate list in two steps: an optional crop of both templates to their
 * shared area, then a check of the remaining candidates' minutia positions. A candidate names
 * entries of the two pair tables and those entries name minutiae by index, so the crop renumbers
 * minutiae first, then the table, then the candidates and the kept list. The position check
 * compares coordinates directly, so it needs the first template already aligned with the second.
 */
#include "match/compare/overlap.h"

#include <algorithm>
#include <cstdlib>

#include "match/common/match_sqrt.h"
#include "match/compare/keep_near_centroids.h"
#include "match/compare/remap_pair_tables.h"

namespace zentrova {
namespace {

// The limits start reversed, so a box that has taken in no minutia has min above max and holds no
// point.
struct Box {
  int min_x = 10000, max_x = 0, min_y = 10000, max_y = 0;

  bool Holds(const MatchMinutia& m) const {
    return m.x >= min_x && m.x <= max_x && m.y >= min_y && m.y <= max_y;
  }
};

Box BoundingBox(const MatchTemplate& t) {
  Box box;
  for (int i = 0; i < t.minutia_count; ++i) {
    const MatchMinutia& m = t.minutiae[i];
    box.min_x = std::min<int>(box.min_x, m.x);
    box.max_x = std::max<int>(box.max_x, m.x);
    box.min_y = std::min<int>(box.min_y, m.y);
    box.max_y = std::max<int>(box.max_y, m.y);
  }
  return box;
}

// Keeps the minutiae of t inside the box, order kept, and records their new
// indices. Returns the number kept.
int CropMinutiae(MatchTemplate& t, const Box& box, MinutiaRemap& remap) {
  remap.fill(-1);
  int kept = 0;
  for (int i = 0; i < t.minutia_count; ++i) {
    if (!box.Holds(t.minutiae[i])) continue;
    remap[i] = kept;
    // kept never exceeds i, so compacting in place overwrites only slots already read.
    t.minutiae[kept++] = t.minutiae[i];
  }
  t.minutia_count = kept;
  return kept;
}

// Renumbers the candidates' entries of one table (s or t, chosen by entry)
// and removes the candidates whose entry was dropped from the kept list.
void RenumberCandidates(std::array<PairCandidate, kMaxCandidates>& candidates, int candidate_count,
                        std::array<int32_t, kMaxKept>& kept, int& kept_count,
                        const EntryRemap& entries, int16_t PairCandidate::*entry) {
  // Which entries the crop drops follows no pattern: both loops choose
  // without branching on it.
  for (int c = 0; c < candidate_count; ++c) {
    int16_t& e = candidates[c].*entry;
    const bool listed = e >= 0 && e < kPairTableCapacity;
    // An index outside the table reads slot 0 just to have a valid access; the next line then puts
    // -1 in its place.
    e = entries[listed ? e : 0];
    e = listed ? e : int16_t{-1};
  }
  int count = 0;
  // Only the kept list shrinks; the candidates stay where they are, so the indices in it remain
  // valid. With kept {4, 7, 9} and 7 dropped, 9 is written over 7 and count ends at 2.
  for (int k = 0; k < kept_count; ++k) {
    kept[count] = kept[k];
    count += candidates[kept[k]].*entry >= 0;
  }
  kept_count = count;
}

// Crops one template and brings its table and the candidates' entries of it
// up to date; returns false when the template keeps no minutia.
bool CropSide(MatchTemplate& t, PairTable& table, const Box& box,
              std::array<PairCandidate, kMaxCandidates>& candidates, int candidate_count,
              std::array<int32_t, kMaxKept>& kept, int& kept_count, int16_t PairCandidate::*entry) {
  MinutiaRemap remap;
  if (CropMinutiae(t, box, remap) == 0) return false;
  EntryRemap entries;
  entries.fill(-1);
  CompactPairTable(table, remap, &entries);
  RenumberCandidates(candidates, candidate_count, kept, kept_count, entries, entry);
  return true;
}

}  // namespace

void CropToCommonBox(std::array<PairCandidate, kMaxCandidates>& candidates,
                     std::array<int32_t, kMaxKept>& kept, int candidate_count, int& kept_count,
                     MatchTemplate& first, MatchTemplate& second, PairTable& first_table,
                     PairTable& second_table, int margin) {
  // Both boxes are measured before either template is cropped, since cropping the first would
  // change its box.
  const Box a = BoundingBox(first);
  const Box b = BoundingBox(second);
  if (!(b.min_x < a.max_x && a.min_x < b.max_x && b.min_y < a.max_y && a.min_y < b.max_y)) return;
  // Example on x with margin 13: boxes 100..300 and 250..500 give 237..313.
  const Box crop{std::max(a.min_x, b.min_x) - margin, std::min(a.max_x, b.max_x) + margin,
                 std::max(a.min_y, b.min_y) - margin, std::min(a.max_y, b.max_y) + margin};
  if (!CropSide(first, first_table, crop, candidates, candidate_count, kept, kept_count,
                &PairCandidate::s))
    return;
  // This pass walks the kept list that the first side already shortened, so a survivor has both
  // entries.
  CropSide(second, second_table, crop, candidates, candidate_count, kept, kept_count,
           &PairCandidate::t);
}

namespace {

bool PositionAgrees(const MatchMinutia& a, const MatchMinutia& a2, int cx, int cy, int p) {
  const int64_t dx = int64_t{a.x} - cx;
  const int64_t dy = int64_t{a.y} - cy;
  const int tol = PositionToleranceAt(TableIntSqrt(dx * dx + dy * dy), p);
  return std::abs(a.x - a2.x) < tol && std::abs(a.y - a2.y) < tol;
}

}  // namespace

// The smaller spacing decides: up to 33 it gives the floor of 400, spacings 40 and 45 give 480,
// and the cap of 50 limits the result to 600.
int PositionTolerance(const MatchTemplate& first, const MatchTemplate& second) {
  const int spacing = std::min({int{first.ridge_spacing}, int{second.ridge_spacing}, 50});
  return std::max(400, 12 * spacing);
}

// Minutiae are compared in stored order, first with first and second with second, never crosswise.
// The entry indices are used unchecked, so a candidate the crop dropped, with -1 in s or t, must
// not be passed in.
bool CheckPairPositions(const PairCandidate& candidate, const PairTable& second_table,
                        const PairTable& first_table, const MatchTemplate& second,
                        const MatchTemplate& first, int cx, int cy, int p) {
  const MinutiaPair& s = first_table.entries[candidate.s];
  const MinutiaPair& t = second_table.entries[candidate.t];
  return PositionAgrees(first.minutiae[s.first], second.minutiae[t.first], cx, cy, p) &&
         PositionAgrees(first.minutiae[s.second], second.minutiae[t.second], cx, cy, p);
}

namespace {

constexpr int kCommonBoxMargin = 13;

}  // namespace

bool KeepOverlapping(bool crop, WorkingTemplates& templates, PairTables& tables,
                     WindowCandidates& window, KeptCandidates& kept, Alignment& alignment) {
  WorkingTemplates& w = templates;
  if (crop) {
    CropToCommonBox(window.list, kept.list, window.count, kept.count, w.first, w.second,
                    tables.first, tables.second, kCommonBoxMargin);
  }
  // Taken before the position check shortens the list, because the score receives this count
  // separately; without a crop it is the incoming count.
  kept.after_crop = kept.count;
  alignment.position_tolerance = PositionTolerance(w.first, w.second);
  int count = 0;
  for (int k = 0; k < kept.count; ++k) {
    const PairCandidate& c = window.list[kept.list[k]];
    if (CheckPairPositions(c, tables.second, tables.first, w.second, w.first, w.cx, w.cy,
                           alignment.position_tolerance))
      kept.list[count++] = kept.list[k];
  }
  kept.count = count;
  return count > 0;
}

}  // namespace zentrova
