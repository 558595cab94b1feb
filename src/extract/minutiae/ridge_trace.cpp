#include "extract/minutiae/ridge_trace.h"

#include "image/byte_lanes.h"

namespace zentrova {
namespace {

// The trace priority: N, E, S, W first, then NE, SE, SW, NW.
constexpr int kStepX[8] = {0, 1, 0, -1, 1, 1, -1, -1};
constexpr int kStepY[8] = {-1, 0, 1, 0, -1, 1, 1, -1};

int Sign(int v) {
  return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

int Magnitude(int v) {
  return v < 0 ? -v : v;
}

ByteLanes BlackLanes(const uint8_t* p) {
  return ZeroLanes(LoadByteLanes(p));
}

// The wanted crossing numbers among sixteen pixels of a row as bits; the
// pointers address the first pixel in its row and the rows above and below.
uint64_t LaneCrossingMask(const uint8_t* above, const uint8_t* centre, const uint8_t* below,
                          uint8_t wanted, uint8_t ignored) {
  const ByteLanes n = BlackLanes(above), ne = BlackLanes(above + 1), e = BlackLanes(centre + 1);
  const ByteLanes se = BlackLanes(below + 1), s = BlackLanes(below), sw = BlackLanes(below - 1);
  const ByteLanes w = BlackLanes(centre - 1), nw = BlackLanes(above - 1);
  // Each transition (a black pixel after a white one going round) adds 0xFF,
  // so the byte sum is minus the count.
  const ByteLanes minus_count =
      (n & ~nw) + (ne & ~n) + (e & ~ne) + (se & ~e) + (s & ~se) + (sw & ~s) + (w & ~sw) + (nw & ~w);
  const ByteLanes count = ByteLanes{} - minus_count;
  const ByteLanes match = reinterpret_cast<ByteLanes>((count | ignored) == wanted);
  return uint64_t{LaneBits(match & BlackLanes(centre))};
}

}  // namespace

uint64_t RowCrossingMask(const RowImage& skeleton, int y, int first, int last, uint8_t wanted,
                         uint8_t ignored) {
  assert(last - first < kCrossingRun);
  assert(IsOffTheBorder(skeleton, {first, y}) && IsOffTheBorder(skeleton, {last, y}));
  const int count = last - first + 1;
  uint64_t mask = 0;
  if (count < kByteLanes) {
    for (int i = 0; i < count; ++i) {
      const int number = CrossingNumber(skeleton, first + i, y);
      if (number >= 0 && (number | ignored) == wanted) mask |= uint64_t{1} << i;
    }
    return mask;
  }
  const uint8_t* above = skeleton.Row(y - 1) + first;
  const uint8_t* centre = skeleton.Row(y) + first;
  const uint8_t* below = skeleton.Row(y + 1) + first;
  // Whole groups of lanes, then one more group ending at the last pixel,
  // which may overlap the one before.
  for (int i = 0;; i += kByteLanes) {
    if (i + kByteLanes > count) i = count - kByteLanes;
    mask |= LaneCrossingMask(above + i, centre + i, below + i, wanted, ignored) << i;
    if (i + kByteLanes == count) return mask;
  }
}

void TraceStep(const RowImage& skeleton, SkeletonPoint& position) {
  assert(IsOffTheBorder(skeleton, position));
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
  while (trace.steps < max_steps && IsOffTheBorder(skeleton, trace.end)) {
    if (CrossingNumber(skeleton, trace.end.x, trace.end.y) != 1) break;
    trail.Whiten(skeleton, trace.end);
    TraceStep(skeleton, trace.end);
    ++trace.steps;
  }
  return trace;
}

}  // namespace zentrova
