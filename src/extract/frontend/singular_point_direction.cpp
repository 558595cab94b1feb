#include "extract/frontend/singular_point_direction.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <optional>

#include "extract/extract_types.h"
#include "image/integer_math.h"

namespace zentrova {
namespace {

// Ring points lie within 40 of the squared radius 40 x 40.
constexpr int kRadius = 40;
constexpr int kRingTolerance = 40;
constexpr int kMaxDirections = 20;
// Directions spreading further than this are not averaged.
constexpr int kMaxSpread = 60;

// The rays from the ring points towards the centre, worked out once: the
// ring points in scan order of the square around the centre, and for each
// the pixels of its straight line (the centre left out) as offsets from the
// centre. The longer axis steps one pixel at a time, the shorter one follows
// an accumulator in hundredths.
struct Ray {
  int8_t dx = 0, dy = 0;  // the ring point
  bool horizontal = false;
  int8_t length = 0;
  int16_t first = 0;  // index of its first pixel in RayTable::pixels
};

constexpr int kMaxRays = 320;
constexpr int kMaxRayPixels = kMaxRays * kRadius;

struct RayTable {
  std::array<Ray, kMaxRays> rays{};
  int count = 0;
  std::array<int8_t, kMaxRayPixels> pixel_dx{}, pixel_dy{};
  int pixels = 0;
};

constexpr int Magnitude(int v) {
  return v < 0 ? -v : v;
}

constexpr RayTable MakeRayTable() {
  RayTable table;
  for (int dy = -kRadius; dy <= kRadius; ++dy) {
    for (int dx = -kRadius; dx <= kRadius; ++dx) {
      if (Magnitude(dx * dx + dy * dy - kRadius * kRadius) >= kRingTolerance) continue;
      // From (dx, dy) towards (0, 0).
      Ray& ray = table.rays[table.count++];
      ray.dx = int8_t(dx);
      ray.dy = int8_t(dy);
      ray.horizontal = Magnitude(dx) > Magnitude(dy);
      const int length = ray.horizontal ? Magnitude(dx) : Magnitude(dy);
      ray.length = int8_t(length);
      ray.first = int16_t(table.pixels);
      if (length == 0) continue;
      const int step = (ray.horizontal ? -dx : -dy) > 0 ? 1 : -1;
      const int increment = (ray.horizontal ? -dy : -dx) * 100 / length;
      int along = ray.horizontal ? dx : dy;
      int across = ray.horizontal ? dy : dx;
      int fraction = 0;
      for (int k = 0; k < length; ++k) {
        table.pixel_dx[table.pixels] = int8_t(ray.horizontal ? along : across);
        table.pixel_dy[table.pixels] = int8_t(ray.horizontal ? across : along);
        ++table.pixels;
        along += step;
        fraction += increment;
        if (fraction >= 50) {
          ++across;
          fraction -= 100;
        } else if (fraction <= -50) {
          --across;
          fraction += 100;
        }
      }
    }
  }
  return table;
}

constexpr RayTable kRays = MakeRayTable();
static_assert(kRays.count <= kMaxRays && kRays.pixels <= kMaxRayPixels);

// CodeDifference(a, b) by a - b + 127, for codes a and b of 0 .. 127 (it
// depends on the difference only).
constexpr std::array<int8_t, 255> kCodeDifferenceBy = [] {
  std::array<int8_t, 255> table{};
  for (int i = 0; i < 255; ++i) {
    const int d = Magnitude(i - 127);
    table[size_t(i)] = int8_t(d < 120 - d ? d : 120 - d);
  }
  return table;
}();

// RayScore's sums for a ray wholly inside the image, without the bounds
// checks, and for a horizontal ray without the background test.
void InsideRaySums(const RowImage& orientation, const Ray& ray, int x, int y, int code, int& sum,
                   int& count) {
  const int8_t* pixel_dx = kRays.pixel_dx.data() + ray.first;
  const int8_t* pixel_dy = kRays.pixel_dy.data() + ray.first;
  const uint8_t* const* rows = orientation.rows();
  const int8_t* const difference = kCodeDifferenceBy.data() + code + 127;
  if (ray.horizontal) {
    for (int k = 0; k < ray.length; ++k)
      sum += difference[-(rows[y + pixel_dy[k]][x + pixel_dx[k]] & kCodeMask)];
    count = ray.length;
    return;
  }
  for (int k = 0; k < ray.length; ++k) {
    const uint8_t byte = rows[y + pixel_dy[k]][x + pixel_dx[k]];
    const bool counted = (byte & kBackgroundBit) == 0;
    sum += counted ? difference[-(byte & kCodeMask)] : 0;
    count += counted;
  }
}

// Mean disagreement between `code` and the orientation field along the ray
// towards (x, y); none when the line keeps fewer than a third of its pixels.
// A vertical ray passes over background pixels, a horizontal one counts them
// too. Pixels outside the image are left out; `inside` says none can be.
std::optional<int> RayScore(const RowImage& orientation, const Ray& ray, int x, int y, int code,
                            bool inside) {
  if (ray.length == 0) return std::nullopt;
  const int8_t* pixel_dx = kRays.pixel_dx.data() + ray.first;
  const int8_t* pixel_dy = kRays.pixel_dy.data() + ray.first;
  int sum = 0;
  int count = 0;
  if (inside) {
    InsideRaySums(orientation, ray, x, y, code, sum, count);
    if (count == 0 || count * 3 < ray.length) return std::nullopt;
    return sum / count;
  }
  for (int k = 0; k < ray.length; ++k) {
    const int px = x + pixel_dx[k];
    const int py = y + pixel_dy[k];
    if (!inside && !orientation.Contains(px, py)) continue;
    const uint8_t byte = orientation.Row(py)[px];
    const int counted = ray.horizontal || (byte & kBackgroundBit) == 0;
    sum += counted * CodeDifference(code, byte & kCodeMask);
    count += counted;
  }
  if (count == 0 || count * 3 < ray.length) return std::nullopt;
  return sum / count;
}

}  // namespace

int CombineDirections(std::span<const int> directions) {
  const auto [lo, hi] = std::minmax_element(directions.begin(), directions.end());
  const int spread = *hi - *lo;
  if (std::min(spread, 360 - spread) > kMaxSpread) return directions.front();
  int sum = 0;
  for (int d : directions) sum += (spread > 180 && d > 180) ? d - 360 : d;
  const int mean = sum / static_cast<int>(directions.size());
  return mean < 0 ? mean + 360 : mean;
}

int SingularPointDirection(int x, int y, const RowImage& orientation) {
  std::array<int, kMaxDirections> best{};
  int count = 0;
  int best_score = INT_MAX;
  const bool inside = x - kRadius >= 0 && y - kRadius >= 0 && x + kRadius < orientation.width() &&
                      y + kRadius < orientation.height();
  for (int r = 0; r < kRays.count; ++r) {
    const Ray& ray = kRays.rays[r];
    const int g = PointDirection(y + ray.dy, x + ray.dx, y, x);
    // The ridge code pointing along the ray (120 stands for 0).
    const int code = 120 - (2 * g / 3) % 120;
    const std::optional<int> score = RayScore(orientation, ray, x, y, code, inside);
    if (!score) return kNoSingularDirection;
    if (*score < best_score) {
      best_score = *score;
      count = 0;
    }
    if (*score == best_score && count < kMaxDirections) best[count++] = g;
  }
  if (count == 0) return kNoSingularDirection;
  return CombineDirections(std::span<const int>(best.data(), count));
}

}  // namespace zentrova
