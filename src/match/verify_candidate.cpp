/*
 * Adjusts a candidate's score through a sequence of checks, most of which cost a quarter of the
 * current score when they fail. The score is compared with the threshold twice along the way, and
 * falling below it stores the value reached and skips the remaining checks. Order matters, because
 * each reduction works on what the earlier ones left.
 */
#include "match/verify_candidate.h"

#include <cstdlib>

#include "match/check_crowding.h"
#include "match/check_local_distances.h"
#include "match/compare_singular_points.h"
#include "match/singular_penalty.h"

namespace zentrova {
namespace {

constexpr int kSpacingMismatch = 8;
constexpr int kSmallTable = 200;

int Reduced(int e) {
  return e * 3 / 4;
}

// The step for the confirmed count a: 4 confirmed leave the score as it is,
// fewer lower it and more raise it, sharply from 6 and again from 8.
int ConfirmedStep(int a) {
  int d = (4 - a) * 8;
  if (a >= 6) d *= 2;
  if (a >= 8) d *= 4;
  // Examples: 3 confirmed give -8, 5 give +8, 6 give +32 and 8 give +256, while 0 gives -128
  // instead of -32.
  return a == 0 ? -4 * d : -d;
}

}  // namespace

void VerifyCandidate(MatchTemplate& first, MatchTemplate& second, MatchTemplate& firstCopy,
                     MatchTemplate& secondCopy, [[maybe_unused]] int above, int confirmed, int cx,
                     int cy, int p, int n, [[maybe_unused]] int sb, int t, int* score,
                     bool prealigned, bool doubled) {
  int e = *score;
  if (std::abs(first.ridgeSpacing - second.ridgeSpacing) >= kSpacingMismatch) e = Reduced(e);
  e += ConfirmedStep(confirmed);
  if (e < t) {
    *score = e;
    return;
  }
  if (!CheckLocalDistances(first, second, cx, cy, p)) e = Reduced(e);
  int agree = 0;
  const int g = CompareSingularPoints(first, second, agree, cx, cy, p);
  e += SingularPenalty(first, second, agree, g, e);
  if ((!prealigned || doubled) && n <= kSmallTable) e = Reduced(e);
  if (e < t) {
    *score = e;
    return;
  }
  int crowdedFlag = 0;
  // The result and the flag are tested separately, so crowding can cost two reductions: 100
  // becomes 75, then 56.
  if (!CheckCrowding(first, second, firstCopy, secondCopy, prealigned, crowdedFlag)) e = Reduced(e);
  if (crowdedFlag != 0) e = Reduced(e);
  if (!CheckLocalDistances(first, second, cx, cy, p)) e = Reduced(e);
  *score = e;
}

}  // namespace zentrova
