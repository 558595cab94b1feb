/*
 * Scores singular points in stages, each reached only when the one before it has not decided. Two
 * directed points on both sides are first compared by their spacing, which needs no alignment.
 * Then the directed pairs are tried in order, and the first that agrees ends the search. Failing
 * that, a lone pair is judged by its distance and turn.
 */
#include "match/compare/compare_singular_points.h"

#include <algorithm>
#include <cstdlib>

#include "image/integer_math.h"
#include "match/common/match_geometry.h"

namespace zentrova {
namespace {

// A single pair of points whose directions differ by more than
// kOppositeDirections is charged when the points are kFarApart pixels or more
// apart, and credited when they are closer.
constexpr int kFarApart = 100;
constexpr int kOppositeDirections = 115;

bool BothDirected(const MatchTemplate& t) {
  return t.singularCount == 2 && HasDirection(t.singular[0]) && HasDirection(t.singular[1]);
}

}  // namespace

int CompareSingularPoints(const MatchTemplate& first, const MatchTemplate& second, int& flag,
                          int cx, int cy, int p) {
  if (first.singularCount == 0 || second.singularCount == 0) return 0;
  if (BothDirected(first) && BothDirected(second)) {
    const int q = std::abs(Distance(first.singular[0], first.singular[1]) -
                           Distance(second.singular[0], second.singular[1]));
    // Passes only spacing differences up to 9; 10 returns -3, 13 returns 0 and 20 returns -7.
    if (4 * q > 39) return -std::abs(13 - q);
  }
  int g = 0;
  bool compared = false;
  int nearest = 1000;
  int t = 0;
  int dd = 0;
  int dist = 0;
  for (int a = 0; a < first.singularCount; ++a) {
    const MatchSingularPoint& pa = first.singular[a];
    if (!HasDirection(pa)) continue;
    t = PositionToleranceAt(IntSqrt(SquaredDistance(pa.x, pa.y, cx, cy)), p) * 3 / 2;
    for (int b = 0; b < second.singularCount; ++b) {
      const MatchSingularPoint& pb = second.singular[b];
      if (!HasDirection(pb)) continue;
      compared = true;
      dd = Difference(BinaryAngle{pa.direction}, ToBinary(Degrees{pb.direction}));
      dist = Distance(pa, pb);
      nearest = std::min(nearest, dist);
      const int64_t turnError = 13 - dd;
      const int64_t placeError = t - dist;
      // Combines the margins left under both limits: t = 30, dist = 18 and dd = 8 leave 12 and 5,
      // so r = 13.
      const int r = IntSqrt(turnError * turnError + placeError * placeError);
      if (dist < t && dd < 13) {
        flag = 1;
        return r;
      }
      // Overwritten by each failing pair, so with several points the last one compared gives the
      // result.
      g = -r;
    }
  }
  if (!compared) return 0;
  if (first.singularCount > 1 || second.singularCount > 1) return g;
  // Just one pair exists here, so t, dd and dist are its values.
  if (nearest < 3 * t) {
    flag = 1;
    return g;
  }
  if (dd < kOppositeDirections) return -1;
  if (dd == kOppositeDirections) return 0;
  // With dd = 125, a distance of 100 returns -10 and one of 99 returns 10.
  if (dist >= kFarApart) return -(dd - kOppositeDirections);
  flag = 0;
  return dd - kOppositeDirections;
}

}  // namespace zentrova
