#include "extract/frontend/segment_by_coherence.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>

#include "extract/frontend/near_listed_point.h"

namespace zentrova {
namespace {

// Pixels this close to a singular point stay in the print.
constexpr int kSingularReach = 16;

void CountRow(int32_t* __restrict columns, const uint8_t* __restrict coherence, int width,
              int limit, int sign) {
  for (int x = 0; x < width; ++x) columns[x] += sign * (coherence[x] < limit);
}

// Whether a listed point lies fewer than `reach` rows from row y; only then
// can a pixel of the row be near one.
bool PointWithinRows(const SingularList& points, int y, int reach) {
  const int count = std::clamp(points.count, 0, int(points.points.size()));
  for (int i = 0; i < count; ++i)
    if (std::abs(points.points[i].y - y) < reach) return true;
  return false;
}

}  // namespace

void SegmentByCoherence(const RowImage& coherence, RowImage& orientation,
                        const SingularList& points, int half, int limit) {
  const int width = coherence.width();
  const int height = coherence.height();
  std::unique_ptr<int32_t[]> columns(new (std::nothrow) int32_t[size_t(width)]());
  if (!columns) return;
  const int64_t side = 2 * int64_t{half} + 1;
  const int64_t majority = side * side / 2;
  for (int y = 0; y < std::min(half, height); ++y)
    CountRow(columns.get(), coherence.Row(y), width, limit, 1);
  for (int y = 0; y < height; ++y) {
    if (y + half < height) CountRow(columns.get(), coherence.Row(y + half), width, limit, 1);
    if (y - half - 1 >= 0) CountRow(columns.get(), coherence.Row(y - half - 1), width, limit, -1);
    int64_t clear = 0;
    for (int x = 0; x < std::min(half, width); ++x) clear += columns[x];
    const bool near_row = PointWithinRows(points, y, kSingularReach);
    uint8_t* marks = orientation.Row(y);
    for (int x = 0; x < width; ++x) {
      if (x + half < width) clear += columns[x + half];
      if (x - half - 1 >= 0) clear -= columns[x - half - 1];
      if (clear > majority || (near_row && NearListedPoint(kSingularReach, y, x, points))) continue;
      marks[x] |= kBackgroundBit;
    }
  }
}

}  // namespace zentrova
