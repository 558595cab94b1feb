#pragma once

#include <array>

#include "extract/minutiae/ridge_trace.h"
#include "image/row_image.h"

namespace zentrova {

// The three branches of a bifurcation traced one after the other on the same
// skeleton, so that pixels whitened by one branch block the next.
struct BifurcationBranches {
  bool failed = false;  // a branch made fewer than 10 steps; later ones were not traced
  std::array<SkeletonPoint, 3> ends{};
  int branch_at_target = -1;  // last branch with a step arriving at the target, or -1
};

// Traces the branches of the bifurcation b (at most 20 steps each; the first
// steps are free of the crossing-number test) and restores the skeleton.
// A step that arrives exactly at target is noted.
BifurcationBranches TraceBifurcationBranches(RowImage& skeleton, SkeletonPoint b,
                                             SkeletonPoint target);

// Direction of a fork from the directions of its three branches, in tracing
// order: the circular mean of the closest pair (earlier pairs win ties), or
// -20 when two branches coincide or no two differ by 90 degrees or more.
int ForkDirection(int d0, int d1, int d2);

// Direction 0..359 of a bifurcation: the circular mean of its two closest
// branch directions. -666 when a branch is shorter than 10 steps, -20 when
// the branches give no clear fork. The skeleton is left as it came in.
int BifurcationDirection(RowImage& skeleton, int x, int y);

}  // namespace zentrova
