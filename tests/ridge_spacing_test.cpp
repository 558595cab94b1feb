#include "extract/minutiae/ridge_spacing.h"

#include <gtest/gtest.h>

#include <functional>

#include "extract/extract_types.h"
#include "template/feature_template.h"
#include "test_support.h"

namespace zentrova {
namespace {

using zentrova_test::Filled;

// A full-size ridge map: 0 where `ridge` holds, 255 elsewhere.
RowImage RidgeMap(const std::function<bool(int, int)>& ridge) {
  RowImage map = Filled(255);
  for (int y = 0; y < map.height(); ++y)
    for (int x = 0; x < map.width(); ++x)
      if (ridge(x, y)) map.At(x, y) = 0;
  return map;
}

bool VerticalStripes(int x, int period) {
  return (x % period) < period / 2;
}

// Orientation image with one code; background outside rows first..last.
RowImage Orientation(uint8_t code, int first_row = 0, int last_row = kImageHeight - 1) {
  RowImage o = Filled(code);
  for (int y = 0; y < o.height(); ++y)
    if (y < first_row || y > last_row)
      for (int x = 0; x < o.width(); ++x) o.At(x, y) |= kBackgroundBit;
  return o;
}

// Code 60 with foreground only within 20 pixels of (140, 160): of the
// samples only the centre one sees foreground.
RowImage CentreOnly() {
  RowImage o = Orientation(60);
  for (int y = 0; y < o.height(); ++y)
    for (int x = 0; x < o.width(); ++x)
      if (std::abs(x - 140) > 20 || std::abs(y - 160) > 20) o.At(x, y) |= kBackgroundBit;
  return o;
}

SingularOutputArea Singular(std::initializer_list<std::pair<int, int>> points) {
  SingularOutputArea area;
  uint8_t* group = area.Group(0);
  WriteInt16(group, kSingularCountOffset, int(points.size()));
  int i = 0;
  for (auto [x, y] : points) {
    WriteInt16(group, SingularPointOffset(i), x);
    WriteInt16(group, SingularPointOffset(i) + kPointY, y);
    WriteInt16(group, SingularPointOffset(i) + kPointDirection, 90);
    ++i;
  }
  return area;
}

TEST(RidgeSpacing, IsAboutSixRidgePeriods) {
  struct Case {
    int code;      // ridges along the columns (60) or along the diagonal through (x+1, y+1) (30)
    int period;    // stripe period along x, or along x - y for the diagonal
    int expected;  // six periods measured across the ridges
  } cases[] = {{60, 8, 48}, {60, 12, 72}, {60, 16, 96}, {30, 12, 51}, {30, 17, 72}};
  for (const Case& c : cases) {
    const RowImage map = RidgeMap(
        [&](int x, int y) { return VerticalStripes(c.code == 60 ? x : x - y + 1200, c.period); });
    EXPECT_NEAR(RidgeSpacing(map, Orientation(uint8_t(c.code)), Singular({})), c.expected, 3)
        << c.code << " " << c.period;
  }
}

TEST(RidgeSpacing, PeriodEightReadsFortyNine) {
  // Each sample spans six periods plus the pixel where the walk enters.
  const RowImage map = RidgeMap([](int x, int) { return VerticalStripes(x, 8); });
  EXPECT_EQ(RidgeSpacing(map, Orientation(60), Singular({})), 49);
  EXPECT_EQ(RidgePeriodAt(map, Orientation(60), 140, 160), 49);
}

TEST(RidgeSpacing, GridMovesDownUntilItsLowestRowReachesTheBottom) {
  const RowImage map = RidgeMap([](int x, int) { return VerticalStripes(x, 8); });
  struct Case {
    int first_row;
    int last_row;
    int expected;
  } cases[] = {
      {215, 245, 49},  // the first grid's lower row (230)
      {205, 235, 49},  // only the centre row 220 of the fourth grid
      {235, 265, 0},   // would need a grid centred on row 250, whose lowest row is 320
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RidgeSpacing(map, Orientation(60, c.first_row, c.last_row), Singular({})), c.expected)
        << c.first_row << ".." << c.last_row;
  }
}

TEST(RidgeSpacing, SamplesNextToASingularPointAreLeftOut) {
  const RowImage map = RidgeMap([](int x, int) { return VerticalStripes(x, 8); });
  const RowImage orientation = CentreOnly();
  EXPECT_EQ(RidgeSpacing(map, orientation, Singular({})), 49);
  EXPECT_EQ(RidgeSpacing(map, orientation, Singular({{154, 146}})), 0);
  EXPECT_EQ(RidgeSpacing(map, orientation, Singular({{10, 10}, {154, 146}})), 0);
  EXPECT_EQ(RidgeSpacing(map, orientation, Singular({{155, 160}})),
            49);  // on the open square's edge
  EXPECT_EQ(RidgeSpacing(map, orientation, Singular({{140, 145}})), 49);
  EXPECT_EQ(RidgeSpacing(map, orientation, Singular({{125, 160}})), 49);
  EXPECT_EQ(RidgeSpacing(map, orientation, Singular({{140, 175}})), 49);
}

// Ridges along the columns (code 60) put the normal at exactly 180 degrees,
// which is walked as 0: to the right first. Stripes of period 8 begin at
// column 100 with a ridge (100..103), white to the left of it. From (101,
// 160) the walk right leaves the ridge at 104 and enters white three times
// more, at 112, 120 and 128; the walk left finds no ridge to enter. Walked
// the other way round, the reading would be (124 - 99) * 6 / 3 = 50.
TEST(RidgeSpacing, ColumnRidgesAreWalkedToTheRightFirst) {
  const RowImage map = RidgeMap([](int x, int) { return x >= 100 && VerticalStripes(x, 8); });
  EXPECT_EQ(RidgePeriodAt(map, Orientation(60), 101, 160), (128 - 104) * 6 / 3);
}

// Only the points the count announces are singular points: a stale second
// entry next to the only foreground sample leaves it in.
TEST(RidgeSpacing, SingularEntriesPastTheCountAreIgnored) {
  const RowImage map = RidgeMap([](int x, int) { return VerticalStripes(x, 8); });
  const RowImage orientation = CentreOnly();
  SingularOutputArea singular = Singular({{10, 10}, {140, 160}});
  WriteInt16(singular.Group(0), kSingularCountOffset, 1);
  EXPECT_EQ(RidgeSpacing(map, orientation, singular), 49);
}

TEST(RidgeSpacing, NoColourChangeGivesZero) {
  EXPECT_EQ(RidgeSpacing(Filled(255), Orientation(60), Singular({})), 0);
  // A walk that leaves the image before the first change contributes nothing.
  const RowImage map = RidgeMap([](int x, int) { return x < 100; });
  EXPECT_EQ(RidgePeriodAt(map, Orientation(60), 210, 160), 0);
}

}  // namespace
}  // namespace zentrova
