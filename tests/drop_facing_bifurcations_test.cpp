#include "extract/minutiae/drop_facing_bifurcations.h"

#include <gtest/gtest.h>

#include "extract/minutiae/detect_minutiae.h"
#include "skeleton_drawing.h"
#include "test_support.h"

namespace zentrova {
namespace {

using zentrova_test::BlankSkeleton;
using zentrova_test::Copy;
using zentrova_test::DrawRun;
using zentrova_test::Fork;
using zentrova_test::Minutia;
using zentrova_test::SameImage;

// Two vertical ridges at columns 10 and 22 joined by a bridge on row 25: a
// bifurcation at each end of the bridge, 12 pixels apart.
RowImage Ladder(int upper_left_length = 20) {
  RowImage s = BlankSkeleton(70, 50);
  DrawRun(s, 10, 25, 0, -1, upper_left_length + 1);
  DrawRun(s, 10, 26, 0, 1, 20);
  DrawRun(s, 22, 4, 0, 1, 42);
  DrawRun(s, 11, 25, 1, 0, 11);
  return s;
}

TEST(JoinedOnArm, TellsArmsFromTheStem) {
  RowImage ladder = Ladder();
  const RowImage before = Copy(ladder);
  EXPECT_EQ(JoinedOnArm(ladder, {10, 25}, {22, 25}), 1);
  EXPECT_EQ(JoinedOnArm(ladder, {22, 25}, {10, 25}), 1);
  EXPECT_EQ(JoinedOnArm(ladder, {10, 25}, {30, 40}), 0);  // on no branch
  EXPECT_TRUE(SameImage(ladder, before));

  // A fork at (30, 25) whose arms run left on rows 22 and 28 and whose stem
  // runs right into a second fork at (42, 25), opening to the right.
  RowImage forks = BlankSkeleton(70, 50);
  forks.At(30, 25) = kSkeletonRidge;
  DrawRun(forks, 29, 24, -1, -1, 3);
  DrawRun(forks, 26, 22, -1, 0, 20);
  DrawRun(forks, 29, 26, -1, 1, 3);
  DrawRun(forks, 26, 28, -1, 0, 20);
  DrawRun(forks, 31, 25, 1, 0, 12);
  DrawRun(forks, 43, 24, 1, -1, 20);
  DrawRun(forks, 43, 26, 1, 1, 20);
  const RowImage forks_before = Copy(forks);
  EXPECT_EQ(JoinedOnArm(forks, {30, 25}, {42, 25}), 0);  // on the first fork's stem
  // Seen from the second fork, whose arms spread wide, the connecting ridge
  // ends closest to an arm.
  EXPECT_EQ(JoinedOnArm(forks, {42, 25}, {30, 25}), 1);
  EXPECT_TRUE(SameImage(forks, forks_before));
}

// Branch ends tied for the closest pair: the earlier pair is taken as the
// arms. A stem of 10 and arms of 20 put the stem's end 36 from either arm's
// end and the arms' ends 40 apart: stem and upper arm. Branches of 10, 10
// and 12 put the upper arm's end 22 from both the stem's and the lower arm's
// (and the stem's 25 from the lower arm's): the two arms. Each branch is
// traced for 20 steps, so a pixel further out is on no branch.
TEST(JoinedOnArm, TiedEndDistancesKeepTheEarlierPairAndBranchesEndAtTwentySteps) {
  struct Case {
    int stem, upper, lower;
    SkeletonPoint target;
    int joined;
  } cases[] = {
      {10, 20, 20, {30, 20}, 1},  // upper arm
      {10, 20, 20, {30, 30}, 0},  // lower arm
      {10, 20, 20, {20, 25}, 1},  // stem
      {10, 10, 12, {30, 30}, 1},  // lower arm
      {10, 10, 12, {20, 25}, 0},  // stem
      {20, 25, 25, {45, 5}, 1},   // the upper arm's 20th pixel
      {20, 25, 25, {46, 4}, 0},   // its 21st
  };
  for (const Case& c : cases) {
    RowImage fork = Fork(c.stem, c.upper, c.lower);
    EXPECT_EQ(JoinedOnArm(fork, {25, 25}, c.target), c.joined)
        << c.stem << " " << c.upper << " " << c.lower << " (" << c.target.x << ", "
        << c.target.y << ")";
  }
}

TEST(DropFacingBifurcations, DropsPairsWithinTwentyEightDegreesOfOpposite) {
  struct Case {
    int kind_a, direction_a, kind_b, direction_b;
    bool dropped;
  } cases[] = {
      {kKindBifurcation, 90, kKindBifurcation, 270, true},
      {kKindBifurcation, 90, kKindBifurcation, 242, true},   // 28 off opposite
      {kKindBifurcation, 90, kKindBifurcation, 241, false},  // 29
      {kKindBifurcation, 90, kKindBifurcation, 240, false},
      {kKindBifurcation, 350, kKindBifurcation, 190, true},  // across 0
      {kKindEnding, 90, kKindBifurcation, 270, false},
      {kKindBifurcation, 90, kKindEnding, 270, false},
      {kKindBifurcation, -20, kKindBifurcation, 270, false},  // marked earlier
  };
  for (const Case& c : cases) {
    RowImage skeleton = Ladder();
    const RowImage before = Copy(skeleton);
    MinutiaList list;
    list.count = 3;
    list.entries[0] = Minutia(10, 25, c.direction_a, c.kind_a);
    list.entries[1] = Minutia(30, 5, 90, kKindEnding);
    list.entries[2] = Minutia(22, 25, c.direction_b, c.kind_b);
    DropFacingBifurcations(list, skeleton);
    const int expected_a = c.dropped ? kDroppedMinutia : c.direction_a;
    const int expected_b = c.dropped ? kDroppedMinutia : c.direction_b;
    EXPECT_EQ(list.entries[0].direction, expected_a) << c.direction_a << " " << c.direction_b;
    EXPECT_EQ(list.entries[2].direction, expected_b) << c.direction_a << " " << c.direction_b;
    EXPECT_EQ(list.entries[1].direction, 90);
    EXPECT_TRUE(SameImage(skeleton, before));
  }
}

// A bifurcation with a branch too short to trace is dropped with any facing
// partner, joined or not; with full branches the unjoined pair stays.
TEST(DropFacingBifurcations, ShortBranchDropsWithoutFurtherTest) {
  for (const int upper_length : {20, 6}) {
    RowImage skeleton = Ladder(upper_length);
    // An unrelated fork at (55, 25): stem to the left, arms to the right.
    skeleton.At(55, 25) = kSkeletonRidge;
    DrawRun(skeleton, 54, 25, -1, 0, 12);
    DrawRun(skeleton, 56, 24, 1, -1, 12);
    DrawRun(skeleton, 56, 26, 1, 1, 12);
    MinutiaList list;
    list.count = 2;
    list.entries[0] = Minutia(10, 25, 0, kKindBifurcation);
    list.entries[1] = Minutia(55, 25, 180, kKindBifurcation);
    DropFacingBifurcations(list, skeleton);
    const bool dropped = upper_length == 6;
    EXPECT_EQ(list.entries[0].direction, dropped ? kDroppedMinutia : 0) << upper_length;
    EXPECT_EQ(list.entries[1].direction, dropped ? kDroppedMinutia : 180) << upper_length;
  }
}

// An entry keeps pairing with later partners after it has been marked.
TEST(DropFacingBifurcations, AnEntryPairsWithSeveralPartners) {
  RowImage skeleton = Ladder(6);  // the first entry's upper branch is short
  MinutiaList list;
  list.count = 3;
  list.entries[0] = Minutia(10, 25, 0, kKindBifurcation);
  list.entries[1] = Minutia(22, 25, 180, kKindBifurcation);
  list.entries[2] = Minutia(22, 40, 170, kKindBifurcation);
  DropFacingBifurcations(list, skeleton);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list.entries[i].direction, kDroppedMinutia) << i;
}

}  // namespace
}  // namespace zentrova
