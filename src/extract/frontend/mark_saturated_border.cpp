#include "extract/frontend/mark_saturated_border.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "extract/extract_types.h"
#include "image/vector_clones.h"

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

// Columns scanned side by side: each step reads two neighbouring rows, so the
// scan walks memory row by row instead of down single columns.
constexpr int kColumnGroup = 64;

// One side of a group of columns, walking inward a row per step.
struct ColumnSides {
  std::array<int32_t, kColumnGroup> count{};
  std::array<uint8_t, kColumnGroup> stopped{};

  // The same rule as Side::Step, for columns first .. first + n - 1 of `row`
  // with `next` the row one step further in.
  void Step(const uint8_t* __restrict row, const uint8_t* __restrict next, int first, int n) {
    for (int i = 0; i < n; ++i) {
      const uint8_t pixel = row[first + i];
      const bool active = !stopped[i] && (pixel == 0 || pixel == 255);
      const bool same = pixel == next[first + i];
      count[i] += active ? (same ? 1 : kColumnMargin) : 0;
      stopped[i] = uint8_t(stopped[i] | (active && !same));
    }
  }
};

// Scans columns first .. first + n - 1 from the top and the bottom and marks
// their counted pixels.
ZENTROVA_VECTOR_CLONES
void MarkColumnGroup(const RowImage& gray, RowImage& orientation, int first, int n, int reach) {
  const int height = gray.height();
  ColumnSides top, bottom;
  const int steps = std::min(reach, height - 1);
  for (int k = 0; k < steps; ++k) {
    top.Step(gray.Row(k), gray.Row(k + 1), first, n);
    bottom.Step(gray.Row(height - 1 - k), gray.Row(height - 2 - k), first, n);
  }
  for (int i = 0; i < n; ++i) {
    const int x = first + i;
    for (int y = 0; y < std::min(top.count[i], height); ++y) orientation.At(x, y) = kBackgroundBit;
    for (int y = height - std::min(bottom.count[i], height); y < height; ++y)
      orientation.At(x, y) = kBackgroundBit;
  }
}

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
  for (int x = 0; x < width; x += kColumnGroup)
    MarkColumnGroup(gray, orientation, x, std::min(kColumnGroup, width - x), reach);
}

}  // namespace zentrova
