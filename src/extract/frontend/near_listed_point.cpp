/*
 * Tests a position against listed points by squared distance, stopping at the first hit.
 */
#include "extract/frontend/near_listed_point.h"

#include <algorithm>
#include <cstdint>

namespace zentrova {

int NearListedPoint(int radius, int y, int x, const SingularList& list) {
  const int64_t limit = int64_t{radius} * radius;
  // A negative count means an empty list; a too large one ends at the array's size.
  const int count = std::clamp(list.count, 0, int(list.points.size()));
  for (int i = 0; i < count; ++i) {
    const int64_t dy = int64_t{list.points[i].y} - y;
    const int64_t dx = int64_t{list.points[i].x} - x;
    if (dy * dy + dx * dx < limit) return 1;
  }
  return 0;
}

}  // namespace zentrova
