#include "extract/enhance/central_ridge_density.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace zentrova {
namespace {

// Listed points of this type take no part in placing the centre.
constexpr int kUntypedPoint = -1;
// 3 x 3 block sums strictly between all black (0) and all white (9 x 255).
constexpr int kMinEdgeSum = 9;
constexpr int kMaxEdgeSum = 2286;

struct Centre {
  int x;
  int y;
};

bool IsForeground(const RowImage& orientation, int x, int y) {
  return (orientation.At(x, y) & kBackgroundBit) == 0;
}

// Mean position of the typed singular points, or of the foreground pixels
// when no point is typed; nothing when there is neither.
std::optional<Centre> FindCentre(const SingularList& list, const RowImage& orientation) {
  int64_t sum_x = 0, sum_y = 0, count = 0;
  const int listed = std::clamp(list.count, 0, int(list.points.size()));
  for (int i = 0; i < listed; ++i) {
    if (list.points[i].type == kUntypedPoint) continue;
    sum_x += list.points[i].x;
    sum_y += list.points[i].y;
    ++count;
  }
  if (count == 0) {
    for (int y = 0; y < orientation.height(); ++y) {
      for (int x = 0; x < orientation.width(); ++x) {
        if (!IsForeground(orientation, x, y)) continue;
        sum_x += x;
        sum_y += y;
        ++count;
      }
    }
  }
  if (count == 0) return std::nullopt;
  return Centre{int(sum_x / count), int(sum_y / count)};
}

int BlockSum(const RowImage& image, int x, int y) {
  int sum = 0;
  for (int dy = -1; dy <= 1; ++dy) {
    const uint8_t* row = image.Row(y + dy);
    sum += row[x - 1] + row[x] + row[x + 1];
  }
  return sum;
}

}  // namespace

int CentralRidgeDensity(const SingularList& singular_list, const RowImage& orientation,
                        int half_size, const RowImage& ridge_map) {
  const std::optional<Centre> centre = FindCentre(singular_list, orientation);
  if (!centre) return 0;
  const int64_t s = half_size;
  const int64_t left = std::max<int64_t>(1, centre->x - s + 1);
  const int64_t right = std::min<int64_t>(centre->x + s - 2, ridge_map.width() - 3);
  const int64_t top = std::max<int64_t>(1, centre->y - s + 1);
  const int64_t bottom = std::min<int64_t>(centre->y + s - 2, ridge_map.height() - 3);
  int64_t foreground = 0, edges = 0;
  for (int64_t y = top; y <= bottom; ++y) {
    for (int64_t x = left; x <= right; ++x) {
      if (!IsForeground(orientation, int(x), int(y))) continue;
      ++foreground;
      const int sum = BlockSum(ridge_map, int(x), int(y));
      if (sum >= kMinEdgeSum && sum <= kMaxEdgeSum) ++edges;
    }
  }
  if (foreground == 0) return 0;
  return int(edges * 255 / foreground);
}

}  // namespace zentrova
