#include "match/compare/score/final_score.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "match/compare/score/direction_correlation.h"
#include "match/compare/score/match_neighbourhoods.h"
#include "match/compare/score/singular_point_checks.h"
#include "match/compare/score/verify_candidate.h"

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

int64_t WithDirectionAgreement(const MatchRequest& request, const ScoreInputs& in, int64_t score) {
  if (score <= kAgreementFrom * int64_t{request.threshold}) return score;
  return score * DirectionCorrelation(in.first_copy, in.second_copy) / kFullAgreement;
}

int64_t WithTableAndDensity(const ScoreInputs& in, const WorkingTemplates& w, int64_t score,
                            bool doubled) {
  if (!doubled && in.second_pairs <= kSmallTable) score = ThreeQuarters(score);
  const int gap = std::abs(w.first.ridge_density - w.second.ridge_density);
  if (gap >= kFreeDensityGap) score = score * (kDensityScale - gap) / kDensityScale;
  return score;
}

// The leader share; a share that lowers the score below the threshold costs
// a quarter of the base instead, and a share that multiplies the score is
// divided out again (a share close to one leaves the base).
int64_t WithLeaderShare(const MatchRequest& request, const ScoreInputs& in, int64_t base,
                        bool doubled) {
  int64_t score = base;
  if (!doubled && score < kLeaderShareBelow)
    score = score * in.leaders * kLeaderWeight / (int64_t{in.kept_after_crop} * kKeptWeight);
  if (score < request.threshold) score = ThreeQuarters(base);
  const int64_t ratio = (10 * score + 5) / (10 * base + 1);  // rounded score / base
  if (ratio == 1) return base;
  if (score > base && ratio >= 2) return score / ratio;
  return score;
}

// The sharpness of the smoothed shift histograms, taken only here, where a
// comparison needs it: most end before.
bool SharpShiftPeak(const Alignment& alignment, ScoreTerms& terms) {
  PeakSharpness(alignment.shift_histogram_x, alignment.shift_histogram_y, terms.sharpness_x,
                terms.sharpness_y);
  return terms.sharpness_x > kSharpPeak || terms.sharpness_y > kSharpPeak ||
         (terms.sharpness_x > kFairlySharpPeak && terms.sharpness_y > kFairlySharpPeak);
}

ScoreTerms Stopped(ScoreTerms& terms, MatchStop stop, int64_t score) {
  terms.stop = stop;
  terms.score = static_cast<int>(score);
  return terms;
}

}  // namespace

ScoreTerms FinalScore(const MatchRequest& request, ScoreInputs& in, const Alignment& alignment,
                      WorkingTemplates& templates) {
  ScoreTerms terms;
  terms.leader_sum = in.leader_sum;
  const int64_t pairs = in.second_pairs;
  if (pairs < kFewPairs && in.leader_sum < request.threshold)
    return Stopped(terms, MatchStop::kLeaderSum, 0);
  const auto [normalised, doubled] = NormaliseLeaderSum(in.leader_sum, pairs);
  terms.normalised = static_cast<int>(normalised);
  terms.doubled = doubled;
  if (normalised < request.threshold) return Stopped(terms, MatchStop::kLeaderSum, 0);
  const int64_t agreed = WithDirectionAgreement(request, in, normalised);
  terms.direction_agreed = static_cast<int>(agreed);
  const int64_t base = WithTableAndDensity(in, templates, agreed, doubled);
  terms.base = static_cast<int>(base);
  int64_t score = WithLeaderShare(request, in, base, doubled);
  terms.leader_shared = static_cast<int>(score);
  // Whatever the refinement below does, the score it returns is at most
  // the larger of these two.
  if (request.decision_only && std::max(score, base) < request.threshold)
    return Stopped(terms, MatchStop::kDecided, 0);

  // From here the score is refined minutia by minutia, on templates reduced
  // to their corresponding pairs.
  const int confirmed = MatchNeighbourhoods(templates.first, templates.second, in.first_copy,
                                            in.second_copy, templates.cx, templates.cy,
                                            terms.corresponding, alignment.position_tolerance);
  terms.confirmed = confirmed;
  if (templates.first.minutia_count <= kFewMinutiae && confirmed <= kFewConfirmed)
    return Stopped(terms, MatchStop::kFewConfirmed, 0);
  if (confirmed > kSureConfirmed) return Stopped(terms, MatchStop::kConfirmed, score);
  terms.sharp_peak = SharpShiftPeak(alignment, terms);
  if (terms.sharp_peak) score *= 2;
  if (confirmed <= kVerifiedConfirmed || base < kVerifiedBase || pairs < kVerifiedPairs) {
    const VerificationContext context{templates.first,
                                      templates.second,
                                      in.first_copy,
                                      in.second_copy,
                                      templates.cx,
                                      templates.cy,
                                      alignment.position_tolerance,
                                      static_cast<int>(pairs),
                                      request.threshold,
                                      templates.prealigned,
                                      doubled};
    const int verified = VerifyCandidate(context, confirmed, static_cast<int>(score));
    terms.verified = true;
    terms.verification = verified;
    terms.singular_proximity = SingularProximityPenalty(templates.first, templates.second);
    score = std::min<int64_t>(verified, base) + terms.singular_proximity;
    if (score < request.threshold) return Stopped(terms, MatchStop::kVerified, score);
  }
  return Stopped(terms, MatchStop::kScored, std::min(score, base));
}

namespace {

// Plain loops over whole histograms, which the compiler turns into vector
// code (std::minmax_element hands back positions and stays one bin at a
// time).
int32_t Highest(const std::array<int32_t, kShiftBins>& h) {
  int32_t high = h[0];
  for (int32_t v : h) high = std::max(high, v);
  return high;
}

int32_t Lowest(const std::array<int32_t, kShiftBins>& h) {
  int32_t low = h[0];
  for (int32_t v : h) low = std::min(low, v);
  return low;
}

int AxisSharpness(const std::array<int32_t, kShiftBins>& h) {
  const int32_t highest = Highest(h);
  if (highest <= 0) return 0;
  const int peak = static_cast<int>(std::find(h.begin(), h.end(), highest) - h.begin());
  int left = peak - 1;
  while (left >= 0 && h[left] >= 1) --left;
  int right = peak + 1;
  while (right < kShiftBins && h[right] >= 1) ++right;
  return 10 * h[peak] / (right - left);
}

}  // namespace

void PeakSharpness(const std::array<int32_t, kShiftBins>& x_histogram,
                   const std::array<int32_t, kShiftBins>& y_histogram, int& x_sharpness,
                   int& y_sharpness) {
  const int32_t lo = std::min(Lowest(x_histogram), Lowest(y_histogram));
  const int32_t hi = std::max(Highest(x_histogram), Highest(y_histogram));
  x_sharpness = 0;
  y_sharpness = 0;
  if (lo < 0 || hi > 2000 || hi - lo < 20) return;
  x_sharpness = AxisSharpness(x_histogram);
  y_sharpness = AxisSharpness(y_histogram);
}

}  // namespace zentrova
