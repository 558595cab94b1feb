/*
 * Adds one candidate's similarity to the two shift histograms, after checking that both of its
 * minutia pairs suggest nearly the same offset. The candidate's s indexes the first table and its
 * t the second.
 */
#include "match/compare/vote_shift.h"

#include <cstdlib>

namespace zentrova {
namespace {

constexpr int kMaxOffsetGap = 13;
constexpr int kMaxOffset = 500;

}  // namespace

void VoteShift(const PairCandidate& candidate, const PairTable& secondTable,
               const PairTable& firstTable, const MatchTemplate& first, const MatchTemplate& second,
               std::array<int32_t, kShiftBins>& xHistogram,
               std::array<int32_t, kShiftBins>& yHistogram) {
  if (candidate.z <= 0) return;
  const MinutiaPair& s = firstTable.entries[candidate.s];
  const MinutiaPair& t = secondTable.entries[candidate.t];
  const MatchMinutia& a = first.minutiae[s.first];
  const MatchMinutia& b = first.minutiae[s.second];
  const MatchMinutia& a2 = second.minutiae[t.first];
  const MatchMinutia& b2 = second.minutiae[t.second];
  const int dxa = a2.x - a.x, dya = a2.y - a.y;
  const int dxb = b2.x - b.x, dyb = b2.y - b.y;
  if (std::abs(dxb - dxa) >= kMaxOffsetGap || std::abs(dyb - dya) >= kMaxOffsetGap) return;
  // Keeps each mean within -499..499, so the bins below stay inside 1..999.
  if (std::abs(dxa) >= kMaxOffset || std::abs(dya) >= kMaxOffset || std::abs(dxb) >= kMaxOffset ||
      std::abs(dyb) >= kMaxOffset)
    return;
  // Offsets 10 and 13 average to 11 (truncated towards zero) and vote in bin 511.
  xHistogram[(dxa + dxb) / 2 + kShiftOffset] += candidate.z;
  yHistogram[(dya + dyb) / 2 + kShiftOffset] += candidate.z;
}

}  // namespace zentrova
