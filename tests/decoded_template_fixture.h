// Small hand-made decoded templates for the matcher tests.
#pragma once

#include <vector>

#include "match/match_state.h"

namespace zentrova_test {

struct TestMinutia {
  int x;
  int y;
  int dir;
};

struct TestSingular {
  int x;
  int y;
  int dir;  // -1: no direction
};

inline zentrova::MatchTemplate MakeTemplate(const std::vector<TestMinutia>& minutiae,
                                            const std::vector<TestSingular>& singular = {},
                                            int ridgeSpacing = 0) {
  zentrova::MatchTemplate t;
  t.singularCount = int(singular.size());
  for (size_t i = 0; i < singular.size(); ++i)
    t.singular[i] = {int16_t(singular[i].x), int16_t(singular[i].y), int16_t(singular[i].dir)};
  t.ridgeSpacing = int16_t(ridgeSpacing);
  t.minutiaCount = int(minutiae.size());
  for (size_t i = 0; i < minutiae.size(); ++i) {
    t.minutiae[i].x = int16_t(minutiae[i].x);
    t.minutiae[i].y = int16_t(minutiae[i].y);
    t.minutiae[i].direction = int16_t(minutiae[i].dir);
  }
  return t;
}

// x, y and direction of a minutia or singular point, for comparisons.
template <class Point>
TestMinutia Fields(const Point& p) {
  return {p.x, p.y, p.direction};
}

inline bool operator==(const TestMinutia& a, const TestMinutia& b) {
  return a.x == b.x && a.y == b.y && a.dir == b.dir;
}

}  // namespace zentrova_test
