#include "extract/frontend/segment_by_coherence.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>

#include "extract/frontend/near_listed_point.h"
#include "image/kernels/kernels.h"
#include "image/window_sums.h"

namespace zentrova {
namespace {

// Pixels this close to a singular point stay in the print.
constexpr int kSingularReach = 16;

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
// Rows far from every listed point are marked by a row kernel.
void MarkUnclear(uint8_t* marks, const int32_t* clear, int width, int32_t majority) {
  kernels::BestKernels().mark.mark_unclear(marks, clear, width, majority);
}

void MarkUnclear(uint8_t* marks, const uint16_t* clear, int width, uint16_t majority) {
  kernels::BestKernels().mark.mark_unclear_narrow(marks, clear, width, majority);
}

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
  const kernels::MarkKernels& kernels = kernels::BestKernels().mark;
  const auto clear_row = [&](int i) {
    uint8_t* row = flags + size_t(slot) * width;
    slot ^= 1;
    kernels.mark_clear(coherence.Row(i), width, limit, row);
    return row;
  };
  const int64_t side = 2 * int64_t{half_argument} + 1;
  const int32_t majority =
      int32_t(std::min<int64_t>(side * side / 2, std::numeric_limits<int32_t>::max()));
  // Windows of up to 2^16 - 1 pixels count in 16 bits, where a majority of
  // 2^16 - 1 or more is never exceeded.
  if (std::optional<WindowSums> narrow =
          WindowSums::Narrow(width, height, {half}, 1, 1, workspace)) {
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
