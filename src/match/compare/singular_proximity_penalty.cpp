#include "match/compare/singular_proximity_penalty.h"

#include <algorithm>

#include "image/integer_math.h"
#include "match/common/match_geometry.h"
#include "match/compare/keep_near_centroids.h"

namespace zentrova {
namespace {

constexpr int kNoCounterpart = 10000;  // squared distance when no point of the kind exists
constexpr int kMaxPenalty = 20;

// The largest charge for the singular points of own against the singular
// points and the minutia disc of other.
int LargestCharge(const MatchTemplate& own, const MatchTemplate& other,
                  const MinutiaDisc& otherDisc) {
  int largest = 0;
  for (int a = 0; a < own.singularCount; ++a) {
    const MatchSingularPoint& pa = own.singular[a];
    int64_t nearest = kNoCounterpart;
    for (int b = 0; b < other.singularCount; ++b) {
      const MatchSingularPoint& pb = other.singular[b];
      if (HasDirection(pa) == HasDirection(pb))
        nearest = std::min(nearest, SquaredDistance(pa, pb));
    }
    const int o = IntSqrt(nearest) - 19;
    if (o < 0) continue;
    // Strictly inside; a radius below 0 is squared all the same.
    if (SquaredDistance(pa.x, pa.y, otherDisc.x, otherDisc.y) >=
        otherDisc.radius * otherDisc.radius)
      continue;
    largest = std::max(largest, std::min(o / 3, kMaxPenalty));
  }
  return largest;
}

}  // namespace

int SingularProximityPenalty(const MatchTemplate& first, const MatchTemplate& second) {
  if (first.minutiaCount == 0 || second.minutiaCount == 0) return 0;
  // Each template's minutia area, 15 pixels inside its farthest minutia.
  const MinutiaDisc firstDisc = CentroidDisc(first, -15);
  const MinutiaDisc secondDisc = CentroidDisc(second, -15);
  return -std::max(LargestCharge(first, second, secondDisc),
                   LargestCharge(second, first, firstDisc));
}

}  // namespace zentrova
