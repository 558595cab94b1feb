#include "extract/frontend/segment_by_coherence.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>

#include "extract/frontend/near_listed_point.h"
#include "image/vector_clones.h"
#include "image/window_sums.h"

namespace zentrova {
namespace {

// Pixels this close to a singular point stay in the print.
constexpr int kSingularReach = 16;

// 1 where the coherence is below the limit (a clear direction), else 0; the
// comparison is on bytes, so vectors hold a lane per pixel.
ZENTROVA_VECTOR_CLONES
void MarkClear(const uint8_t* __restrict coherence, int width, int limit,
               uint8_t* __restrict clear) {
  if (limit <= 0) {
    std::fill_n(clear, width, uint8_t{0});
    return;
  }
  const uint8_t highest_clear = uint8_t(std::min(limit - 1, 255));
  for (int x = 0; x < width; ++x) clear[x] = coherence[x] <= highest_clear ? 1 : 0;
}

// Marks as background the pixels of a row whose window holds no more than
// `majority` clear pixels.
template <typename Count>
inline void MarkUnclearPixels(uint8_t* __restrict marks, const Count* __restrict clear, int width,
                              Count majority) {
  for (int x = 0; x < width; ++x)
    marks[x] = uint8_t(marks[x] | (clear[x] > majority ? 0 : kBackgroundBit));
}

ZENTROVA_VECTOR_CLONES
void MarkUnclear(uint8_t* __restrict marks, const int32_t* __restrict clear, int width,
                 int32_t majority) {
  MarkUnclearPixels(marks, clear, width, majority);
}

// The same from 16-bit counts, vector lanes of 16 bits.
ZENTROVA_VECTOR_CLONES
void MarkUnclear(uint8_t* __restrict marks, const uint16_t* __restrict clear, int width,
                 uint16_t majority) {
  MarkUnclearPixels(marks, clear, width, majority);
}

// Whether a listed point lies fewer than `reach` rows from row y; only then
// can a pixel of the row be near one.
bool PointWithinRows(const SingularList& points, int y, int reach) {
  const int count = std::clamp(points.count, 0, int(points.points.size()));
  for (int i = 0; i < count; ++i)
    if (std::abs(points.points[i].y - y) < reach) return true;
  return false;
}

// Slides the window of clear counts down the image and marks every row;
// counts_of(y) slides the window sums to row y and returns their counts.
template <typename Count, typename CountsOf>
void MarkRows(const RowImage& coherence, RowImage& orientation, const SingularList& points,
              Count majority, CountsOf&& counts_of) {
  const int width = coherence.width();
  for (int y = 0; y < coherence.height(); ++y) {
    const Count* counts = counts_of(y);
    uint8_t* marks = orientation.Row(y);
    if (!PointWithinRows(points, y, kSingularReach)) {
      MarkUnclear(marks, counts, width, majority);
      continue;
    }
    for (int x = 0; x < width; ++x) {
      if (counts[x] > majority || NearListedPoint(kSingularReach, y, x, points)) continue;
      marks[x] |= kBackgroundBit;
    }
  }
}

}  // namespace

void SegmentByCoherence(const RowImage& coherence, RowImage& orientation,
                        const SingularList& points, const SegmentByCoherenceParameters& parameters,
                        Workspace& workspace) {
  const int half_argument = parameters.half;
  const int limit = parameters.limit;
  const Workspace::Scope scope(workspace);
  const int width = coherence.width();
  const int height = coherence.height();
  const int half = std::clamp(half_argument, 0, std::max(width, height));
  // Two rows of clear marks: the leaving and the entering row of a step.
  uint8_t* const flags = workspace.Take<uint8_t>(2 * size_t(width));
  if (!flags) return;
  int slot = 0;
  const auto clear_row = [&](int i) {
    uint8_t* row = flags + size_t(slot) * width;
    slot ^= 1;
    MarkClear(coherence.Row(i), width, limit, row);
    return row;
  };
  const int64_t side = 2 * int64_t{half_argument} + 1;
  const int32_t majority =
      int32_t(std::min<int64_t>(side * side / 2, std::numeric_limits<int32_t>::max()));
  // Windows of up to 2^16 - 1 pixels count in 16 bits, where a majority of
  // 2^16 - 1 or more is never exceeded.
  if (std::optional<WindowSums> narrow = WindowSums::Narrow(width, height, {half}, 1, 1, workspace)) {
    MarkRows(coherence, orientation, points, uint16_t(std::min(majority, 0xFFFF)), [&](int y) {
      narrow->MoveTo(y, clear_row);
      return narrow->NarrowSums(0);
    });
    return;
  }
  std::optional<WindowSums> sums = WindowSums::Wide(width, height, {half}, 1, workspace);
  int32_t* const clear = workspace.Take<int32_t>(size_t(width));
  if (!sums || !clear) return;
  MarkRows(coherence, orientation, points, majority, [&](int y) {
    sums->MoveTo(y, clear_row);
    sums->Sums(0, clear);
    return static_cast<const int32_t*>(clear);
  });
}

}  // namespace zentrova
