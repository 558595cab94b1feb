/*
 * Turns the step between two points into degrees by a table lookup on its absolute components,
 * placed in the circle by their signs.
 */
#include "image/integer_math.h"

#include <cstdlib>

#include "image/arc_tangent.h"

namespace zentrova {

int PointDirection(int y1, int x1, int y2, int x2) {
  const int64_t dx = int64_t{x2} - x1;
  const int64_t dy = int64_t{y2} - y1;
  int64_t e = dy < 0 ? -dy : dy;
  int64_t f = dx < 0 ? -dx : dx;
  // Halving both together roughly keeps their ratio: 200 and 100 become 25 and 12.
  while (e > 49 || f > 49) {
    e >>= 1;
    f >>= 1;
  }
  const int g = arc_tangent_detail::kArcTangent[e][f];
  if (dx >= 0 && dy < 0) return g;
  // A zero angle stays 0, not 360.
  if (dx >= 0) return g == 0 ? 0 : 360 - g;
  if (dy > 0) return 180 + g;
  return 180 - g;
}

}  // namespace zentrova
