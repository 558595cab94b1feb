/*
 * Follows ridges on the thinned skeleton and tests straight lines across it. TraceEnding erases
 * the ridge behind it as it goes, so its caller must blacken the trail afterwards. LineIsClear
 * only reads, stepping a DigitalLine between two points.
 */
#include "extract/minutiae/ridge_trace.h"

namespace zentrova {
namespace {

int Sign(int v) {
  return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

int Magnitude(int v) {
  return v < 0 ? -v : v;
}

}  // namespace

void TraceStep(const RowImage& skeleton, SkeletonPoint& position) {
  StepAlongRing(NeighbourRing(skeleton, position.x, position.y), position);
}

DigitalLine::DigitalLine(SkeletonPoint from, SkeletonPoint to) : position_(from) {
  const int dx = to.x - from.x;
  const int dy = to.y - from.y;
  horizontal_ = Magnitude(dx) >= Magnitude(dy);
  const int major = horizontal_ ? dx : dy;
  const int minor = horizontal_ ? dy : dx;
  length_ = Magnitude(major);
  major_step_ = Sign(major);
  // From (0,0) to (5,2) the increment is 40, and the accumulator runs 40, 80 (y becomes 1, leaving
  // -20), 20, 60 (y becomes 2, leaving -40), 0.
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
  // Stops one step short, so neither end point is tested and neighbouring points always count as
  // clear.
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
  while (trace.steps < max_steps && IsOffTheBorder(skeleton, trace.end)) {
    if (skeleton.At(trace.end.x, trace.end.y) != kSkeletonRidge) break;
    // Whitening the pixel leaves its ring as it is.
    const unsigned ring = NeighbourRing(skeleton, trace.end.x, trace.end.y);
    // With the previous pixel whitened, a plain line shows one crossing here instead of two; a
    // fork or an isolated pixel ends the trace unwhitened.
    if (RingCrossings(ring) != 1) break;
    trail.Whiten(skeleton, trace.end);
    StepAlongRing(ring, trace.end);
    ++trace.steps;
  }
  return trace;
}

}  // namespace zentrova
