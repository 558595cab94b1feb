/*
 * Adjusts a score in a fixed order: a spacing reduction, the step for confirmed pairs, then checks
 * that can only lower a score of 0 or more. Leaving early at the threshold therefore cannot lose a
 * passing score with a threshold of 0 or more.
 */
#include "match/compare/score/verify_candidate.h"

#include <cstdlib>

#include "match/compare/score/check_crowding.h"
#include "match/compare/score/check_local_distances.h"
#include "match/compare/score/singular_point_checks.h"

namespace zentrova {
namespace {

constexpr int kSpacingMismatch = 8;
constexpr int kSmallTable = 200;

// The step for the confirmed count a: 4 confirmed leave the score as it is,
// fewer lower it and more raise it, sharply from 6 and again from 8.
int ConfirmedStep(int a) {
  // Both factors apply from 8: 0 confirmed gives -128, 3 gives -8, 5 gives 8, 6 gives 32 and 8
  // gives 256.
  int d = (4 - a) * 8;
  if (a >= 6) d *= 2;
  if (a >= 8) d *= 4;
  return a == 0 ? -4 * d : -d;
}

}  // namespace

int VerifyCandidate(const VerificationContext& c, int confirmed, int score) {
  const auto reduced = [](int e) { return static_cast<int>(ThreeQuarters(e)); };
  int e = score;
  if (std::abs(c.first.ridge_spacing - c.second.ridge_spacing) >= kSpacingMismatch) e = reduced(e);
  e += ConfirmedStep(confirmed);
  if (e < c.threshold) return e;
  if (!CheckLocalDistances(c.first, c.second, c.cx, c.cy, c.position_tolerance)) e = reduced(e);
  int agree = 0;
  // Has to precede SingularPenalty, which reads agree and charges quarters of e as it stands by
  // then.
  const int g = CompareSingularPoints(c.first, c.second, agree, c.cx, c.cy, c.position_tolerance);
  e += SingularPenalty(c.first, c.second, agree, g, e);
  if ((!c.prealigned || c.doubled) && c.second_pairs <= kSmallTable) e = reduced(e);
  if (e < c.threshold) return e;
  int crowded_flag = 0;
  if (!CheckCrowding(c.first, c.second, c.first_copy, c.second_copy, c.prealigned, crowded_flag))
    e = reduced(e);
  // Stacks with the reduction before it: 100 becomes 75, then 56.
  if (crowded_flag != 0) e = reduced(e);
  if (!CheckLocalDistances(c.first, c.second, c.cx, c.cy, c.position_tolerance)) e = reduced(e);
  return e;
}

}  // namespace zentrova
