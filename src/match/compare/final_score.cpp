#include "match/compare/final_score.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "match/compare/direction_correlation.h"
#include "match/compare/match_neighbourhoods.h"
#include "match/compare/peak_sharpness.h"
#include "match/compare/singular_proximity_penalty.h"
#include "match/compare/verify_candidate.h"

namespace zentrova {
namespace {

// The leaders' sum: with fewer second-table pairs than kFewPairs a sum
// below the threshold ends the comparison; beyond kManyPairs it is taken
// per pair (x kPerPairScale / pairs); otherwise a sum below kStrongSum is
// doubled and a stronger one taken as it is.
constexpr int kFewPairs = 60;
constexpr int kManyPairs = 100;
constexpr int kPerPairScale = 200;
constexpr int kStrongSum = 90;

// Direction agreement (DirectionCorrelation, full agreement kFullAgreement)
// scales scores above kAgreementFrom times the threshold.
constexpr int kAgreementFrom = 2;
constexpr int kFullAgreement = 90;

// A second table of at most kSmallTable pairs costs a quarter of an
// undoubled score: the rule (5N + 2000) / (10N) > 1 holds exactly then.
constexpr int kSmallTable = 133;

// Ridge densities kFreeDensityGap or more apart scale the score by
// (255 - gap) / 255.
constexpr int kDensityScale = 255;
constexpr int kFreeDensityGap = 10;

// Undoubled scores below kLeaderShareBelow are weighed by the share of group
// leaders among the candidates kept after the crop:
// score x leaders x kLeaderWeight / (kept x kKeptWeight).
constexpr int kLeaderShareBelow = 180;
constexpr int kLeaderWeight = 40;
constexpr int kKeptWeight = 10;

// Refinement by neighbourhoods: a first template of at most kFewMinutiae
// minutiae needs more than kFewConfirmed confirmed pairs; more than
// kSureConfirmed confirmed pairs take the score as it stands.
constexpr int kFewMinutiae = 5;
constexpr int kFewConfirmed = 2;
constexpr int kSureConfirmed = 10;

// Shift histograms with a sharp peak (one axis above kSharpPeak, or both
// above kFairlySharpPeak) double the score.
constexpr int kSharpPeak = 60;
constexpr int kFairlySharpPeak = 40;

// The candidate is verified unless it has more than kVerifiedConfirmed
// confirmed pairs, a base score of kVerifiedBase or more and at least
// kVerifiedPairs second-table pairs.
constexpr int kVerifiedConfirmed = 4;
constexpr int kVerifiedBase = 90;
constexpr int kVerifiedPairs = 300;

struct Normalised {
  int64_t score;
  bool doubled;  // the sum of few pairs was doubled
};

Normalised NormaliseLeaderSum(int64_t sum, int64_t pairs) {
  if (pairs > kManyPairs) return {sum * kPerPairScale / pairs, false};
  if (sum < kStrongSum) return {2 * sum, true};
  return {sum, false};
}

int64_t WithDirectionAgreement(const MatchState& s, int64_t score) {
  if (score <= kAgreementFrom * int64_t{s.threshold}) return score;
  return score * DirectionCorrelation(s.firstCopy, s.secondCopy) / kFullAgreement;
}

int64_t WithTableAndDensity(const MatchState& s, int64_t score, bool doubled) {
  if (!doubled && s.secondTable.count <= kSmallTable) score = ThreeQuarters(score);
  const int gap = std::abs(s.first.ridgeDensity - s.second.ridgeDensity);
  if (gap >= kFreeDensityGap) score = score * (kDensityScale - gap) / kDensityScale;
  return score;
}

// The leader share; a share that lowers the score below the threshold costs
// a quarter of the base instead, and a share that multiplies the score is
// divided out again (a share close to one leaves the base).
int64_t WithLeaderShare(const MatchState& s, int64_t base, bool doubled) {
  int64_t score = base;
  if (!doubled && score < kLeaderShareBelow)
    score = score * s.leaders * kLeaderWeight / (int64_t{s.keptAfterCrop} * kKeptWeight);
  if (score < s.threshold) score = ThreeQuarters(base);
  const int64_t ratio = (10 * score + 5) / (10 * base + 1);  // rounded score / base
  if (ratio == 1) return base;
  if (score > base && ratio >= 2) return score / ratio;
  return score;
}

// The sharpness of the smoothed shift histograms, taken only here, where a
// comparison needs it: most end before.
bool SharpShiftPeak(MatchState& s) {
  PeakSharpness(s.shiftHistogramX, s.shiftHistogramY, s.sharpnessX, s.sharpnessY);
  return s.sharpnessX > kSharpPeak || s.sharpnessY > kSharpPeak ||
         (s.sharpnessX > kFairlySharpPeak && s.sharpnessY > kFairlySharpPeak);
}

}  // namespace

int FinalScore(MatchState& s) {
  const int64_t pairs = s.secondTable.count;
  if (pairs < kFewPairs && s.thirdSum < s.threshold) return 0;
  const auto [normalised, doubled] = NormaliseLeaderSum(s.thirdSum, pairs);
  if (normalised < s.threshold) return 0;
  const int64_t base = WithTableAndDensity(s, WithDirectionAgreement(s, normalised), doubled);
  int64_t score = WithLeaderShare(s, base, doubled);
  // Whatever the refinement below does, the score it returns is at most
  // the larger of these two.
  if (s.decisionOnly && std::max(score, base) < s.threshold) return 0;

  // From here the score is refined minutia by minutia, on templates reduced
  // to their corresponding pairs.
  int corresponding = 0;
  const int confirmed = MatchNeighbourhoods(s.first, s.second, s.firstCopy, s.secondCopy, s.cx,
                                            s.cy, corresponding, s.positionTolerance);
  if (s.first.minutiaCount <= kFewMinutiae && confirmed <= kFewConfirmed) return 0;
  if (confirmed > kSureConfirmed) return static_cast<int>(score);
  if (SharpShiftPeak(s)) score *= 2;
  if (confirmed <= kVerifiedConfirmed || base < kVerifiedBase || pairs < kVerifiedPairs) {
    const VerificationContext context{s.first,
                                      s.second,
                                      s.firstCopy,
                                      s.secondCopy,
                                      s.cx,
                                      s.cy,
                                      s.positionTolerance,
                                      static_cast<int>(pairs),
                                      s.threshold,
                                      s.prealigned,
                                      doubled};
    const int verified = VerifyCandidate(context, confirmed, static_cast<int>(score));
    score = std::min<int64_t>(verified, base) + SingularProximityPenalty(s.first, s.second);
    if (score < s.threshold) return static_cast<int>(score);
  }
  return static_cast<int>(std::min(score, base));
}

}  // namespace zentrova
