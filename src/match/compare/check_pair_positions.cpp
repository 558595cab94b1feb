/*
 * Resolves a candidate's two table entries to minutiae and compares them end by end, with a
 * tolerance set by each first-template minutia's distance from the reference point.
 */
#include "match/compare/check_pair_positions.h"

#include <algorithm>
#include <cstdlib>

#include "match/common/match_sqrt.h"

namespace zentrova {
namespace {

bool PositionAgrees(const MatchMinutia& a, const MatchMinutia& a2, int cx, int cy, int p) {
  const int64_t dx = int64_t{a.x} - cx;
  const int64_t dy = int64_t{a.y} - cy;
  const int tol = PositionToleranceAt(TableIntSqrt(dx * dx + dy * dy), p);
  return std::abs(a.x - a2.x) < tol && std::abs(a.y - a2.y) < tol;
}

}  // namespace

int PositionTolerance(const MatchTemplate& first, const MatchTemplate& second) {
  // The cap of 50 keeps the result within 400..600: spacings 45 and 60 give 540, while 30 gives
  // 360, raised to 400.
  const int spacing = std::min({int{first.ridgeSpacing}, int{second.ridgeSpacing}, 50});
  return std::max(400, 12 * spacing);
}

bool CheckPairPositions(const PairCandidate& candidate, const PairTable& secondTable,
                        const PairTable& firstTable, const MatchTemplate& second,
                        const MatchTemplate& first, int cx, int cy, int p) {
  // Both numbers must be real entries; a candidate dropped by the overlap crop carries -1 and
  // would index before the table.
  const MinutiaPair& s = firstTable.entries[candidate.s];
  const MinutiaPair& t = secondTable.entries[candidate.t];
  return PositionAgrees(first.minutiae[s.first], second.minutiae[t.first], cx, cy, p) &&
         PositionAgrees(first.minutiae[s.second], second.minutiae[t.second], cx, cy, p);
}

}  // namespace zentrova
