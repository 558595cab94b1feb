#include "extract/frontend/mark_saturated_border.h"

#include <algorithm>

#include "extract/extract_types.h"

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

void MarkSaturatedBorder(const RowImage& gray, RowImage& orientation, int reach) {
  const int width = gray.width();
  const int height = gray.height();
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = gray.Row(y);
    const auto [left, right] = ScanLine([row](int x) { return row[x]; }, width, reach, kRowMargin);
    uint8_t* marks = orientation.Row(y);
    std::fill_n(marks, left, kBackgroundBit);
    std::fill_n(marks + width - right, right, kBackgroundBit);
  }
  for (int x = 0; x < width; ++x) {
    const auto [top, bottom] =
        ScanLine([&gray, x](int y) { return gray.At(x, y); }, height, reach, kColumnMargin);
    for (int y = 0; y < top; ++y) orientation.At(x, y) = kBackgroundBit;
    for (int y = height - bottom; y < height; ++y) orientation.At(x, y) = kBackgroundBit;
  }
}

}  // namespace zentrova
