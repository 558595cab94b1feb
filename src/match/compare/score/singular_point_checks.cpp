#include "match/compare/score/singular_point_checks.h"

#include <algorithm>
#include <cstdlib>

#include "image/integer_math.h"
#include "match/common/match_geometry.h"
#include "match/compare/keep_near_centroids.h"

namespace zentrova {
namespace {

// A single pair of points whose directions differ by more than
// kOppositeDirections is charged when the points are kFarApart pixels or more
// apart, and credited when they are closer.
constexpr int kFarApart = 100;
constexpr int kOppositeDirections = 115;

bool BothDirected(const MatchTemplate& t) {
  return t.singular_count == 2 && HasDirection(t.singular[0]) && HasDirection(t.singular[1]);
}

}  // namespace

int CompareSingularPoints(const MatchTemplate& first, const MatchTemplate& second, int& flag,
                          int cx, int cy, int p) {
  if (first.singular_count == 0 || second.singular_count == 0) return 0;
  if (BothDirected(first) && BothDirected(second)) {
    const int q = std::abs(Distance(first.singular[0], first.singular[1]) -
                           Distance(second.singular[0], second.singular[1]));
    if (4 * q > 39) return -std::abs(13 - q);
  }
  int g = 0;
  bool compared = false;
  int nearest = 1000;
  int t = 0;
  int dd = 0;
  int dist = 0;
  for (int a = 0; a < first.singular_count; ++a) {
    const MatchSingularPoint& pa = first.singular[a];
    if (!HasDirection(pa)) continue;
    t = PositionToleranceAt(IntSqrt(SquaredDistance(pa.x, pa.y, cx, cy)), p) * 3 / 2;
    for (int b = 0; b < second.singular_count; ++b) {
      const MatchSingularPoint& pb = second.singular[b];
      if (!HasDirection(pb)) continue;
      compared = true;
      dd = Difference(BinaryAngle{pa.direction}, ToBinary(Degrees{pb.direction}));
      dist = Distance(pa, pb);
      nearest = std::min(nearest, dist);
      const int64_t turn_error = 13 - dd;
      const int64_t place_error = t - dist;
      const int r = IntSqrt(turn_error * turn_error + place_error * place_error);
      if (dist < t && dd < 13) {
        flag = 1;
        return r;
      }
      g = -r;
    }
  }
  if (!compared) return 0;
  if (first.singular_count > 1 || second.singular_count > 1) return g;
  if (nearest < 3 * t) {
    flag = 1;
    return g;
  }
  if (dd < kOppositeDirections) return -1;
  if (dd == kOppositeDirections) return 0;
  if (dist >= kFarApart) return -(dd - kOppositeDirections);
  flag = 0;
  return dd - kOppositeDirections;
}

namespace {

bool AnyWithDirection(const MatchTemplate& t) {
  for (int i = 0; i < t.singular_count; ++i)
    if (HasDirection(t.singular[i])) return true;
  return false;
}

}  // namespace

int SingularPenalty(const MatchTemplate& first, const MatchTemplate& second, int flag, int g,
                    int e) {
  const int c1 = first.singular_count;
  const int c2 = second.singular_count;
  const int unit = (flag == 1 && g >= 1 && g <= 4) || g < 0 ? -(e / 4) : 0;
  if (c1 == 0 || c2 == 0) return 0;
  if (c1 == 1 && c2 == 1)
    return HasDirection(first.singular[0]) && HasDirection(second.singular[0]) ? unit : 0;
  if (c1 == 2 && c2 == 2) return AnyWithDirection(first) && AnyWithDirection(second) ? 2 * unit : 0;
  // One template has one point, the other two.
  const MatchTemplate& single = c1 == 1 ? first : second;
  const MatchTemplate& pair = c1 == 1 ? second : first;
  return HasDirection(single.singular[0]) && AnyWithDirection(pair) ? unit : 0;
}

namespace {

constexpr int kNoCounterpart = 10000;  // squared distance when no point of the kind exists
constexpr int kMaxPenalty = 20;

// The largest charge for the singular points of own against the singular
// points and the minutia disc of other.
int LargestCharge(const MatchTemplate& own, const MatchTemplate& other,
                  const MinutiaDisc& other_disc) {
  int largest = 0;
  for (int a = 0; a < own.singular_count; ++a) {
    const MatchSingularPoint& pa = own.singular[a];
    int64_t nearest = kNoCounterpart;
    for (int b = 0; b < other.singular_count; ++b) {
      const MatchSingularPoint& pb = other.singular[b];
      if (HasDirection(pa) == HasDirection(pb))
        nearest = std::min(nearest, SquaredDistance(pa, pb));
    }
    const int o = IntSqrt(nearest) - 19;
    if (o < 0) continue;
    // Strictly inside; a radius below 0 is squared all the same.
    if (SquaredDistance(pa.x, pa.y, other_disc.x, other_disc.y) >=
        other_disc.radius * other_disc.radius)
      continue;
    largest = std::max(largest, std::min(o / 3, kMaxPenalty));
  }
  return largest;
}

}  // namespace

int SingularProximityPenalty(const MatchTemplate& first, const MatchTemplate& second) {
  if (first.minutia_count == 0 || second.minutia_count == 0) return 0;
  // Each template's minutia area, 15 pixels inside its farthest minutia.
  const MinutiaDisc first_disc = CentroidDisc(first, -15);
  const MinutiaDisc second_disc = CentroidDisc(second, -15);
  return -std::max(LargestCharge(first, second, second_disc),
                   LargestCharge(second, first, first_disc));
}

}  // namespace zentrova
