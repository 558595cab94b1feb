#include "extract/minutiae/detect_minutiae.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>

#include "extract/enhance/thin_ridges.h"

#include "extract/minutiae/bifurcation_direction.h"
#include "image/kernels/kernels.h"
#include "skeleton_drawing.h"
#include "stage_workspace.h"
#include "test_support.h"

namespace zentrova {
namespace {

using zentrova_test::BlankSkeleton;
using zentrova_test::Copy;
using zentrova_test::DrawRun;
using zentrova_test::Filled;
using zentrova_test::Fork;
using zentrova_test::SameImage;

// A ridge of `length` pixels leaving the ending at (20, 20) by (dx, dy).
TEST(EndingDirection, NeedsTwentyStepsAndPointsOutOfTheRidge) {
  struct Case {
    int dx, dy, length, expected;
  } cases[] = {
      {1, 0, 21, 180}, {1, 0, 20, -20},  // 20 pixels give only 19 steps
      {-1, 0, 21, 0},  {0, 1, 21, 90},  {0, -1, 21, 270}, {1, 1, 21, 135},
  };
  for (const Case& c : cases) {
    RowImage skeleton = BlankSkeleton(50, 50);
    DrawRun(skeleton, 20 + c.dx, 20 + c.dy, c.dx, c.dy, c.length - 1);
    skeleton.At(20, 20) = kSkeletonRidge;
    const RowImage before = Copy(skeleton);
    EXPECT_EQ(EndingDirection(skeleton, 20, 20), c.expected)
        << c.dx << "," << c.dy << " " << c.length;
    EXPECT_TRUE(SameImage(skeleton, before));
  }
}

TEST(EndingDirection, StopsAtABifurcationAfterNineteenSteps) {
  RowImage skeleton = BlankSkeleton(50, 50);
  DrawRun(skeleton, 5, 20, 1, 0, 20);   // ending (5, 20) .. (24, 20)
  DrawRun(skeleton, 25, 21, 1, 1, 15);  // the ridge forks at (24, 20)
  DrawRun(skeleton, 25, 19, 1, -1, 15);
  EXPECT_EQ(EndingDirection(skeleton, 5, 20), kNoReliableDirection);
}

// Branch directions 0 (stem), 225 and 135 (arms): the arms are the closest
// pair and their mean, 180, points back along the stem.
TEST(BifurcationDirection, NeedsThreeBranchesOfTenSteps) {
  struct Case {
    int stem, upper, lower, expected;
  } cases[] = {
      {20, 20, 20, 180},
      {20, 20, 10, 180},
      {20, 20, 9, -666},
      {9, 20, 20, -666},
  };
  for (const Case& c : cases) {
    RowImage skeleton = Fork(c.stem, c.upper, c.lower);
    ASSERT_EQ(CrossingNumber(skeleton, 25, 25), 3);
    const RowImage before = Copy(skeleton);
    EXPECT_EQ(BifurcationDirection(skeleton, 25, 25), c.expected)
        << c.stem << " " << c.upper << " " << c.lower;
    EXPECT_TRUE(SameImage(skeleton, before));
  }
}

// A T whose upright turns north-west right after its first pixel. Only the
// first two steps are free of the crossing-number test, and the temporary
// whitening of the fork's west and east neighbours keeps the second step from
// slipping into the crossbar: branches end at (6, 5), (45, 25) and (5, 25),
// directions 314, 180 and 0, closest pair (314, 0), mean 337.
TEST(BifurcationDirection, FirstStepsAreFreeAndGuarded) {
  RowImage skeleton = BlankSkeleton(60, 60);
  DrawRun(skeleton, 4, 25, 1, 0, 45);  // crossbar through B = (25, 25)
  skeleton.At(25, 24) = kSkeletonRidge;
  DrawRun(skeleton, 24, 23, -1, -1, 20);
  ASSERT_EQ(CrossingNumber(skeleton, 25, 25), 3);
  const RowImage before = Copy(skeleton);
  EXPECT_EQ(BifurcationDirection(skeleton, 25, 25), 337);
  EXPECT_TRUE(SameImage(skeleton, before));
}

// A spur pixel at (28, 24) beside the upper arm's second pixel (27, 23)
// makes that pixel's crossing number 2; the second step is still free of the
// test, and from the third pixel on the spur is out of reach.
TEST(BifurcationDirection, CrossingNumberIsFirstTestedAtTheThirdPixel) {
  RowImage skeleton = Fork(20, 20, 20);
  skeleton.At(28, 24) = kSkeletonRidge;
  ASSERT_EQ(CrossingNumber(skeleton, 25, 25), 3);
  EXPECT_EQ(BifurcationDirection(skeleton, 25, 25), 180);
}

TEST(ForkDirection, MeanOfTheClosestPair) {
  struct Case {
    int d0, d1, d2, expected;
  } cases[] = {
      {10, 20, 200, 15},  {350, 10, 180, 0},   {200, 10, 20, 15}, {10, 350, 180, 0},
      {180, 350, 10, 0},  {330, 100, 20, 355}, {0, 40, 80, -20},  // no difference reaches 90
      {30, 30, 200, -20},                                         // two identical branches
      {0, 90, 180, 135},                                          // a tie keeps the pair (d1, d2)
      {0, 45, 90, 67},                                            // the largest difference is 90
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ForkDirection(c.d0, c.d1, c.d2), c.expected) << c.d0 << " " << c.d1 << " " << c.d2;
  }
}

TEST(OrientationDeviation, MeanCodeDifferenceScaledTo255) {
  // Codes around a centre of code 0; 127 has no direction and is skipped.
  RowImage orientation = Filled(0, 3, 3);
  orientation.At(0, 0) = 60;                    // 60
  orientation.At(1, 0) = 110 | kBackgroundBit;  // 10: the wrap, background ignored
  orientation.At(2, 0) = kNoDirection;
  // count 8, sum 70: 70 x 255 / 480 = 37
  EXPECT_EQ(OrientationDeviation(orientation, 1, 1, 1), 37);
  // A corner window is clipped: (0, 0) code 60 against (1, 0), (0, 1), (1, 1).
  EXPECT_EQ(OrientationDeviation(orientation, 0, 0, 1), (0 + 50 + 60 + 60) * 255 / (4 * 60));
  EXPECT_EQ(OrientationDeviation(orientation, 2, 0, 1), 0);  // no direction at the centre
}

TEST(DetectMinutiae, ListsEndingsAndBifurcationsInScanOrder) {
  RowImage skeleton = BlankSkeleton(60, 60);
  skeleton.At(30, 30) = kSkeletonRidge;
  DrawRun(skeleton, 29, 30, -1, 0, 20);  // stem to (10, 30)
  DrawRun(skeleton, 31, 29, 1, -1, 20);  // arm to (50, 10)
  DrawRun(skeleton, 31, 31, 1, 1, 20);   // arm to (50, 50)
  RowImage orientation = Filled(0, 60, 60);
  for (int y = 0; y < 60; ++y)
    for (int x = 45; x < 60; ++x) orientation.At(x, y) = 20;
  const RowImage before = Copy(skeleton);

  MinutiaList list;
  list.count = 7;
  DetectMinutiae(list, orientation, skeleton);

  struct Expected {
    int x, y, kind, direction;
  } expected[] = {
      {50, 10, kKindEnding, 45},
      {10, 30, kKindEnding, 180},
      {30, 30, kKindBifurcation, 180},
      {50, 50, kKindEnding, 315},
  };
  ASSERT_EQ(list.count, 4);
  for (int i = 0; i < 4; ++i) {
    const MinutiaEntry& m = list.entries[i];
    EXPECT_EQ(m.x, expected[i].x);
    EXPECT_EQ(m.y, expected[i].y);
    EXPECT_EQ(m.kind, expected[i].kind << kKindShift);
    EXPECT_EQ(m.direction, expected[i].direction);
    EXPECT_EQ(m.deviation, OrientationDeviation(orientation, m.x, m.y, 10));
  }
  EXPECT_GT(list.entries[0].deviation, 0);
  EXPECT_TRUE(SameImage(skeleton, before));
}

TEST(DetectMinutiae, SkipsTheOutermostRowsColumnsAndBackground) {
  RowImage skeleton = BlankSkeleton(40, 12);
  DrawRun(skeleton, 1, 5, 1, 0, 10);   // ending at column 1: not examined
  DrawRun(skeleton, 2, 2, 1, 0, 10);   // endings (2, 2) and (11, 2)
  DrawRun(skeleton, 20, 1, 1, 0, 10);  // row 1: not examined
  DrawRun(skeleton, 20, 8, 1, 0, 10);  // ending (29, 8) lies on background
  RowImage orientation = Filled(0, 40, 12);
  orientation.At(29, 8) |= kBackgroundBit;
  MinutiaList list;
  DetectMinutiae(list, orientation, skeleton);
  ASSERT_EQ(list.count, 4);
  const int expected[4][2] = {{2, 2}, {11, 2}, {10, 5}, {20, 8}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(list.entries[i].x, expected[i][0]);
    EXPECT_EQ(list.entries[i].y, expected[i][1]);
  }
}

TEST(DetectMinutiae, StopsGrowingAtCapacity) {
  // Two-pixel dashes: every pixel is an ending.
  RowImage skeleton = BlankSkeleton(kImageWidth, kImageHeight);
  for (int y = 4; y < 20; y += 4)
    for (int x = 2; x + 1 < kImageWidth - 2; x += 3) DrawRun(skeleton, x, y, 1, 0, 2);
  MinutiaList list;
  DetectMinutiae(list, Filled(0), skeleton);
  ASSERT_EQ(list.count, kMaxListedMinutiae);
  const MinutiaEntry& last = list.entries[kMaxListedMinutiae - 1];
  // 92 dashes give 184 endings a row; the 299th is the 115th of row 8, the
  // first pixel of its 58th dash.
  EXPECT_EQ(last.y, 8);
  EXPECT_EQ(last.x, 2 + 57 * 3);
}

// The detection as a literal per-pixel loop; the deviation from the kernel's
// plain form.
int ReferenceDeviation(const RowImage& orientation, int x, int y, int radius) {
  return kernels::plain::OrientationDeviation(orientation.rows(), orientation.width(),
                                              orientation.height(), x, y, radius);
}

void ReferenceDetect(MinutiaList& list, const RowImage& orientation, RowImage& skeleton) {
  list.count = 0;
  for (int y = 2; y <= skeleton.height() - 3; ++y)
    for (int x = 2; x <= skeleton.width() - 3; ++x) {
      if ((orientation.At(x, y) & kBackgroundBit) != 0) continue;
      const int crossing = CrossingNumber(skeleton, x, y);
      if (crossing != 1 && crossing != 3) continue;
      const int direction =
          crossing == 1 ? EndingDirection(skeleton, x, y) : BifurcationDirection(skeleton, x, y);
      if (list.count >= kMaxListedMinutiae) break;
      MinutiaEntry& m = list.entries[list.count++];
      m.x = int16_t(x);
      m.y = int16_t(y);
      m.deviation = uint8_t(ReferenceDeviation(orientation, x, y, 10));
      m.kind = uint8_t((crossing == 1 ? kKindEnding : kKindBifurcation) << kKindShift);
      m.direction = int16_t(direction);
    }
}

// Thinned random maps (dense ones fill the list, and a full list ends the
// scan of each row) on random orientation codes, including the codes above
// 119 and background: the same list and the skeleton unchanged.
TEST(DetectMinutiae, MatchesLiteralScanOnRandomSkeletons) {
  struct Case {
    int width, height, black_percent;
  } cases[] = {{90, 60, 40}, {150, 70, 55}, {280, 60, 50}, {5, 40, 60}, {70, 5, 60}};
  std::mt19937 random(13);
  int full = 0;
  for (const Case& c : cases) {
    RowImage skeleton = Filled(255, c.width, c.height);
    RowImage orientation = Filled(0, c.width, c.height);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        if (int(random() % 100) < c.black_percent) skeleton.At(x, y) = 0;
        orientation.At(x, y) = uint8_t(random() % 256);
      }
    ThinRidges(skeleton, {.max_iterations = 12}, zentrova_test::StageWorkspace());
    const RowImage before = Copy(skeleton);
    MinutiaList list, expected;
    DetectMinutiae(list, orientation, skeleton);
    RowImage reference_skeleton = Copy(before);
    ReferenceDetect(expected, orientation, reference_skeleton);
    ASSERT_EQ(list.count, expected.count) << c.width << "x" << c.height;
    for (int i = 0; i < list.count; ++i) {
      const MinutiaEntry& m = list.entries[i];
      const MinutiaEntry& e = expected.entries[i];
      EXPECT_EQ(std::tie(m.x, m.y, m.deviation, m.kind, m.direction),
                std::tie(e.x, e.y, e.deviation, e.kind, e.direction))
          << c.width << "x" << c.height << " entry " << i;
    }
    EXPECT_TRUE(SameImage(skeleton, before));
    full += list.count == kMaxListedMinutiae ? 1 : 0;
  }
  EXPECT_GE(full, 1);
}

}  // namespace
}  // namespace zentrova
