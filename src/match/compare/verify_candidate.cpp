/*
 * Adjusts a candidate's score step by step: first by ridge spacing and confirmed count, then by
 * local distances, singular points, pair count and crowding. Each step works on the score left by
 * the one before, so their order affects the result.
 */
#include "match/compare/verify_candidate.h"

#include <cstdlib>

#include "match/compare/check_crowding.h"
#include "match/compare/check_local_distances.h"
#include "match/compare/compare_singular_points.h"
#include "match/compare/final_score.h"
#include "match/compare/singular_penalty.h"

namespace zentrova {
namespace {

constexpr int kSpacingMismatch = 8;
constexpr int kSmallTable = 200;

// The step for the confirmed count a: 4 confirmed leave the score as it is,
// fewer lower it and more raise it, sharply from 6 and again from 8.
int ConfirmedStep(int a) {
  // For example, a = 3 gives -8, 5 gives 8, 6 gives 32, 8 gives 256, and 0 gives -128.
  int d = (4 - a) * 8;
  if (a >= 6) d *= 2;
  if (a >= 8) d *= 4;
  return a == 0 ? -4 * d : -d;
}

}  // namespace

int VerifyCandidate(const VerificationContext& c, int confirmed, int score) {
  const auto reduced = [](int e) { return static_cast<int>(ThreeQuarters(e)); };
  int e = score;
  if (std::abs(c.first.ridgeSpacing - c.second.ridgeSpacing) >= kSpacingMismatch) e = reduced(e);
  e += ConfirmedStep(confirmed);
  // Below the threshold the score is returned as it stands, which spares the costlier comparisons.
  if (e < c.threshold) return e;
  if (!CheckLocalDistances(c.first, c.second, c.cx, c.cy, c.positionTolerance)) e = reduced(e);
  // Must start at 0, since the comparison does not set it on every path.
  int agree = 0;
  const int g = CompareSingularPoints(c.first, c.second, agree, c.cx, c.cy, c.positionTolerance);
  e += SingularPenalty(c.first, c.second, agree, g, e);
  if ((!c.prealigned || c.doubled) && c.secondPairs <= kSmallTable) e = reduced(e);
  if (e < c.threshold) return e;
  int crowdedFlag = 0;
  if (!CheckCrowding(c.first, c.second, c.firstCopy, c.secondCopy, c.prealigned, crowdedFlag))
    e = reduced(e);
  if (crowdedFlag != 0) e = reduced(e);
  if (!CheckLocalDistances(c.first, c.second, c.cx, c.cy, c.positionTolerance)) e = reduced(e);
  return e;
}

}  // namespace zentrova
