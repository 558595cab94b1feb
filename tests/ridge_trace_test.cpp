#include "extract/minutiae/ridge_trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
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

// Random skeletons of several densities, with white pixels of other values
// than 255, against CrossingNumber pixel by pixel: every run length up to the
// widest, at every start from the first column off the border.
TEST(RowCrossingMask, MatchesCrossingNumber) {
  std::mt19937 random(3);
  for (int black_percent : {5, 30, 50, 70, 95}) {
    RowImage image = zentrova_test::Filled(255, 70, 6);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const int roll = int(random() % 100);
        image.At(x, y) = roll < black_percent ? 0 : roll % 5 == 0 ? uint8_t(roll) : 255;
      }
    for (int y = 1; y <= image.height() - 2; ++y)
      for (int first = 1; first <= image.width() - 2; ++first)
        for (int last = first; last <= std::min(image.width() - 2, first + kCrossingRun - 1);
             ++last) {
          const uint64_t endings = RowCrossingMask(image, y, first, last, 1, 0);
          const uint64_t either = RowCrossingMask(image, y, first, last, 3, 2);
          for (int x = first; x <= last; ++x) {
            const int n = CrossingNumber(image, x, y);
            const uint64_t bit = uint64_t{1} << (x - first);
            ASSERT_EQ((endings & bit) != 0, n == 1) << black_percent << "% at " << x << "," << y;
            ASSERT_EQ((either & bit) != 0, n == 1 || n == 3) << black_percent << "% at " << x;
          }
          ASSERT_EQ(endings >> (last - first) >> 1, 0u);
          ASSERT_EQ(either >> (last - first) >> 1, 0u);
        }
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

// Every 3 x 3 neighbourhood, white pixels of other values than 255 too:
// CrossingNumber against the literal count around the ring, and TraceStep
// against the first black neighbour in priority order.
TEST(TraceStep, CrossingNumberAndStepMatchTheLiteralRingOnEveryNeighbourhood) {
  constexpr int kRingX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
  constexpr int kRingY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
  constexpr int kPriority[8] = {0, 2, 4, 6, 1, 3, 5, 7};
  for (int centre : {0, 1}) {
    for (int ring = 0; ring < 256; ++ring) {
      RowImage image = zentrova_test::Filled(uint8_t(ring % 7 == 0 ? 200 : 255), 3, 3);
      image.At(1, 1) = centre == 1 ? kSkeletonRidge : kSkeletonWhite;
      for (int k = 0; k < 8; ++k)
        if ((ring >> k & 1) != 0) image.At(1 + kRingX[k], 1 + kRingY[k]) = kSkeletonRidge;
      int transitions = 0;
      for (int k = 0; k < 8; ++k)
        transitions += (ring >> k & 1) != 0 && (ring >> ((k + 7) & 7) & 1) == 0 ? 1 : 0;
      EXPECT_EQ(CrossingNumber(image, 1, 1), centre == 1 ? transitions : -1) << ring;
      SkeletonPoint expected{1, 1};
      for (int k : kPriority)
        if ((ring >> k & 1) != 0) {
          expected = {1 + kRingX[k], 1 + kRingY[k]};
          break;
        }
      SkeletonPoint p{1, 1};
      TraceStep(image, p);
      EXPECT_EQ(p, expected) << ring;
    }
  }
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
  // Falling lines step where the rising ones do: half a pixel per step
  // (-50) steps at once, and at -7 per step not at -49 (pixel 7) but at -56.
  EXPECT_EQ(LinePixels({0, 0}, {4, 2}), (std::vector<P>{{1, 1}, {2, 1}, {3, 2}}));
  EXPECT_EQ(LinePixels({0, 5}, {4, 3}), (std::vector<P>{{1, 4}, {2, 4}, {3, 3}}));
  for (const auto& [to, stepped] : {std::pair{P{14, 1}, 1}, std::pair{P{14, 0}, 0}}) {
    const std::vector<P> line = LinePixels({0, 1 - stepped}, to);
    ASSERT_EQ(line.size(), 13u);
    EXPECT_EQ(line[6], (P{7, 1 - stepped})) << to.y;
    EXPECT_EQ(line[7], (P{8, stepped})) << to.y;
  }
}

TEST(LineIsClear, ExcludesBothEndsAndSeesOnlyPixelsOnTheLine) {
  // Line from (0, 0) to (7, 3) passes (2, 1) but not (2, 0).
  RowImage image = FromAscii({"#.#.....", "........", "........", ".......#"});
  EXPECT_EQ(LineIsClear(image, {0, 0}, {7, 3}), 1);
  image.At(2, 1) = kSkeletonRidge;
  EXPECT_EQ(LineIsClear(image, {0, 0}, {7, 3}), 0);
  EXPECT_EQ(LineIsClear(image, {7, 3}, {0, 0}), 0);
  EXPECT_EQ(LineIsClear(image, {0, 0}, {1, 0}), 1);  // neighbours: nothing in between
  // The last pixel before the far end counts too.
  image.At(2, 1) = kSkeletonWhite;
  image.At(6, 3) = kSkeletonRidge;
  EXPECT_EQ(LineIsClear(image, {0, 0}, {7, 3}), 0);
}

TEST(DegreeDifference, WrapsAroundTheTurn) {
  EXPECT_EQ(DegreeDifference(10, 350), 20);
  EXPECT_EQ(DegreeDifference(0, 180), 180);
  EXPECT_EQ(DegreeDifference(90, 240), 150);
  EXPECT_EQ(DegreeDifference(359, 0), 1);
}

}  // namespace
}  // namespace zentrova
