#include "extract/minutiae/bifurcation_direction.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "image/integer_math.h"

namespace zentrova {
namespace {

constexpr int kBranchSteps = 20;
constexpr int kFreeSteps = 2;  // steps taken whatever the crossing number
constexpr int kShortestBranch = 10;

// The two direct neighbours of a bifurcation across the axis of a branch's
// first step, whitened for the branch's second step only so that it cannot
// slip into a neighbouring branch.
class NeighbourGuard {
 public:
  void Raise(RowImage& skeleton, SkeletonPoint a, SkeletonPoint b) {
    pixels_ = {a, b};
    for (int k = 0; k < 2; ++k) {
      kept_[k] = skeleton.At(pixels_[k].x, pixels_[k].y);
      skeleton.At(pixels_[k].x, pixels_[k].y) = kSkeletonWhite;
    }
    raised_ = true;
  }
  void Lower(RowImage& skeleton) {
    if (!raised_) return;
    for (int k = 0; k < 2; ++k) skeleton.At(pixels_[k].x, pixels_[k].y) = kept_[k];
    raised_ = false;
  }

 private:
  std::array<SkeletonPoint, 2> pixels_{};
  std::array<uint8_t, 2> kept_{};
  bool raised_ = false;
};

struct BranchTrace {
  SkeletonPoint end;
  int steps = 0;
  bool reached_target = false;
};

// Traces one branch from b: the first steps are taken whatever the crossing
// number, later ones only along a line.
BranchTrace TraceBranch(RowImage& skeleton, SkeletonPoint b, SkeletonPoint target,
                        PixelTrail& trail) {
  NeighbourGuard guard;
  BranchTrace trace{b, 0, false};
  while (trace.steps < kBranchSteps && IsOffTheBorder(skeleton, trace.end)) {
    // Whitening the pixel leaves its ring as it is.
    const unsigned ring = NeighbourRing(skeleton, trace.end.x, trace.end.y);
    if (trace.steps > kFreeSteps && (skeleton.At(trace.end.x, trace.end.y) != kSkeletonRidge ||
                                     RingCrossings(ring) != 1))
      break;
    trail.Whiten(skeleton, trace.end);
    StepAlongRing(ring, trace.end);
    ++trace.steps;
    if (trace.end == target) trace.reached_target = true;
    if (trace.steps == 1 && trace.end.x == b.x) {
      guard.Raise(skeleton, {b.x - 1, b.y}, {b.x + 1, b.y});
    } else if (trace.steps == 1 && trace.end.y == b.y) {
      guard.Raise(skeleton, {b.x, b.y - 1}, {b.x, b.y + 1});
    } else if (trace.steps == 2) {
      guard.Lower(skeleton);
    }
  }
  guard.Lower(skeleton);
  return trace;
}

// Circular mean of two directions 0..359, truncating.
int CircularMean(int p, int q) {
  const int h = p > q ? p - q : q - p;
  if (h <= 180) return (p + q) / 2;
  const int mean = (360 - h) / 2 + (q <= 180 ? p : q);
  return mean >= 360 ? mean - 360 : mean;
}

}  // namespace

BifurcationBranches TraceBifurcationBranches(RowImage& skeleton, SkeletonPoint b,
                                             SkeletonPoint target) {
  BifurcationBranches branches;
  PixelTrail trail;
  for (int i = 0; i < 3; ++i) {
    const BranchTrace trace = TraceBranch(skeleton, b, target, trail);
    branches.ends[i] = trace.end;
    if (trace.reached_target) branches.branch_at_target = i;
    if (trace.steps < kShortestBranch) {
      branches.failed = true;
      break;
    }
  }
  trail.Blacken(skeleton);
  return branches;
}

int BifurcationDirection(RowImage& skeleton, int x, int y) {
  const SkeletonPoint b{x, y};
  // The bifurcation itself is never a step target, so no arrival is noted.
  const BifurcationBranches branches = TraceBifurcationBranches(skeleton, b, b);
  if (branches.failed) return -666;
  int d[3];
  for (int i = 0; i < 3; ++i) d[i] = PointDirection(branches.ends[i].y, branches.ends[i].x, y, x);
  return ForkDirection(d[0], d[1], d[2]);
}

int ForkDirection(int d0, int d1, int d2) {
  int p = d1, q = d2;
  int closest = DegreeDifference(d1, d2);
  const int d01 = DegreeDifference(d0, d1);
  const int d02 = DegreeDifference(d0, d2);
  const int largest = std::max({closest, d01, d02});
  if (d01 < closest) {
    p = d0;
    q = d1;
    closest = d01;
  }
  if (d02 < closest) {
    p = d0;
    q = d2;
    closest = d02;
  }
  if (closest == 0 || largest < 90) return -20;
  return CircularMean(p, q);
}

}  // namespace zentrova
