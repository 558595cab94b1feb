/*
 * Scans the unmarked minutiae once for their coordinate limits, then multiplies the two widened
 * spans in 64 bits.
 */
#include "match/compare/extent_area.h"

#include <algorithm>

#include "match/common/match_geometry.h"

namespace zentrova {

int64_t ExtentArea(const MatchTemplate& t, int margin) {
  int64_t minX = 10000, maxX = -10000, minY = 10000, maxY = -10000;
  for (int i = 0; i < t.minutiaCount; ++i) {
    const MatchMinutia& m = t.minutiae[i];
    if (IsMarked(m)) continue;
    minX = std::min<int64_t>(minX, m.x);
    maxX = std::max<int64_t>(maxX, m.x);
    minY = std::min<int64_t>(minY, m.y);
    maxY = std::max<int64_t>(maxY, m.y);
  }
  // x 10..50, y 20..40 and margin 5 give 50 * 30 = 1500.
  return (maxX - minX + 2 * margin) * (maxY - minY + 2 * margin);
}

}  // namespace zentrova
