#include "extract/minutiae/ridge_trace.h"

#include <gtest/gtest.h>

#include <vector>

#include "skeleton_drawing.h"
#include "test_support.h"

namespace zentrova {
namespace {

using zentrova_test::FromAscii;

TEST(CrossingNumber, CountsWhiteToBlackTransitionsAroundTheRing) {
  struct Case {
    std::vector<std::string> rows;
    int expected;
  } cases[] = {
      {{"...", ".#.", "..."}, 0},   // isolated pixel
      {{"...", "...", "..."}, -1},  // white pixel
      {{"...", ".##", "..."}, 1},   // ending
      {{"##.", ".#.", "..."}, 1},   // two touching neighbours are one run
      {{"...", "###", "..."}, 2},   // inside a line
      {{"#..", ".##", "#.."}, 3},   // bifurcation
      {{".#.", "###", ".#."}, 4},   // crossing
      {{"###", "###", "###"}, 0},   // no white neighbour, no transition
      {{"#..", ".#.", "..#"}, 2},   // diagonal line; the ring wraps from NW to N
  };
  for (const Case& c : cases) {
    const RowImage image = FromAscii(c.rows);
    EXPECT_EQ(CrossingNumber(image, 1, 1), c.expected)
        << c.rows[0] << "|" << c.rows[1] << "|" << c.rows[2];
  }
}

// With every neighbour black, removing the chosen one each time reveals the
// whole priority order: N, E, S, W, then NE, SE, SW, NW.
TEST(TraceStep, VisitsNeighboursInPriorityOrder) {
  RowImage image = FromAscii({"###", "###", "###"});
  const SkeletonPoint expected[] = {{1, 0}, {2, 1}, {1, 2}, {0, 1}, {2, 0}, {2, 2}, {0, 2}, {0, 0}};
  for (const SkeletonPoint& next : expected) {
    SkeletonPoint p{1, 1};
    TraceStep(image, p);
    ASSERT_EQ(p, next);
    image.At(p.x, p.y) = kSkeletonWhite;
  }
  SkeletonPoint p{1, 1};
  TraceStep(image, p);
  EXPECT_EQ(p, (SkeletonPoint{1, 1}));  // no black neighbour: stays
}

std::vector<SkeletonPoint> LinePixels(SkeletonPoint from, SkeletonPoint to) {
  DigitalLine line(from, to);
  std::vector<SkeletonPoint> pixels;
  for (int i = 1; i < line.length(); ++i) {
    line.Advance();
    pixels.push_back(line.position());
  }
  return pixels;
}

// The shorter axis follows a truncated per-step increment in hundredths and
// moves once the accumulator reaches half a pixel, in either direction.
TEST(DigitalLine, StepsTheShorterAxisThroughTheAccumulator) {
  using P = SkeletonPoint;
  EXPECT_EQ(LinePixels({0, 0}, {7, 3}),
            (std::vector<P>{{1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}}));
  EXPECT_EQ(LinePixels({0, 5}, {7, 2}),
            (std::vector<P>{{1, 5}, {2, 4}, {3, 4}, {4, 3}, {5, 3}, {6, 2}}));
  EXPECT_EQ(LinePixels({9, 0}, {6, 7}),
            (std::vector<P>{{9, 1}, {8, 2}, {8, 3}, {7, 4}, {7, 5}, {6, 6}}));
  EXPECT_EQ(LinePixels({0, 0}, {3, 3}), (std::vector<P>{{1, 1}, {2, 2}}));
  EXPECT_EQ(LinePixels({4, 4}, {4, 4}), (std::vector<P>{}));
  // A shallow slope: 100 x 1 / 4 = 25 per step, so the line rises at the
  // second pixel (accumulator 50) and never again.
  EXPECT_EQ(LinePixels({0, 0}, {4, 1}), (std::vector<P>{{1, 0}, {2, 1}, {3, 1}}));
}

TEST(LineIsClear, ExcludesBothEndsAndSeesOnlyPixelsOnTheLine) {
  // Line from (0, 0) to (7, 3) passes (2, 1) but not (2, 0).
  RowImage image = FromAscii({"#.#.....", "........", "........", ".......#"});
  EXPECT_EQ(LineIsClear(image, {0, 0}, {7, 3}), 1);
  image.At(2, 1) = kSkeletonRidge;
  EXPECT_EQ(LineIsClear(image, {0, 0}, {7, 3}), 0);
  EXPECT_EQ(LineIsClear(image, {7, 3}, {0, 0}), 0);
  EXPECT_EQ(LineIsClear(image, {0, 0}, {1, 0}), 1);  // neighbours: nothing in between
}

TEST(DegreeDifference, WrapsAroundTheTurn) {
  EXPECT_EQ(DegreeDifference(10, 350), 20);
  EXPECT_EQ(DegreeDifference(0, 180), 180);
  EXPECT_EQ(DegreeDifference(90, 240), 150);
  EXPECT_EQ(DegreeDifference(359, 0), 1);
}

}  // namespace
}  // namespace zentrova
