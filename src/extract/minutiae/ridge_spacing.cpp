#include "extract/minutiae/ridge_spacing.h"

#include <cstdint>

#include "image/integer_math.h"

namespace zentrova {
namespace {

constexpr int kProbeReach = 15;  // half side of the square a sample needs
constexpr int kGridDrop = 30;    // rows the grid moves down after a failure
constexpr int kEntriesPerSide = 3;

struct Point {
  int x = 0;
  int y = 0;
};

// The k-th point along the unit vector (u, -v) / 1024 from `from`, each
// coordinate truncated.
Point Along(Point from, int u, int v, int k) {
  return {from.x + k * u / 1024, from.y - k * v / 1024};
}

// Walks k = 1, 2, ... along (u, -v) from `from` and counts the points where the
// value changes to `target` from a different value, up to three of them or
// until the walk leaves the image. `last` keeps the last such point.
int CountEntries(const RowImage& ridge_map, Point from, int u, int v, uint8_t previous,
                 uint8_t target, Point& last) {
  int entries = 0;
  for (int k = 1; entries < kEntriesPerSide; ++k) {
    const Point p = Along(from, u, v, k);
    if (!ridge_map.Contains(p.x, p.y)) break;
    const uint8_t value = ridge_map.At(p.x, p.y);
    if (value == target && previous != target) {
      ++entries;
      last = p;
    }
    previous = value;
  }
  return entries;
}

bool NearSingularPoint(const SingularOutputArea& singular, int x, int y) {
  for (int i = 0; i < singular.Count(0); ++i) {
    const TemplatePoint p = singular.Point(0, i);
    if (p.x > x - kProbeReach && p.x < x + kProbeReach && p.y > y - kProbeReach &&
        p.y < y + kProbeReach)
      return true;
  }
  return false;
}

// All nine points at offsets -15, 0, 15 lie inside the image on foreground.
bool OnForeground(const RowImage& orientation, int x, int y) {
  for (int j = -kProbeReach; j <= kProbeReach; j += kProbeReach) {
    for (int i = -kProbeReach; i <= kProbeReach; i += kProbeReach) {
      if (!orientation.Contains(x + i, y + j)) return false;
      if (orientation.At(x + i, y + j) & kBackgroundBit) return false;
    }
  }
  return true;
}

int GridValue(const RowImage& ridge_map, const RowImage& orientation,
              const SingularOutputArea& singular, int cx, int cy, int step) {
  int sum = 0;
  int used = 0;
  for (int k = 0; k < 9; ++k) {
    const int x = cx + (k / 3 - 1) * step;
    const int y = cy + (k % 3 - 1) * step;
    if (!OnForeground(orientation, x, y) || NearSingularPoint(singular, x, y)) continue;
    const int sample = RidgePeriodAt(ridge_map, orientation, x, y);
    if (sample == 0) continue;
    sum += sample;
    ++used;
  }
  return used == 0 ? 0 : sum / used;
}

}  // namespace

int RidgePeriodAt(const RowImage& ridge_map, const RowImage& orientation, int x, int y) {
  const int code = orientation.At(x, y);
  int normal = 270 - (code * 96) / 64;
  if (normal >= 180) normal -= 180;
  const int u = FixedTrig(normal, kCosine);
  const int v = FixedTrig(normal, kSine);

  const Point origin{x, y};
  const uint8_t inside = ridge_map.At(x, y);
  Point crossing;
  for (int k = 1;; ++k) {
    crossing = Along(origin, u, v, k);
    if (!ridge_map.Contains(crossing.x, crossing.y)) return 0;
    if (ridge_map.At(crossing.x, crossing.y) != inside) break;
  }
  const uint8_t outside = ridge_map.At(crossing.x, crossing.y);

  Point ahead = crossing;
  Point behind = crossing;
  const int entries = CountEntries(ridge_map, crossing, u, v, outside, outside, ahead) +
                      CountEntries(ridge_map, origin, -u, -v, inside, inside, behind);
  if (entries == 0) return 0;
  const int64_t dx = ahead.x - behind.x;
  const int64_t dy = ahead.y - behind.y;
  return IntSqrt(dx * dx + dy * dy) * 6 / entries;
}

int RidgeSpacing(const RowImage& ridge_map, const RowImage& orientation,
                 const SingularOutputArea& singular) {
  const int step = ridge_map.width() / 4;
  const int cx = ridge_map.width() / 2;
  for (int cy = ridge_map.height() / 2; cy + step < ridge_map.height(); cy += kGridDrop) {
    const int value = GridValue(ridge_map, orientation, singular, cx, cy, step);
    if (value != 0) return value;
  }
  return 0;
}

}  // namespace zentrova
