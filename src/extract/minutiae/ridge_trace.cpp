#include "extract/minutiae/ridge_trace.h"

#include <cstring>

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

// Sixteen pixels side by side as a vector of bytes (GCC and Clang vector
// extension); comparisons give 0xFF or 0 in each lane.
constexpr int kLanes = 16;
using Lanes = uint8_t __attribute__((vector_size(kLanes)));
using LaneHalves = uint64_t __attribute__((vector_size(kLanes)));

Lanes LoadLanes(const uint8_t* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

Lanes BlackLanes(const uint8_t* p) {
  return reinterpret_cast<Lanes>(LoadLanes(p) == Lanes{});
}

// Lanes of 0xFF or 0 as bits 0 .. 15. Each lane keeps its own bit of a byte;
// a multiply sums a half's eight bytes into its top byte without carries.
uint64_t LaneBits(Lanes set) {
  const Lanes bits = set & Lanes{1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
  const LaneHalves halves = reinterpret_cast<LaneHalves>(bits);
  constexpr uint64_t kSumBytes = 0x0101010101010101;
  return ((halves[0] * kSumBytes) >> 56) | (((halves[1] * kSumBytes) >> 56) << 8);
}

// The wanted crossing numbers among sixteen pixels of a row as bits; the
// pointers address the first pixel in its row and the rows above and below.
uint64_t LaneCrossingMask(const uint8_t* above, const uint8_t* centre, const uint8_t* below,
                          uint8_t wanted, uint8_t ignored) {
  const Lanes n = BlackLanes(above), ne = BlackLanes(above + 1), e = BlackLanes(centre + 1);
  const Lanes se = BlackLanes(below + 1), s = BlackLanes(below), sw = BlackLanes(below - 1);
  const Lanes w = BlackLanes(centre - 1), nw = BlackLanes(above - 1);
  // Each transition (a black pixel after a white one going round) adds 0xFF,
  // so the byte sum is minus the count.
  const Lanes minus_count =
      (n & ~nw) + (ne & ~n) + (e & ~ne) + (se & ~e) + (s & ~se) + (sw & ~s) + (w & ~sw) + (nw & ~w);
  const Lanes count = Lanes{} - minus_count;
  const Lanes match = reinterpret_cast<Lanes>((count | ignored) == wanted);
  return LaneBits(match & BlackLanes(centre));
}

}  // namespace

uint64_t RowCrossingMask(const RowImage& skeleton, int y, int first, int last, uint8_t wanted,
                         uint8_t ignored) {
  assert(last - first < kCrossingRun);
  assert(IsOffTheBorder(skeleton, {first, y}) && IsOffTheBorder(skeleton, {last, y}));
  const int count = last - first + 1;
  uint64_t mask = 0;
  if (count < kLanes) {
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
  for (int i = 0;; i += kLanes) {
    if (i + kLanes > count) i = count - kLanes;
    mask |= LaneCrossingMask(above + i, centre + i, below + i, wanted, ignored) << i;
    if (i + kLanes == count) return mask;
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
