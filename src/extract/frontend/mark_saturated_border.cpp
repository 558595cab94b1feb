#include "extract/frontend/mark_saturated_border.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "extract/extract_types.h"
#include "image/kernels/kernels.h"

namespace zentrova {
namespace {

// One side of a line scan, walking inward from an edge.
struct Side {
  int count = 0;
  bool stopped = false;

  // A saturated pixel counts 1 while the run goes on; where it ends the side
  // adds the safety margin and stops. Other values neither count nor stop.
  void Step(int pixel, int next, int margin) {
    if (stopped || (pixel != 0 && pixel != 255)) return;
    if (pixel == next) {
      ++count;
    } else {
      count += margin;
      stopped = true;
    }
  }
};

// Scans the line pixel(0) .. pixel(length - 1) from both ends and returns the
// counts of the near and the far side, clipped to the line.
template <class Pixel>
std::pair<int, int> ScanLine(Pixel pixel, int length, int reach, int margin) {
  Side near_side, far_side;
  const int steps = std::min(reach, length - 1);
  for (int k = 0; k < steps && !(near_side.stopped && far_side.stopped); ++k) {
    near_side.Step(pixel(k), pixel(k + 1), margin);
    far_side.Step(pixel(length - 1 - k), pixel(length - 2 - k), margin);
  }
  return {std::min(near_side.count, length), std::min(far_side.count, length)};
}

// Stopping sides add this many pixels in rows and in columns.
constexpr int kRowMargin = 10;
constexpr int kColumnMargin = 5;

}  // namespace

void MarkSaturatedBorder(const RowImage& gray, RowImage& orientation,
                         const MarkSaturatedBorderParameters& parameters) {
  const int reach = parameters.reach;
  const int width = gray.width();
  const int height = gray.height();
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = gray.Row(y);
    const auto [left, right] = ScanLine([row](int x) { return row[x]; }, width, reach, kRowMargin);
    uint8_t* marks = orientation.Row(y);
    std::fill_n(marks, left, kBackgroundBit);
    std::fill_n(marks + width - right, right, kBackgroundBit);
  }
  // Columns are scanned in groups side by side, row by row.
  const kernels::FrontEndKernels& kernels = kernels::BestKernels().front_end;
  const int steps = std::min(reach, height - 1);
  std::array<int32_t, kernels::kSaturatedRunColumns> top, bottom;
  for (int first = 0; first < width; first += kernels::kSaturatedRunColumns) {
    const int n = std::min(kernels::kSaturatedRunColumns, width - first);
    kernels.saturated_runs(gray.rows(), height, first, n, steps, kColumnMargin, top.data(),
                           bottom.data());
    for (int i = 0; i < n; ++i) {
      const int x = first + i;
      // Taken first: a store of a mark could otherwise be the count itself.
      const int top_rows = std::min(top[i], height);
      const int bottom_rows = std::min(bottom[i], height);
      for (int y = 0; y < top_rows; ++y) orientation.At(x, y) = kBackgroundBit;
      for (int y = height - bottom_rows; y < height; ++y) orientation.At(x, y) = kBackgroundBit;
    }
  }
}

}  // namespace zentrova
