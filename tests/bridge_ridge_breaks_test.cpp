#include "extract/minutiae/bridge_ridge_breaks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "extract/extract_types.h"
#include "extract/minutiae/ridge_trace.h"
#include "skeleton_drawing.h"
#include "test_support.h"

namespace zentrova {
namespace {

using zentrova_test::BlankSkeleton;
using zentrova_test::Copy;
using zentrova_test::DrawRun;
using zentrova_test::Filled;
using zentrova_test::SameImage;

constexpr int kW = 50;
constexpr int kH = 30;

// Two collinear segments on row 15 with the given gap between them.
RowImage BrokenLine(int left_length, int gap, int right_length) {
  RowImage s = BlankSkeleton(kW, kH);
  DrawRun(s, 3, 15, 1, 0, left_length);
  DrawRun(s, 3 + left_length + gap, 15, 1, 0, right_length);
  return s;
}

// An ending searches 15 columns to its left but only 14 to its right; an
// ending on background starts no search but can still be found as a partner.
TEST(BridgeRidgeBreaks, JoinsFacingEndingsAcrossAGap) {
  struct Case {
    int left_length;
    int gap;
    int background_x;  // a column of row 15 marked background, or -1
    bool joined;
  } cases[] = {
      {10, 6, -1, true},   {5, 6, -1, true},   // both traces make at least 4 steps
      {4, 6, -1, false},                       // the left trace stops after 3
      {10, 14, -1, true},                      // endings 15 apart
      {10, 14, 27, false},                     // ... the left one alone cannot reach 15 right
      {10, 14, 12, true},                      // ... the right one reaches 15 left
      {10, 15, -1, false},                     // 16 apart
      {10, 6, 12, true},   {10, 6, 19, true},  // either ending alone suffices
  };
  for (const Case& c : cases) {
    RowImage orientation = Filled(0, kW, kH);
    if (c.background_x >= 0) orientation.At(c.background_x, 15) |= kBackgroundBit;
    RowImage skeleton = BrokenLine(c.left_length, c.gap, 10);
    const RowImage before = Copy(skeleton);
    BridgeRidgeBreaks(orientation, skeleton);
    const RowImage joined = BrokenLine(c.left_length + c.gap + 10, 0, 0);
    const RowImage& expected = c.joined ? joined : before;
    EXPECT_TRUE(SameImage(skeleton, expected))
        << c.left_length << " " << c.gap << " " << c.background_x;
  }
}

// Breaks on the outermost rows and columns the scan reaches (one in from the
// image edge) are joined like any other.
TEST(BridgeRidgeBreaks, JoinsBreaksOnTheOutermostRowsAndColumnsScanned) {
  struct Case {
    int x, y, dx, dy;
  } cases[] = {{3, 1, 1, 0}, {3, kH - 2, 1, 0}, {1, 3, 0, 1}, {kW - 2, 3, 0, 1}};
  for (const Case& c : cases) {
    RowImage skeleton = BlankSkeleton(kW, kH);
    DrawRun(skeleton, c.x, c.y, c.dx, c.dy, 10);
    DrawRun(skeleton, c.x + 16 * c.dx, c.y + 16 * c.dy, c.dx, c.dy, 10);
    BridgeRidgeBreaks(Filled(0, kW, kH), skeleton);
    RowImage joined = BlankSkeleton(kW, kH);
    DrawRun(joined, c.x, c.y, c.dx, c.dy, 26);
    EXPECT_TRUE(SameImage(skeleton, joined)) << "from (" << c.x << ", " << c.y << ")";
  }
}

TEST(BridgeRidgeBreaks, JoinsADiagonalGapAlongItsLine) {
  const RowImage orientation = Filled(0, kW, kH);
  RowImage skeleton = BlankSkeleton(kW, kH);
  DrawRun(skeleton, 3, 3, 1, 1, 8);    // (3, 3) .. (10, 10)
  DrawRun(skeleton, 15, 15, 1, 1, 8);  // (15, 15) .. (22, 22)
  BridgeRidgeBreaks(orientation, skeleton);
  RowImage expected = BlankSkeleton(kW, kH);
  DrawRun(expected, 3, 3, 1, 1, 20);
  EXPECT_TRUE(SameImage(skeleton, expected));
}

// Configurations that must come back exactly as they went in, including every
// pixel whitened while tracing.
TEST(BridgeRidgeBreaks, LeavesUnfitGapsAlone) {
  RowImage parallel = BlankSkeleton(kW, kH);
  DrawRun(parallel, 3, 5, 1, 0, 12);
  DrawRun(parallel, 3, 15, 1, 0, 12);  // endings (14, 5) and (14, 15), both pointing right

  RowImage blocked = BrokenLine(10, 6, 10);
  blocked.At(15, 15) = kSkeletonRidge;  // an isolated ridge pixel inside the gap

  // The right-hand segment runs 3 pixels from its ending into a bifurcation
  // on a vertical ridge, too short to give a direction.
  RowImage stub = BlankSkeleton(kW, kH);
  DrawRun(stub, 3, 15, 1, 0, 10);
  DrawRun(stub, 19, 15, 1, 0, 3);
  DrawRun(stub, 22, 3, 0, 1, 25);

  const RowImage orientation = Filled(0, kW, kH);
  const RowImage* cases[] = {&parallel, &blocked, &stub};
  for (const RowImage* c : cases) {
    RowImage skeleton = Copy(*c);
    BridgeRidgeBreaks(orientation, skeleton);
    EXPECT_TRUE(SameImage(skeleton, *c)) << (c - cases[0]);
  }
}

// The bridging as a literal pixel-by-pixel scan, each pixel's crossing
// number taken on the skeleton as it is when the scan gets there.
int ReferenceTraceDirection(RowImage& skeleton, SkeletonPoint p, PixelTrail& trail) {
  const EndingTrace trace = TraceEnding(skeleton, p, 10, trail);
  return trace.steps < 4 ? -1 : PointDirection(trace.end.y, trace.end.x, p.y, p.x);
}

bool ReferenceFindBridge(RowImage& skeleton, SkeletonPoint e, int d, PixelTrail& trail) {
  for (int y = std::max(1, e.y - 15); y <= std::min(skeleton.height() - 2, e.y + 15); ++y) {
    for (int x = std::max(1, e.x - 15); x <= std::min(skeleton.width() - 2, e.x + 14); ++x) {
      const SkeletonPoint c{x, y};
      if (CrossingNumber(skeleton, x, y) != 1 || !LineIsClear(skeleton, e, c)) continue;
      const int b = PointDirection(c.y, c.x, e.y, e.x);
      if (DegreeDifference(b, d) < 165) continue;
      PixelTrail partner;
      const int direction = ReferenceTraceDirection(skeleton, c, partner);
      partner.Blacken(skeleton);
      if (direction < 0 || DegreeDifference(direction, (b + 180) % 360) < 165) continue;
      DigitalLine line(e, c);
      for (int i = 0; i < line.length(); ++i, line.Advance()) trail.Add(line.position());
      return true;
    }
  }
  return false;
}

void ReferenceBridgeRidgeBreaks(const RowImage& orientation, RowImage& skeleton) {
  for (int y = 1; y <= skeleton.height() - 2; ++y) {
    for (int x = 1; x <= skeleton.width() - 2; ++x) {
      if ((orientation.At(x, y) & kBackgroundBit) != 0) continue;
      if (CrossingNumber(skeleton, x, y) != 1) continue;
      PixelTrail trail;
      const int d = ReferenceTraceDirection(skeleton, {x, y}, trail);
      if (d >= 0) ReferenceFindBridge(skeleton, {x, y}, d, trail);
      trail.Blacken(skeleton);
    }
  }
}

// Dashed straight lines in the eight directions at random places, crossing
// one another: many endings face each other, bridges are drawn within one run
// of a row and just ahead of the scan. Some pixels are background; sizes run
// below and above a run of the scan.
TEST(BridgeRidgeBreaks, MatchesLiteralScanOnRandomSkeletons) {
  struct Case {
    int width, height, lines, background_percent;
  } cases[] = {{90, 60, 12, 0}, {90, 60, 25, 10}, {150, 40, 20, 0},
               {20, 70, 6, 0},  {3, 30, 2, 0},    {200, 3, 4, 0}};
  constexpr int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
  constexpr int kDy[8] = {0, 1, 1, 1, 0, -1, -1, -1};
  std::mt19937 random(11);
  int bridged = 0;
  for (const Case& c : cases) {
    RowImage skeleton = Filled(255, c.width, c.height);
    RowImage orientation = Filled(0, c.width, c.height);
    for (int line = 0; line < c.lines; ++line) {
      const int k = int(random() % 8);
      int x = int(random() % c.width), y = int(random() % c.height);
      for (int dash = 0; dash < 6; ++dash) {
        for (int n = 4 + int(random() % 10); n > 0 && skeleton.Contains(x, y); --n) {
          skeleton.At(x, y) = 0;
          x += kDx[k];
          y += kDy[k];
        }
        const int gap = 2 + int(random() % 12);
        x += gap * kDx[k];
        y += gap * kDy[k];
      }
    }
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        if (int(random() % 100) < c.background_percent) orientation.At(x, y) = kBackgroundBit;
    const RowImage before = Copy(skeleton);
    RowImage expected = Copy(skeleton);
    BridgeRidgeBreaks(orientation, skeleton);
    ReferenceBridgeRidgeBreaks(orientation, expected);
    EXPECT_TRUE(SameImage(skeleton, expected)) << c.width << "x" << c.height;
    bridged += SameImage(skeleton, before) ? 0 : 1;
  }
  EXPECT_GE(bridged, 3);
}

}  // namespace
}  // namespace zentrova
