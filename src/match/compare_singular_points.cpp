/*
 * Compares the directed singular points of two aligned templates, pair by pair, by direction and
 * distance. Two fully directed pairs must first have similar spans; then the first agreeing pair
 * decides at once. Without one, the result comes from the last pair compared, or from special
 * rules when each template has a single point.
 */
#include "match/compare_singular_points.h"

#include <algorithm>
#include <cstdlib>

#include "image/integer_math.h"
#include "match/template_fields.h"

namespace zentrova {
namespace {

// A single pair of points whose directions differ by more than
// kOppositeDirections is charged when the points are kFarApart pixels or more
// apart, and credited when they are closer.
constexpr int kFarApart = 100;
constexpr int kOppositeDirections = 115;

// Needs two points in t.
int SingularSpan(const uint8_t* t) {
  return IntSqrt(
      SquaredDistance(SingularX(t, 0), SingularY(t, 0), SingularX(t, 1), SingularY(t, 1)));
}

}  // namespace

int CompareSingularPoints(const uint8_t* first, const uint8_t* second, int& flag, int cx, int cy,
                          int p) {
  const int c1 = SingularCount(first);
  const int c2 = SingularCount(second);
  if (c1 == 0 || c2 == 0) return 0;
  if (c1 == 2 && c2 == 2 && SingularHasDirection(first, 0) && SingularHasDirection(first, 1) &&
      SingularHasDirection(second, 0) && SingularHasDirection(second, 1)) {
    const int q = std::abs(SingularSpan(first) - SingularSpan(second));
    // Spans differing by 10 or more end the comparison: q = 10 gives -3, 13 gives 0, 20 gives -7.
    if (4 * q > 39) return -std::abs(13 - q);
  }
  int g = 0;
  bool compared = false;
  int nearest = 1000;
  int t = 0;
  int dd = 0;
  int dist = 0;
  for (int a = 0; a < c1; ++a) {
    if (!SingularHasDirection(first, a)) continue;
    const int ax = SingularX(first, a);
    const int ay = SingularY(first, a);
    // Half as much again as the tolerance at this point's distance from the reference point.
    t = PositionTol(IntSqrt(SquaredDistance(ax, ay, cx, cy)), p) * 3 / 2;
    for (int b = 0; b < c2; ++b) {
      if (!SingularHasDirection(second, b)) continue;
      compared = true;
      dd = CircularDifference(SingularDir(first, a), DegreesToBinary(SingularDir(second, b)));
      dist = IntSqrt(SquaredDistance(ax, ay, SingularX(second, b), SingularY(second, b)));
      nearest = std::min(nearest, dist);
      const int64_t ddErr = 13 - dd;
      const int64_t distErr = t - dist;
      const int r = IntSqrt(ddErr * ddErr + distErr * distErr);
      // With dd = 10 and dist 4 below t, r is 5, the root of 9 + 16.
      if (dist < t && dd < 13) {
        flag = 1;
        return r;
      }
      g = -r;
    }
  }
  if (!compared) return 0;
  if (c1 > 1 || c2 > 1) return g;
  // Only one pair was compared here, so t, dd and dist all describe it.
  if (nearest < 3 * t) {
    flag = 1;
    return g;
  }
  if (dd < kOppositeDirections) return -1;
  if (dd == kOppositeDirections) return 0;
  if (dist >= kFarApart) return -(dd - kOppositeDirections);
  flag = 0;
  // dd = 120 gives 5 here, but -5 when far apart.
  return dd - kOppositeDirections;
}

}  // namespace zentrova
