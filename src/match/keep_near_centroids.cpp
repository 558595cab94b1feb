/*
 * Thins two templates in place to the area they share. Both discs are computed up front, because
 * compacting the first template would move its centroid and change which minutiae of the second
 * survive.
 */
#include "match/keep_near_centroids.h"

#include <algorithm>

#include "image/integer_math.h"
#include "match/template_fields.h"

namespace zentrova {

MinutiaDisc CentroidDisc(const uint8_t* t, int margin) {
  const int n = MinutiaCount(t);
  int sumX = 0;
  int sumY = 0;
  for (int i = 0; i < n; ++i) {
    sumX += MinutiaX(t, i);
    sumY += MinutiaY(t, i);
  }
  // The divisions truncate toward zero and need n above zero; KeepNearCentroids returns before
  // this on an empty template.
  MinutiaDisc disc{sumX / n, sumY / n, 0};
  int64_t farthest = 0;
  for (int i = 0; i < n; ++i)
    farthest = std::max(farthest, SquaredDistance(MinutiaX(t, i), MinutiaY(t, i), disc.x, disc.y));
  disc.radius = FloorSqrt(farthest) + margin;
  return disc;
}

bool InsideDisc(const MinutiaDisc& disc, int x, int y) {
  return SquaredDistance(x, y, disc.x, disc.y) <= disc.radius * disc.radius;
}

int KeepNearCentroids(uint8_t* first, uint8_t* second, int margin, MinutiaRemap* remap) {
  const int n1 = MinutiaCount(first);
  const int n2 = MinutiaCount(second);
  if (n1 == 0 || n2 == 0) return 0;
  const MinutiaDisc firstDisc = CentroidDisc(first, margin);
  const MinutiaDisc secondDisc = CentroidDisc(second, margin);

  int kept = 0;
  // kept never exceeds i, so a copy lands only on a slot that has already been read.
  for (int i = 0; i < n1; ++i)
    if (InsideDisc(secondDisc, MinutiaX(first, i), MinutiaY(first, i)))
      CopyMinutia(first, kept++, first, i);
  if (kept == 0) return 0;
  SetMinutiaCount(first, kept);

  // Filling first leaves -1 in the slots from n2 on, which the loop does not reach.
  if (remap != nullptr) remap->fill(-1);
  kept = 0;
  for (int i = 0; i < n2; ++i) {
    const bool keep = InsideDisc(firstDisc, MinutiaX(second, i), MinutiaY(second, i));
    if (remap != nullptr) (*remap)[i] = keep ? kept : -1;
    if (keep) CopyMinutia(second, kept++, second, i);
  }
  SetMinutiaCount(second, kept);
  return kept > 0 ? 1 : 0;
}

}  // namespace zentrova
