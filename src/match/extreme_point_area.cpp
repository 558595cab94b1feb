/*
 * Finds the four extreme unmarked minutiae in one pass and adds the two triangles on either side
 * of the left-right line.
 */
#include "match/extreme_point_area.h"

#include <cstdlib>

#include "match/template_fields.h"

namespace zentrova {
namespace {

struct Point {
  int64_t x;
  int64_t y;
};

// Twice the area of triangle a-b-c.
int64_t TwiceTriangle(Point a, Point b, Point c) {
  // Cross product of two edges; the absolute value makes corner order irrelevant.
  return std::llabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
}

}  // namespace

int64_t ExtremePointArea(const uint8_t* t) {
  int found = 0;
  Point left{}, right{}, top{}, bottom{};
  for (int i = 0; i < MinutiaCount(t); ++i) {
    if (MinutiaMarked(t, i)) continue;
    const Point p{MinutiaX(t, i), MinutiaY(t, i)};
    // The first unmarked minutia seeds all four extremes, so no sentinel coordinates are needed.
    if (found++ == 0) {
      left = right = top = bottom = p;
      continue;
    }
    if (p.x < left.x) left = p;
    if (p.x > right.x) right = p;
    if (p.y < top.y) top = p;
    if (p.y > bottom.y) bottom = p;
  }
  if (found == 0 || right.x - left.x < 1 || bottom.y - top.y < 1) return 0;
  return (TwiceTriangle(left, right, top) + TwiceTriangle(left, right, bottom)) / 2;
}

}  // namespace zentrova
