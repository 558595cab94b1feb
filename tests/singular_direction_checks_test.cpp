/*
 * Tests four scores that compare two match templates by their local directions and singular
 * points. Each test builds the pair in memory and checks exact integer results, mostly from tables
 * of cases. The two sides use different direction units, 1/256 turns for the first template and
 * degrees for the second, so argument order matters and equal directions appear as different
 * numbers.
 */
#include <gtest/gtest.h>

#include "decoded_template_fixture.h"
#include "match/compare/score/direction_correlation.h"
#include "match/compare/score/singular_point_checks.h"

namespace zentrova {
namespace {

using zentrova_test::MakeMatchTemplate;
using zentrova_test::TestMinutia;
using zentrova_test::TestSingular;

// Four minutiae 50 pixels apart, so each one's neighbourhood holds only
// itself; directions in 1/256 turns and the same in degrees.
std::vector<TestMinutia> Spread(const int (&dirs)[4], int dx = 0, int dy = 0) {
  std::vector<TestMinutia> m;
  // The shift moves the whole row, so partners end up exactly (dx, dy) apart. With dx = 20 the
  // next minutia is still 30 pixels away, outside the neighbourhood.
  for (int i = 0; i < 4; ++i) m.push_back({60 + 50 * i + dx, 100 + dy, dirs[i]});
  return m;
}

TEST(DirectionCorrelation, IdenticalLocalDirectionsGive100) {
  const auto first = MakeMatchTemplate(Spread({64, 96, 128, 160}));
  // 64 x 360 / 256 = 90, and likewise 96, 128 and 160 become 135, 180 and 225.
  const auto second = MakeMatchTemplate(Spread({90, 135, 180, 225}));  // the same in degrees
  EXPECT_EQ(DirectionCorrelation(first, second), 100);
}

TEST(DirectionCorrelation, ZeroWhenItCannotBeComputed) {
  const auto first = MakeMatchTemplate(Spread({64, 96, 128, 160}));
  // The neighbourhood reaches 20 pixels (bound included).
  EXPECT_EQ(DirectionCorrelation(first, MakeMatchTemplate(Spread({90, 135, 180, 225}, 20))), 100);
  // One row lower the squared distance is 20 x 20 + 1 = 401, just over 400, so no minutia has a
  // neighbour left to compare with.
  EXPECT_EQ(DirectionCorrelation(first, MakeMatchTemplate(Spread({90, 135, 180, 225}, 20, 1))), 0);
  // No spread of directions.
  const auto uniform = MakeMatchTemplate(Spread({64, 64, 64, 64}));
  // 64 units and 90 degrees are the same direction, yet a correlation needs variation on both
  // sides, so perfect agreement still reads 0 here.
  EXPECT_EQ(DirectionCorrelation(uniform, MakeMatchTemplate(Spread({90, 90, 90, 90}))), 0);
}

TEST(CompareSingularPoints, MeasureAndAgreementFlagByDistanceAndDirectionGap) {
  // The first template's directions are 1/256 turns, the second's degrees
  // (22 degrees = 15 units, 161 = 114, 162 = 115, 169 = 120). The reference
  // point is the first core, so the tolerance there is (p + 50) / 50.
  struct Case {
    const char* what;
    std::vector<TestSingular> first, second;
    int p;
    // g is the returned measure and flag the output argument. They are independent: the narrow
    // tolerance case has flag 1 with a negative g. In the "far" cases 100 and 50 pixels both
    // exceed 3 x 13 = 39, so the flag stays 0, while at a gap of 120 the distance alone turns g
    // from -5 to 5.
    int g, flag;
  } cases[] = {
      // 30 pixels apart, 5 units apart, tolerance 31: agree, r = sqrt(8^2 + 1^2).
      {"cores 30 apart, wide tolerance", {{100, 100, 10}}, {{130, 100, 22}}, 1000, 8, 1},
      // Tolerance 13: not within it, but nearer than 3 x 13.
      {"cores 30 apart, narrow tolerance", {{100, 100, 10}}, {{130, 100, 22}}, 400, -18, 1},
      {"mutual distances 50 and 70",
       {{100, 100, 10}, {100, 150, 10}},
       {{100, 100, 14}, {100, 170, 14}},
       400,
       -7,
       0},
      {"far, 114 apart", {{100, 100, 0}}, {{200, 100, 161}}, 400, -1, 0},
      {"far, 115 apart", {{100, 100, 0}}, {{200, 100, 162}}, 400, 0, 0},
      {"far, 120 apart, 100 pixels", {{100, 100, 0}}, {{200, 100, 169}}, 400, -5, 0},
      {"far, 120 apart, 50 pixels", {{100, 100, 0}}, {{150, 100, 169}}, 400, 5, 0},
      {"no singular point", {{100, 100, 0}}, {}, 400, 0, 0},
      {"no direction to compare", {{100, 100, 0}}, {{100, 100, -1}}, 400, 0, 0},
  };
  for (const Case& c : cases) {
    const auto first = MakeMatchTemplate({{60, 60, 0}}, c.first);
    const auto second = MakeMatchTemplate({{60, 60, 0}}, c.second);
    // Starts at 0 for each case, so a 1 can only come from this call.
    int flag = 0;
    EXPECT_EQ(CompareSingularPoints(first, second, flag, 100, 100, c.p), c.g) << c.what;
    EXPECT_EQ(flag, c.flag) << c.what;
  }
}

TEST(SingularPenalty, UnitDependsOnAgreementAndCounts) {
  // Direction -1 stands for a point without a direction.
  const std::vector<TestSingular> none, one{{100, 100, 5}}, oneBlind{{100, 100, -1}},
      twoOneDirected{{100, 100, -1}, {150, 100, 5}}, twoBlind{{100, 100, -1}, {150, 100, -1}};
  struct Case {
    std::vector<TestSingular> first, second;
    // With g = -3 the charge is 25 per point of the shorter list, provided both lists hold a
    // directed point: twoOneDirected against itself costs 2 x 25, against one only 25, and
    // twoBlind costs nothing. Flag 1 raises the bar for g: 3 is still charged and 5 is not,
    // whereas flag 0 already lets 0 pass.
    int flag, g, penalty;
  } cases[] = {
      {one, one, 0, -3, -25},
      {one, one, 1, 3, -25},
      {one, one, 1, 5, 0},
      {one, one, 0, 3, 0},
      {one, one, 0, 0, 0},
      {one, oneBlind, 0, -3, 0},
      {none, one, 0, -3, 0},
      {twoOneDirected, twoOneDirected, 0, -3, -50},
      {twoBlind, twoOneDirected, 0, -3, 0},
      {one, twoOneDirected, 0, -3, -25},
      {twoOneDirected, one, 0, -3, -25},
      {oneBlind, twoOneDirected, 0, -3, 0},
      {one, twoBlind, 0, -3, 0},
  };
  int row = 0;
  for (const Case& c : cases) {
    const auto first = MakeMatchTemplate({}, c.first);
    const auto second = MakeMatchTemplate({}, c.second);
    EXPECT_EQ(SingularPenalty(first, second, c.flag, c.g, 100), c.penalty) << "row " << row++;
  }
}

TEST(SingularProximityPenalty, ChargesPointsInsideTheAreaWithoutANearCounterpart) {
  // Minutiae 100 pixels around (140, 160): the area reaches 85 pixels.
  const std::vector<TestMinutia> area{{40, 160, 0}, {240, 160, 0}, {140, 60, 0}, {140, 260, 0}};
  struct Case {
    const char* what;
    std::vector<TestSingular> first, second;
    // The bound is open: y = 245 lies 85 pixels from the centre and is not charged, y = 244 lies
    // 84 away and is.
    int penalty;
  } cases[] = {
      {"no counterpart, inside", {{140, 160, 10}}, {}, -20},
      {"counterpart 10 pixels away", {{140, 160, 10}}, {{150, 160, 5}}, 0},
      {"counterpart 49 pixels away", {{140, 160, 10}}, {{189, 160, 5}}, -10},
      {"only a point of the other kind", {{140, 160, 10}}, {{150, 160, -1}}, -20},
      {"on the area's edge", {{140, 245, 10}}, {}, 0},
      {"just inside the edge", {{140, 244, 10}}, {}, -20},
  };
  for (const Case& c : cases) {
    const auto first = MakeMatchTemplate(area, c.first);
    const auto second = MakeMatchTemplate(area, c.second);
    EXPECT_EQ(SingularProximityPenalty(first, second), c.penalty) << c.what;
  }
  // An area whose radius comes out at -10 still holds the points within 10.
  const auto tight = MakeMatchTemplate({{100, 100, 0}, {110, 100, 0}});
  // Both minutiae of `tight` lie 5 pixels from their midpoint (105, 100), and 5 - 15 = -10, the
  // same 15 that turns 100 into 85 above. The singular point is 5 pixels from that midpoint and
  // has no counterpart, so it costs the full 20.
  EXPECT_EQ(SingularProximityPenalty(MakeMatchTemplate({{100, 100, 0}}, {{105, 105, 3}}), tight),
            -20);
  // Without minutiae in the first template there is no charge, even though its point sits at the
  // centre of the other's area.
  EXPECT_EQ(
      SingularProximityPenalty(MakeMatchTemplate({}, {{140, 160, 10}}), MakeMatchTemplate(area)),
      0);
}

}  // namespace
}  // namespace zentrova
