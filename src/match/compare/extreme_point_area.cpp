/*
 * Picks four extreme minutiae in one pass, then adds the triangles that join the left-right line
 * to the top and to the bottom point.
 */
#include "match/compare/extreme_point_area.h"

#include <cstdlib>

#include "match/common/match_geometry.h"

namespace zentrova {
namespace {

// Twice the area of triangle a-b-c.
int64_t TwiceTriangle(const MatchMinutia& a, const MatchMinutia& b, const MatchMinutia& c) {
  const int64_t abx = b.x - a.x, aby = b.y - a.y, acx = c.x - a.x, acy = c.y - a.y;
  // The sign of the cross product depends on corner order, hence the absolute value: (0,0), (4,0),
  // (0,3) give 12.
  return std::llabs(abx * acy - acx * aby);
}

}  // namespace

int64_t ExtremePointArea(const MatchTemplate& t) {
  const MatchMinutia* left = nullptr;
  const MatchMinutia *right = nullptr, *top = nullptr, *bottom = nullptr;
  for (int i = 0; i < t.minutiaCount; ++i) {
    const MatchMinutia& m = t.minutiae[i];
    if (IsMarked(m)) continue;
    // The first unmarked minutia seeds all four pointers, so the comparisons below have something
    // to read.
    if (left == nullptr) {
      left = right = top = bottom = &m;
      continue;
    }
    if (m.x < left->x) left = &m;
    if (m.x > right->x) right = &m;
    if (m.y < top->y) top = &m;
    if (m.y > bottom->y) bottom = &m;
  }
  if (left == nullptr || right->x - left->x < 1 || bottom->y - top->y < 1) return 0;
  return (TwiceTriangle(*left, *right, *top) + TwiceTriangle(*left, *right, *bottom)) / 2;
}

}  // namespace zentrova
