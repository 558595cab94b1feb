/*
 * Computes the area of the upright bounding box around the unmarked minutiae, widened by margin on
 * all four sides, so each span grows by twice the margin before multiplying.
 */
#include "match/extent_area.h"

#include <algorithm>

#include "match/template_fields.h"

namespace zentrova {

int64_t ExtentArea(const uint8_t* t, int margin) {
  int64_t minX = 10000, maxX = -10000, minY = 10000, maxY = -10000;
  for (int i = 0; i < MinutiaCount(t); ++i) {
    if (MinutiaMarked(t, i)) continue;
    minX = std::min<int64_t>(minX, MinutiaX(t, i));
    maxX = std::max<int64_t>(maxX, MinutiaX(t, i));
    minY = std::min<int64_t>(minY, MinutiaY(t, i));
    maxY = std::max<int64_t>(maxY, MinutiaY(t, i));
  }
  return (maxX - minX + 2 * margin) * (maxY - minY + 2 * margin);
}

}  // namespace zentrova
