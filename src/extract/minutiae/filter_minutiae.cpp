#include "extract/minutiae/filter_minutiae.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "extract/frontend/near_listed_point.h"
#include "extract/minutiae/detect_minutiae.h"
#include "extract/minutiae/drop_facing_bifurcations.h"
#include "extract/minutiae/ridge_trace.h"
#include "image/integer_math.h"

namespace zentrova {
namespace {

constexpr int kCrowdRadius = 15;
constexpr int kCrowdLimit = 5;
constexpr int kPairReachSquared = 64;
// Offsets beyond 8 on either axis already put a pair out of reach.
constexpr int kPairClamp = 9;
constexpr int kPerpendicularReachSquared = 25;
constexpr int kPerpendicularTolerance = 28;
constexpr int kParallelOffset = 60;
constexpr int kClearance = 8;
constexpr int kBorder = 8;

int64_t SquaredDistance(const MinutiaEntry& a, const MinutiaEntry& b) {
  const int64_t dx = a.x - b.x;
  const int64_t dy = a.y - b.y;
  return dx * dx + dy * dy;
}

// The listed positions side by side, for branch-free distance loops in
// 16-bit lanes: positions lie in the image, so differences of two fit.
struct Positions {
  std::array<int16_t, kMaxListedMinutiae> x{}, y{};
};

Positions ListedPositions(const MinutiaList& list, int count) {
  Positions p;
  for (int j = 0; j < count; ++j) {
    p.x[j] = list.entries[j].x;
    p.y[j] = list.entries[j].y;
  }
  return p;
}

// near[j] = 1 when entry j lies at a squared distance below `limit` from
// (x, y), else 0. Offsets are clamped to `clamp` first (clamp x clamp >=
// limit, clamp below 128), which keeps the squares within 16 bits and
// decides the same.
void MarkNear(const Positions& p, int count, int x, int y, int clamp, int limit, uint8_t* near) {
  const int16_t x16 = int16_t(x);
  const int16_t y16 = int16_t(y);
  const int16_t clamp16 = int16_t(clamp);
  const int16_t limit16 = int16_t(limit);
  for (int j = 0; j < count; ++j) {
    const int16_t ox = int16_t(p.x[j] - x16);
    const int16_t oy = int16_t(p.y[j] - y16);
    const int16_t dx = std::min(std::max(ox, int16_t(-ox)), clamp16);
    const int16_t dy = std::min(std::max(oy, int16_t(-oy)), clamp16);
    near[j] = int16_t(dx * dx + dy * dy) < limit16;
  }
}

// IntSqrt(n) < 15 exactly when n < 225 (IntSqrt is floor(sqrt(n)) up to its
// cap, and 512 beyond it), so the crowd test needs no square root. Each
// entry counts itself too.
void MarkCrowded(MinutiaList& list, int count, const Positions& p) {
  std::array<uint8_t, kMaxListedMinutiae> near;
  for (int i = 0; i < count; ++i) {
    MarkNear(p, count, p.x[i], p.y[i], kCrowdRadius, kCrowdRadius * kCrowdRadius, near.data());
    int neighbours = -1;
    for (int j = 0; j < count; ++j) neighbours += near[j];
    if (neighbours > kCrowdLimit) list.entries[i].direction = kCrowdedMinutia;
  }
}

// Whether the offset (dx, dy) lies close to the line of direction angle:
// ratio x |offset|^2 x |unit|^2 < 10 x (offset . unit)^2.
bool AlongDirection(int64_t dx, int64_t dy, int64_t m, int angle, int ratio) {
  const int64_t u = FixedTrig(angle, kCosine);
  const int64_t v = FixedTrig(angle, kSine);
  const int64_t w = dx * u - dy * v;
  return ratio * m * (u * u + v * v) < 10 * w * w;
}

// Whether b and j form an implausible close pair: nearly perpendicular and
// very close, or nearly parallel and lying along one of their directions.
bool IsClosePair(const MinutiaEntry& b, const MinutiaEntry& j) {
  const int64_t m = SquaredDistance(b, j);
  if (m > kPairReachSquared) return false;
  const int o = DegreeDifference(b.direction, j.direction);
  const int t = o > 90 ? o - 90 : 90 - o;
  if (m < kPerpendicularReachSquared && t < kPerpendicularTolerance) return true;
  if (t < kParallelOffset) return false;
  const int64_t dx = b.x - j.x;
  const int64_t dy = b.y - j.y;
  return AlongDirection(dx, dy, m, b.direction, 6) || AlongDirection(dx, dy, m, j.direction, 8);
}

// Only entries within the pair reach can form a close pair with b; they are
// found first, then taken in list order as before.
void MarkClosePairs(MinutiaList& list, int count, const Positions& p) {
  std::array<uint8_t, kMaxListedMinutiae> near;
  for (int b = 0; b < count; ++b) {
    MinutiaEntry& first = list.entries[b];
    if (first.direction < 0) continue;
    MarkNear(p, count, p.x[b], p.y[b], kPairClamp, kPairReachSquared + 1, near.data());
    for (int j = 0; j < count && first.direction >= 0; ++j) {
      if (!near[j]) continue;
      MinutiaEntry& second = list.entries[j];
      if (j == b || second.direction < 0 || !IsClosePair(first, second)) continue;
      first.direction = kClosePairMinutia;
      second.direction = kClosePairMinutia;
    }
  }
}

bool NearBackground(const RowImage& orientation, int x, int y) {
  const int last_row = std::min(orientation.height() - 2, y + kClearance);
  const int last_column = std::min(orientation.width() - 2, x + kClearance);
  for (int py = std::max(0, y - kClearance); py <= last_row; ++py) {
    const uint8_t* row = orientation.Row(py);
    for (int px = std::max(0, x - kClearance); px <= last_column; ++px) {
      if ((row[px] & kBackgroundBit) != 0) return true;
    }
  }
  return false;
}

void MarkNearBackground(MinutiaList& list, int count, const RowImage& orientation,
                        const SingularList& singular_points) {
  for (int i = 0; i < count; ++i) {
    MinutiaEntry& m = list.entries[i];
    if (m.direction < 0) continue;
    if (NearBackground(orientation, m.x, m.y)) m.direction = kNearBackgroundMinutia;
    if (NearListedPoint(kClearance, m.y, m.x, singular_points) == 1) {
      m.direction = kNearBackgroundMinutia;
    }
  }
}

void MarkNearBorder(MinutiaList& list, int count, int width, int height) {
  for (int i = 0; i < count; ++i) {
    MinutiaEntry& m = list.entries[i];
    if (m.y < kBorder || m.y > height - kBorder || m.x < kBorder || m.x > width - kBorder) {
      m.direction = kDroppedMinutia;
    }
  }
}

}  // namespace

void FilterMinutiae(MinutiaList& list, const RowImage& orientation,
                    const SingularList& singular_points) {
  const int count = ListedCount(list);
  const Positions positions = ListedPositions(list, count);
  MarkCrowded(list, count, positions);
  MarkClosePairs(list, count, positions);
  MarkNearBackground(list, count, orientation, singular_points);
  MarkNearBorder(list, count, orientation.width(), orientation.height());
}

}  // namespace zentrova
