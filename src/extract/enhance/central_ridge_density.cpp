#include "extract/enhance/central_ridge_density.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "image/vector_clones.h"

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

// Foreground pixels of one row and the sum of their columns, branch-free.
struct RowForeground {
  int64_t count = 0;
  int64_t column_sum = 0;
};

// Columns are summed in int32 within chunks of 32768 (a chunk's offsets sum
// to below 2^30), then carried into int64.
ZENTROVA_VECTOR_CLONES RowForeground CountForeground(const uint8_t* marks, int width) {
  constexpr int kChunk = 32768;
  RowForeground total;
  for (int start = 0; start < width; start += kChunk) {
    const int end = std::min(width, start + kChunk);
    int32_t count = 0;
    int32_t offset_sum = 0;
    for (int x = start; x < end; ++x) {
      const int32_t foreground = (marks[x] & kBackgroundBit) == 0;
      count += foreground;
      offset_sum += foreground * (x - start);
    }
    total.count += count;
    total.column_sum += offset_sum + int64_t{start} * count;
  }
  return total;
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
      const RowForeground row = CountForeground(orientation.Row(y), orientation.width());
      sum_x += row.column_sum;
      sum_y += row.count * y;
      count += row.count;
    }
  }
  if (count == 0) return std::nullopt;
  return Centre{int(sum_x / count), int(sum_y / count)};
}

// Foreground pixels of columns left .. right of row y, and how many of them
// have a 3 x 3 block sum strictly between all black and all white.
struct RowEdges {
  int64_t foreground = 0;
  int64_t edges = 0;
};

ZENTROVA_VECTOR_CLONES RowEdges CountEdges(const uint8_t* marks, const uint8_t* above,
                                           const uint8_t* row, const uint8_t* below, int left,
                                           int right) {
  int32_t foreground = 0, edges = 0;
  for (int x = left; x <= right; ++x) {
    const int32_t sum = above[x - 1] + above[x] + above[x + 1] + row[x - 1] + row[x] + row[x + 1] +
                        below[x - 1] + below[x] + below[x + 1];
    const int32_t is_foreground = (marks[x] & kBackgroundBit) == 0;
    foreground += is_foreground;
    edges += is_foreground & (sum >= kMinEdgeSum) & (sum <= kMaxEdgeSum);
  }
  return {foreground, edges};
}

}  // namespace

int CentralRidgeDensity(const SingularList& singular_list, const RowImage& orientation,
                        const CentralRidgeDensityParameters& parameters,
                        const RowImage& ridge_map) {
  const int half_size = parameters.half_size;
  const std::optional<Centre> centre = FindCentre(singular_list, orientation);
  if (!centre) return 0;
  const int64_t s = half_size;
  const int64_t left = std::max<int64_t>(1, centre->x - s + 1);
  const int64_t right = std::min<int64_t>(centre->x + s - 2, ridge_map.width() - 3);
  const int64_t top = std::max<int64_t>(1, centre->y - s + 1);
  const int64_t bottom = std::min<int64_t>(centre->y + s - 2, ridge_map.height() - 3);
  int64_t foreground = 0, edges = 0;
  if (left <= right) {
    for (int64_t y = top; y <= bottom; ++y) {
      const RowEdges row =
          CountEdges(orientation.Row(int(y)), ridge_map.Row(int(y - 1)), ridge_map.Row(int(y)),
                     ridge_map.Row(int(y + 1)), int(left), int(right));
      foreground += row.foreground;
      edges += row.edges;
    }
  }
  if (foreground == 0) return 0;
  return int(edges * 255 / foreground);
}

}  // namespace zentrova
