/*
 * Checks how SegmentByCoherence decides whether a pixel stays in the print or gets the background
 * bit. Each test fills a coherence image and an orientation image, adds singular points where
 * needed, and reads the result from the orientation image, which the call changes in place. The
 * cases sit on both sides of the coherence limit, the majority count and the distance to a
 * singular point.
 */
#include "extract/frontend/segment_by_coherence.h"

#include <gtest/gtest.h>

#include "extract/extract_types.h"
#include "stage_workspace.h"
#include "test_support.h"

namespace zentrova {
namespace {

using zentrova_test::Filled;

bool Background(const RowImage& orientation, int x, int y) {
  return (orientation.At(x, y) & kBackgroundBit) != 0;
}

// More than 33 x 33 / 2 = 544 clear pixels keep a pixel in the print.
TEST(SegmentByCoherence, MajorityBoundary) {
  for (int clear : {544, 545}) {
    RowImage coherence = Filled(196, 100, 100);  // 196 is not clear
    // The window around (50, 50) starts at (34, 34) and is filled row by row: 545 pixels are 16
    // rows of 33 and 17 more. 195 is just under the limit.
    for (int k = 0; k < clear; ++k) coherence.At(34 + k % 33, 34 + k / 33) = 195;
    RowImage orientation = Filled(30, 100, 100);
    SegmentByCoherence(coherence, orientation, SingularList{}, {.half = 16, .limit = 196},
                       zentrova_test::StageWorkspace());
    EXPECT_EQ(Background(orientation, 50, 50), clear == 544) << clear;
    // Background is a bit beside the code, so code 30 must survive in both runs.
    EXPECT_EQ(orientation.At(50, 50) & kCodeMask, 30);
  }
}

// A corner window holds 17 x 17 = 289 pixels, however clear: the corner is
// background unless a singular point lies within 15 pixels.
TEST(SegmentByCoherence, CornersNeedASingularPoint) {
  // Pixel (6, 6) sees only 23 x 23 = 529 clear pixels, too few. For the corner, a squared distance
  // of 242 still counts as near, 288 does not.
  struct Case {
    int point;  // singular point at (point, point), or none for 0
    int x, y;
    bool background;
  } cases[] = {{0, 0, 0, true},   {0, 6, 6, true},   {0, 7, 6, false},   // 24 x 23 = 552
               {10, 0, 0, false}, {11, 0, 0, false}, {12, 0, 0, true}};  // 242, 288
  const RowImage coherence = Filled(0);
  for (const Case& c : cases) {
    SingularList points;
    if (c.point) {
      points.count = 1;
      points.points[0] = {int16_t(c.point), int16_t(c.point), 0, 1};
    }
    RowImage orientation = Filled(0);
    SegmentByCoherence(coherence, orientation, points, {.half = 16, .limit = 196},
                       zentrova_test::StageWorkspace());
    EXPECT_EQ(Background(orientation, c.x, c.y), c.background)
        << c.point << ": " << c.x << "," << c.y;
    EXPECT_TRUE(Background(orientation, kImageWidth - 1, kImageHeight - 1));
    EXPECT_FALSE(Background(orientation, 100, 100));
  }
}

TEST(SegmentByCoherence, SingularPointsKeepTheirSurroundings) {
  // No pixel is clear here, so only the singular point can keep anything in the print.
  const RowImage coherence = Filled(255);
  RowImage orientation = Filled(0);
  orientation.At(60, 60) = kBackgroundBit;  // marked before: stays marked
  SingularList points;
  points.count = 1;
  points.points[0] = {60, 60, 0, 1};
  SegmentByCoherence(coherence, orientation, points, {.half = 16, .limit = 196},
                     zentrova_test::StageWorkspace());
  struct Case {
    int x, y;
    bool background;
  } cases[] = {{75, 60, false}, {76, 60, true},  {60, 44, true},
               {60, 45, false}, {69, 72, false},  // 81 + 144 = 225
               {60, 60, true},  {100, 100, true}};
  for (const Case& c : cases)
    EXPECT_EQ(Background(orientation, c.x, c.y), c.background) << c.x << "," << c.y;
}

}  // namespace
}  // namespace zentrova
