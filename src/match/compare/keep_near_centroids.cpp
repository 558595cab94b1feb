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
  int sumX = 0;
  int sumY = 0;
  for (int i = 0; i < t.minutiaCount; ++i) {
    sumX += t.minutiae[i].x;
    sumY += t.minutiae[i].y;
  }
  MinutiaDisc disc{sumX / t.minutiaCount, sumY / t.minutiaCount, 0};
  int64_t farthest = 0;
  for (int i = 0; i < t.minutiaCount; ++i)
    farthest =
        std::max(farthest, SquaredDistance(t.minutiae[i].x, t.minutiae[i].y, disc.x, disc.y));
  disc.radius = FloorSqrt(farthest) + margin;
  return disc;
}

int KeepNearCentroids(MatchTemplate& first, MatchTemplate& second, int margin,
                      MinutiaRemap* remap) {
  if (first.minutiaCount == 0 || second.minutiaCount == 0) return 0;
  const MinutiaDisc firstDisc = CentroidDisc(first, margin);
  const MinutiaDisc secondDisc = CentroidDisc(second, margin);

  int kept = 0;
  for (int i = 0; i < first.minutiaCount; ++i)
    if (InsideDisc(secondDisc, first.minutiae[i])) kept++;
  if (kept == 0) return 0;
  kept = 0;
  for (int i = 0; i < first.minutiaCount; ++i)
    if (InsideDisc(secondDisc, first.minutiae[i])) first.minutiae[kept++] = first.minutiae[i];
  first.minutiaCount = kept;

  if (remap != nullptr) remap->fill(-1);
  kept = 0;
  for (int i = 0; i < second.minutiaCount; ++i) {
    if (!InsideDisc(firstDisc, second.minutiae[i])) continue;
    if (remap != nullptr) (*remap)[i] = kept;
    second.minutiae[kept++] = second.minutiae[i];
  }
  second.minutiaCount = kept;
  return kept > 0 ? 1 : 0;
}

}  // namespace zentrova
