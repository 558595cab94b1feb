#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <optional>
#include <random>
#include <vector>

#include "extract/extract_types.h"
#include "extract/frontend/build_singular_list.h"
#include "extract/frontend/singular_point_direction.h"
#include "image/integer_math.h"
#include "test_support.h"

namespace zentrova {
namespace {

using zentrova_test::Filled;

TEST(CombineDirections, MeansAcrossZeroOrTakesTheFirst) {
  struct Case {
    std::vector<int> directions;
    int expected;
  } cases[] = {
      {{350, 10}, 0},          // 350 counts as -10
      {{10, 350}, 0},          // in either order
      {{340, 350, 355}, 348},  // all above 180 but no wrap needed
      {{300, 350, 20}, 344},   // -60, -10, 20: -50 / 3 = -16, + 360
      {{0, 61}, 0},            // spread 61 > 60: the first
      {{61, 0}, 61},           // the first, whichever it is
      {{0, 60}, 30},           // spread exactly 60: averaged
      {{90}, 90},              // a single direction
  };
  for (const Case& c : cases) EXPECT_EQ(CombineDirections(c.directions), c.expected);
}

// A checkerboard of codes 0 and 60 disagrees by 30 on average with every ray,
// so a line of agreeing codes on one ray alone decides the direction.
RowImage Checkerboard() {
  RowImage field = Filled(0, 200, 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) field.At(x, y) = (x + y) % 2 ? 60 : 0;
  return field;
}

TEST(SingularPointDirection, TheAgreeingRayDecides) {
  // Codes 60 (along the columns) on the 40 pixels above the centre: the ray
  // from the ring point straight above points down, 270 degrees.
  RowImage field = Checkerboard();
  for (int y = 60; y < 100; ++y) field.At(100, y) = 60;
  EXPECT_EQ(SingularPointDirection(100, 100, field), 270);
  // Rays walked along the columns skip background pixels: with all of them
  // background that ray counts nothing and no direction is given.
  for (int y = 60; y < 100; ++y) field.At(100, y) |= kBackgroundBit;
  EXPECT_EQ(SingularPointDirection(100, 100, field), kNoSingularDirection);
  // Rays walked along the rows count background pixels like the others:
  // codes 0 to the left of the centre give the ray pointing right, 0.
  field = Checkerboard();
  for (int x = 60; x < 100; ++x) field.At(x, 100) = kBackgroundBit | 0;
  EXPECT_EQ(SingularPointDirection(100, 100, field), 0);
}

// The direction search written out: every pixel of the square around the
// point tested for the ring, every ray stepped with its accumulator.
int ReferenceSingularDirection(int x, int y, const RowImage& orientation) {
  int best[20];
  int count = 0, best_score = INT_MAX;
  for (int i = y - 40; i <= y + 40; ++i)
    for (int j = x - 40; j <= x + 40; ++j) {
      if (std::abs((x - j) * (x - j) + (y - i) * (y - i) - 1600) >= 40) continue;
      const int g = PointDirection(i, j, y, x);
      const int code = 120 - (2 * g / 3) % 120;
      const bool horizontal = std::abs(x - j) > std::abs(y - i);
      const int length = horizontal ? std::abs(x - j) : std::abs(y - i);
      const int step = (horizontal ? x - j : y - i) > 0 ? 1 : -1;
      const int increment = (horizontal ? y - i : x - j) * 100 / length;
      int along = horizontal ? j : i, across = horizontal ? i : j, fraction = 0;
      int sum = 0, n = 0;
      for (int k = 0; k < length; ++k) {
        const int px = horizontal ? along : across, py = horizontal ? across : along;
        if (orientation.Contains(px, py)) {
          const uint8_t byte = orientation.At(px, py);
          if (horizontal || (byte & kBackgroundBit) == 0) {
            sum += CodeDifference(code, byte & kCodeMask);
            ++n;
          }
        }
        along += step;
        fraction += increment;
        if (fraction >= 50) {
          ++across;
          fraction -= 100;
        } else if (fraction <= -50) {
          --across;
          fraction += 100;
        }
      }
      if (n == 0 || n * 3 < length) return kNoSingularDirection;
      const int score = sum / n;
      if (score < best_score) {
        best_score = score;
        count = 0;
      }
      if (score == best_score && count < 20) best[count++] = g;
    }
  if (count == 0) return kNoSingularDirection;
  return CombineDirections(std::span<const int>(best, count));
}

// Smooth and random fields, with background and codes up to 127, at points
// inside, near and beyond the edges.
TEST(SingularPointDirection, MatchesTheSearchWrittenOut) {
  std::mt19937 random(23);
  for (int kind = 0; kind < 3; ++kind) {
    RowImage field = Filled(0, 130, 110);
    for (int y = 0; y < 110; ++y)
      for (int x = 0; x < 130; ++x) {
        const uint32_t roll = random();
        const int code = kind == 0   ? (x / 9 + y / 13) % 120
                         : kind == 1 ? int(roll % 120)
                                     : int(roll % 128);
        field.At(x, y) = uint8_t(code | (roll % 7 == 0 ? kBackgroundBit : 0));
      }
    int directed = 0;
    for (int y = -5; y < 115; y += 7)
      for (int x = -5; x < 135; x += 6) {
        const int expected = ReferenceSingularDirection(x, y, field);
        ASSERT_EQ(SingularPointDirection(x, y, field), expected)
            << "kind " << kind << " at " << x << "," << y;
        directed += expected >= 0 ? 1 : 0;
      }
    // The ring exactly touching each edge, and one pixel past it: where the
    // search stops trusting that every ray pixel lies inside.
    for (int x : {39, 40, 41, 88, 89, 90, 91})
      for (int y : {39, 40, 41, 68, 69, 70, 71}) {
        ASSERT_EQ(SingularPointDirection(x, y, field), ReferenceSingularDirection(x, y, field))
            << "kind " << kind << " at " << x << "," << y;
      }
    EXPECT_GT(directed, 50) << "kind " << kind;
  }
}

// Runs of every length from 1 to 40 at every start, off and on the border,
// on fields of codes 0..127 with background: the same as pixel by pixel.
TEST(OrientationDisagreement, RowsMatchPixelByPixel) {
  std::mt19937 random(31);
  for (int kind = 0; kind < 2; ++kind) {
    RowImage field = Filled(0, 45, 8);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 45; ++x) {
        const uint32_t roll = random();
        const int code = kind == 0 ? int(roll % 128) : (roll % 4 == 0 ? 127 : int(roll % 120));
        field.At(x, y) = uint8_t(code | (roll % 3 == 0 ? kBackgroundBit : 0));
      }
    int values[40];
    for (int y = -1; y <= 8; ++y)
      for (int first = -3; first <= 45; ++first)
        for (int count = 1; count <= 40; ++count) {
          RowDisagreements(field, y, first, count, values);
          for (int i = 0; i < count; ++i)
            ASSERT_EQ(values[i], OrientationDisagreement(first + i, y, field))
                << kind << ": " << first + i << "," << y << " in a run of " << count;
        }
  }
}

TEST(SingularPointDirection, RaysMostlyOutsideTheImageGiveNoDirection) {
  const RowImage field = Filled(30, 200, 200);
  EXPECT_EQ(SingularPointDirection(5, 5, field), kNoSingularDirection);
  EXPECT_NE(SingularPointDirection(100, 100, field), kNoSingularDirection);
}

TEST(OrientationDisagreement, SumsCodeDifferencesOverTheWindow) {
  RowImage field = Filled(0, 20, 20);
  field.At(10, 10) = 60;
  field.At(11, 10) = kNoDirection;         // left out
  field.At(9, 10) = kBackgroundBit | 110;  // background counts: 60 - 110 -> 50
  EXPECT_EQ(OrientationDisagreement(10, 10, field), 22 * 60 + 50);
  EXPECT_EQ(OrientationDisagreement(11, 10, field), 0);  // no direction
  EXPECT_EQ(OrientationDisagreement(1, 10, field), 0);   // too close to the border
  EXPECT_EQ(OrientationDisagreement(17, 10, field), 0);
  field.At(17, 10) = 30;
  EXPECT_EQ(OrientationDisagreement(17, 10, field), 24 * 30);
  field.At(18, 10) = 30;
  EXPECT_EQ(OrientationDisagreement(18, 10, field), 0);  // x > W - 3
}

SingularBlockList Blocks(std::vector<SingularBlock> blocks) {
  SingularBlockList list;
  list.count = int(blocks.size());
  std::copy(blocks.begin(), blocks.end(), list.blocks.begin());
  return list;
}

TEST(BuildSingularList, GroupsTouchingBlocksOfOneType) {
  struct Case {
    std::vector<SingularBlock> blocks;
    std::vector<SingularListPoint> expected;  // direction not compared
  } cases[] = {
      {{}, {}},
      // Diagonal neighbours touch: one point, at the first pixel of the first
      // block (a uniform field disagrees nowhere).
      {{{5, 5, -1, 1}, {6, 6, -1, 1}}, {{80, 80, 0, 1}}},
      // Two blocks apart: two groups.
      {{{5, 5, -1, -1}, {7, 5, -1, -1}}, {{80, 80, 0, -1}, {112, 80, 0, -1}}},
      // Mixed types give no point, and the blocks are used up.
      {{{5, 5, -1, 1}, {6, 5, -1, -1}, {12, 12, -1, 1}}, {{192, 192, 0, 1}}},
      // (10, 8) joins through (9, 9), which comes later in the list.
      {{{8, 8, -1, 1}, {10, 8, -1, 1}, {9, 9, -1, 1}}, {{128, 128, 0, 1}}},
  };
  const RowImage field = Filled(30);
  for (const Case& c : cases) {
    SingularBlockList blocks = Blocks(c.blocks);
    SingularList points;
    BuildSingularList(points, blocks, field);
    ASSERT_EQ(points.count, int(c.expected.size()));
    for (int k = 0; k < points.count; ++k) {
      EXPECT_EQ(points.points[k].x, c.expected[k].x);
      EXPECT_EQ(points.points[k].y, c.expected[k].y);
      EXPECT_EQ(points.points[k].type, c.expected[k].type);
    }
    for (int k = 0; k < blocks.count; ++k) EXPECT_EQ(blocks.blocks[k].type, 0);
  }
}

// The point goes to the first pixel of largest disagreement in the group's
// blocks, then once to the strictly largest in the 33 x 33 square around
// that pixel, without searching again around the new one.
TEST(BuildSingularList, PlacesThePointWhereTheFieldDisagreesMost) {
  RowImage field = Filled(0);
  field.At(90, 85) = 30;   // in block (5, 5): 24 x 30
  field.At(100, 70) = 45;  // within 16 of it: 24 x 45
  field.At(105, 75) = 45;  // as large, later: not taken
  field.At(115, 70) = 60;  // only within 16 of (100, 70)
  SingularBlockList blocks = Blocks({{5, 5, -1, 1}});
  SingularList points;
  BuildSingularList(points, blocks, field);
  ASSERT_EQ(points.count, 1);
  EXPECT_EQ(points.points[0].x, 100);
  EXPECT_EQ(points.points[0].y, 70);
  EXPECT_EQ(points.points[0].direction, SingularPointDirection(100, 70, field));
}

TEST(BuildSingularList, PointWithoutDirectionStaysListed) {
  SingularBlockList blocks = Blocks({{0, 0, -1, 1}});
  SingularList points;
  BuildSingularList(points, blocks, Filled(30));
  ASSERT_EQ(points.count, 1);
  EXPECT_EQ(points.points[0].x, 0);
  EXPECT_EQ(points.points[0].direction, kNoSingularDirection);
}

}  // namespace
}  // namespace zentrova
