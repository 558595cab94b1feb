#include "extract/minutiae/ridge_trace.h"

namespace zentrova {
namespace {

// The neighbour ring N, NE, E, SE, S, SW, W, NW.
constexpr int kRingX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kRingY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

// The trace priority: N, E, S, W first, then NE, SE, SW, NW.
constexpr int kStepX[8] = {0, 1, 0, -1, 1, 1, -1, -1};
constexpr int kStepY[8] = {-1, 0, 1, 0, -1, 1, 1, -1};

bool IsInterior(const RowImage& image, int x, int y) {
  return x >= 1 && y >= 1 && x <= image.width() - 2 && y <= image.height() - 2;
}

int Sign(int v) {
  return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

int Magnitude(int v) {
  return v < 0 ? -v : v;
}

}  // namespace

int CrossingNumber(const RowImage& skeleton, int x, int y) {
  assert(IsInterior(skeleton, x, y));
  if (skeleton.At(x, y) != kSkeletonRidge) return -1;
  int transitions = 0;
  bool previous_black = skeleton.At(x + kRingX[7], y + kRingY[7]) == kSkeletonRidge;
  for (int k = 0; k < 8; ++k) {
    const bool black = skeleton.At(x + kRingX[k], y + kRingY[k]) == kSkeletonRidge;
    if (black && !previous_black) ++transitions;
    previous_black = black;
  }
  return transitions;
}

void TraceStep(const RowImage& skeleton, SkeletonPoint& position) {
  assert(IsInterior(skeleton, position.x, position.y));
  for (int k = 0; k < 8; ++k) {
    const int nx = position.x + kStepX[k];
    const int ny = position.y + kStepY[k];
    if (skeleton.At(nx, ny) == kSkeletonRidge) {
      position = {nx, ny};
      return;
    }
  }
}

DigitalLine::DigitalLine(SkeletonPoint from, SkeletonPoint to) : position_(from) {
  const int dx = to.x - from.x;
  const int dy = to.y - from.y;
  horizontal_ = Magnitude(dx) >= Magnitude(dy);
  const int major = horizontal_ ? dx : dy;
  const int minor = horizontal_ ? dy : dx;
  length_ = Magnitude(major);
  major_step_ = Sign(major);
  increment_ = length_ == 0 ? 0 : 100 * minor / length_;
}

void DigitalLine::Advance() {
  int& major = horizontal_ ? position_.x : position_.y;
  int& minor = horizontal_ ? position_.y : position_.x;
  major += major_step_;
  accumulator_ += increment_;
  if (increment_ >= 0 && accumulator_ >= 50) {
    ++minor;
    accumulator_ -= 100;
  } else if (increment_ < 0 && accumulator_ < -49) {
    --minor;
    accumulator_ += 100;
  }
}

int LineIsClear(const RowImage& skeleton, SkeletonPoint from, SkeletonPoint to) {
  DigitalLine line(from, to);
  for (int i = 1; i < line.length(); ++i) {
    line.Advance();
    const SkeletonPoint p = line.position();
    if (skeleton.At(p.x, p.y) == kSkeletonRidge) return 0;
  }
  return 1;
}

EndingTrace TraceEnding(RowImage& skeleton, SkeletonPoint ending, int max_steps,
                        PixelTrail& trail) {
  EndingTrace trace{ending, 0};
  while (trace.steps < max_steps && IsInterior(skeleton, trace.end.x, trace.end.y)) {
    if (CrossingNumber(skeleton, trace.end.x, trace.end.y) != 1) break;
    trail.Whiten(skeleton, trace.end);
    TraceStep(skeleton, trace.end);
    ++trace.steps;
  }
  return trace;
}

}  // namespace zentrova
