#include "extract/minutiae/bridge_ridge_breaks.h"

#include <gtest/gtest.h>

#include "extract/extract_types.h"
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

}  // namespace
}  // namespace zentrova
