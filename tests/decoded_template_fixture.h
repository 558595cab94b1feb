// Small hand-made decoded templates for the matcher tests.
#pragma once

#include <vector>

#include "match/compare/comparison_records.h"
#include "template_builder.h"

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

inline zentrova::MatchTemplate MakeMatchTemplate(const std::vector<TestMinutia>& minutiae,
                                                 const std::vector<TestSingular>& singular = {},
                                                 int ridgeSpacing = 0) {
  TemplateBuilder builder;
  builder.RidgeSpacing(ridgeSpacing);
  for (const TestSingular& p : singular) builder.Singular({p.x, p.y, p.dir});
  for (const TestMinutia& m : minutiae) builder.Minutia({m.x, m.y, m.dir});
  const TemplateBytes bytes = builder.Bytes();
  zentrova::MatchTemplate t;
  zentrova::DecodeTemplate(bytes.data(), t);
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
