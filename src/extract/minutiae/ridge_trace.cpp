#include "extract/minutiae/ridge_trace.h"

#include <cstring>

#include "image/byte_lanes.h"
#include "image/vector_clones.h"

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

// A group of lanes of N pixels (16 or 32) as a vector of bytes; comparisons
// give 0xFF or 0 in each lane.
template <int N>
struct LanesOf;
template <>
struct LanesOf<16> {
  using type = uint8_t __attribute__((vector_size(16)));
};
template <>
struct LanesOf<32> {
  using type = uint8_t __attribute__((vector_size(32)));
};
template <int N>
using PixelLanes = typename LanesOf<N>::type;

// The wanted crossing numbers among N pixels of a row as bits; the pointers
// address the first pixel in its row and the rows above and below. No
// vector crosses a function boundary (a 32-byte one would change the ABI),
// and it is inlined so that each compiled version of the caller uses its own
// vector width.
template <int N>
[[gnu::always_inline]] inline uint64_t LaneCrossingMask(const uint8_t* above, const uint8_t* centre,
                                                        const uint8_t* below, uint8_t wanted,
                                                        uint8_t ignored) {
  using Lanes = PixelLanes<N>;
  // The ring N, NE, E, SE, S, SW, W, NW, then the pixels themselves.
  const uint8_t* const sources[9] = {above,     above + 1,  centre + 1, below + 1, below,
                                     below - 1, centre - 1, above - 1,  centre};
  Lanes black[9];
  for (int k = 0; k < 9; ++k) {
    Lanes pixels;
    std::memcpy(&pixels, sources[k], sizeof pixels);
    black[k] = reinterpret_cast<Lanes>(pixels == Lanes{});
  }
  // Each transition (a black pixel after a white one going round) adds 0xFF,
  // so the byte sum is minus the count.
  Lanes minus_count = black[0] & ~black[7];
  for (int k = 1; k < 8; ++k) minus_count += black[k] & ~black[k - 1];
  const Lanes count = Lanes{} - minus_count;
  const Lanes match = reinterpret_cast<Lanes>((count | ignored) == wanted) & black[8];
  uint64_t bits = 0;
  for (int part = 0; part < N / kByteLanes; ++part) {
    ByteLanes lanes;
    std::memcpy(&lanes, reinterpret_cast<const uint8_t*>(&match) + part * kByteLanes, sizeof lanes);
    bits |= uint64_t{LaneBits(lanes)} << (part * kByteLanes);
  }
  return bits;
}

// Whole groups of N lanes over `count` pixels, the last group ending at the
// last pixel (it may overlap the one before); count >= N.
template <int N>
[[gnu::always_inline]] inline uint64_t GroupCrossingMask(const uint8_t* above,
                                                         const uint8_t* centre,
                                                         const uint8_t* below, int count,
                                                         uint8_t wanted, uint8_t ignored) {
  uint64_t mask = 0;
  for (int i = 0;; i += N) {
    if (i + N > count) i = count - N;
    mask |= LaneCrossingMask<N>(above + i, centre + i, below + i, wanted, ignored) << i;
    if (i + N == count) return mask;
  }
}

}  // namespace

// Runs of at least 32 pixels go in groups of 32 lanes (two vectors on the
// baseline, one on AVX2), shorter ones in groups of 16.
ZENTROVA_VECTOR_CLONES uint64_t RowCrossingMask(const RowImage& skeleton, int y, int first,
                                                int last, uint8_t wanted, uint8_t ignored) {
  assert(last - first < kCrossingRun);
  assert(IsOffTheBorder(skeleton, {first, y}) && IsOffTheBorder(skeleton, {last, y}));
  const int count = last - first + 1;
  if (count < kByteLanes) {
    uint64_t mask = 0;
    for (int i = 0; i < count; ++i) {
      const int number = CrossingNumber(skeleton, first + i, y);
      if (number >= 0 && (number | ignored) == wanted) mask |= uint64_t{1} << i;
    }
    return mask;
  }
  const uint8_t* above = skeleton.Row(y - 1) + first;
  const uint8_t* centre = skeleton.Row(y) + first;
  const uint8_t* below = skeleton.Row(y + 1) + first;
  if (count >= 2 * kByteLanes)
    return GroupCrossingMask<2 * kByteLanes>(above, centre, below, count, wanted, ignored);
  return GroupCrossingMask<kByteLanes>(above, centre, below, count, wanted, ignored);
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
