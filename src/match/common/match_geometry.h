// Small helpers of the matcher's checks on decoded templates.
#pragma once

#include <array>
#include <cstdint>

#include "image/integer_math.h"
#include "match/common/match_template.h"

namespace zentrova {

inline int64_t SquaredDistance(int x1, int y1, int x2, int y2) {
  const int64_t dx = int64_t{x1} - x2;
  const int64_t dy = int64_t{y1} - y2;
  return dx * dx + dy * dy;
}

// Between two points that have x and y (minutiae, singular points).
template <class A, class B>
int64_t SquaredDistance(const A& a, const B& b) {
  return SquaredDistance(a.x, a.y, b.x, b.y);
}

// IntSqrt of the squared distance.
template <class A, class B>
int Distance(const A& a, const B& b) {
  return IntSqrt(SquaredDistance(a, b));
}

// A minutia outside every matched structure, or dropped by a check.
inline bool IsMarked(const MatchMinutia& m) {
  return m.direction == -1;
}

inline bool HasDirection(const MatchSingularPoint& p) {
  return p.direction >= 0;
}

// The singular points of a template that have a direction, in header order.
struct DirectedPoints {
  std::array<MatchSingularPoint, kMaxSingularPoints> point{};
  int count = 0;
};

inline DirectedPoints ListDirected(const MatchTemplate& t) {
  DirectedPoints list;
  for (int i = 0; i < t.singular_count; ++i)
    if (HasDirection(t.singular[i])) list.point[list.count++] = t.singular[i];
  return list;
}

// Marks minutia i of both templates, which form the i-th corresponding pair.
inline void MarkPair(MatchTemplate& first, MatchTemplate& second, int i) {
  first.minutiae[i].direction = -1;
  second.minutiae[i].direction = -1;
}

// Direction of a second-template minutia (degrees) as a binary angle.
inline BinaryAngle BinaryDirection(const MatchMinutia& m) {
  return ToBinary(Degrees{m.direction});
}

}  // namespace zentrova
