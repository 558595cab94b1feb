/*
 * Thins two templates to the region they share, using a disc around each centroid.
 * KeepNearCentroids measures both discs first, then filters the first template by the second's
 * disc and the second by the first's. Survivors move forward in place.
 */
#include "match/compare/keep_near_centroids.h"

#include <algorithm>

#include "image/integer_math.h"
#include "match/common/match_geometry.h"

namespace zentrova {
namespace {

bool InsideDisc(const MinutiaDisc& disc, const MatchMinutia& m) {
  return SquaredDistance(m.x, m.y, disc.x, disc.y) <= disc.radius * disc.radius;
}

}  // namespace

MinutiaDisc CentroidDisc(const MatchTemplate& t, int margin) {
  int sum_x = 0;
  int sum_y = 0;
  for (int i = 0; i < t.minutia_count; ++i) {
    sum_x += t.minutiae[i].x;
    sum_y += t.minutiae[i].y;
  }
  // The division needs a nonzero count, which KeepNearCentroids checks before calling; it also
  // drops fractions, so a sum of 11 over 2 minutiae gives 5.
  MinutiaDisc disc{sum_x / t.minutia_count, sum_y / t.minutia_count, 0};
  int64_t farthest = 0;
  for (int i = 0; i < t.minutia_count; ++i)
    farthest =
        std::max(farthest, SquaredDistance(t.minutiae[i].x, t.minutiae[i].y, disc.x, disc.y));
  // The root is rounded down before the margin is added: squared distance 50 and margin 3 give
  // radius 10.
  disc.radius = FloorSqrt(farthest) + margin;
  return disc;
}

int KeepNearCentroids(MatchTemplate& first, MatchTemplate& second, int margin,
                      MinutiaRemap* remap) {
  if (first.minutia_count == 0 || second.minutia_count == 0) return 0;
  const MinutiaDisc first_disc = CentroidDisc(first, margin);
  const MinutiaDisc second_disc = CentroidDisc(second, margin);

  // Counts before moving anything, so an empty result can return with both templates unchanged.
  int kept = 0;
  for (int i = 0; i < first.minutia_count; ++i)
    if (InsideDisc(second_disc, first.minutiae[i])) kept++;
  if (kept == 0) return 0;
  kept = 0;
  for (int i = 0; i < first.minutia_count; ++i)
    if (InsideDisc(second_disc, first.minutiae[i])) first.minutiae[kept++] = first.minutiae[i];
  first.minutia_count = kept;

  if (remap != nullptr) remap->fill(-1);
  kept = 0;
  for (int i = 0; i < second.minutia_count; ++i) {
    if (!InsideDisc(first_disc, second.minutiae[i])) continue;
    if (remap != nullptr) (*remap)[i] = kept;
    second.minutiae[kept++] = second.minutiae[i];
  }
  second.minutia_count = kept;
  return kept > 0 ? 1 : 0;
}

}  // namespace zentrova
