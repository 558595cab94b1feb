#include "extract/frontend/mark_saturated_border.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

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

// Eight pixels of a row side by side in a word, pixel i in byte i (the low
// byte first on a little-endian machine): the top bit of each byte that is
// 0, exactly (no borrow crosses bytes).
constexpr uint64_t kLowSeven = 0x7F7F7F7F7F7F7F7F;
constexpr uint64_t ZeroBytes(uint64_t v) {
  return ~(((v & kLowSeven) + kLowSeven) | v | kLowSeven);
}

uint64_t Word(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The saturated bytes of v and those where the run ends against `beside`
// (the neighbour further in).
struct WordSides {
  uint64_t saturated, stops;
};
WordSides SidesOf(uint64_t v, uint64_t beside) {
  const uint64_t saturated = ZeroBytes(v) | ZeroBytes(~v);
  return {saturated, saturated & ~ZeroBytes(v ^ beside)};
}

// A row's scan from both ends eight steps at a time: the count of a side is
// the saturated pixels before its first stop, plus the margin at the stop.
// The steps short of a whole word go on one by one.
std::pair<int, int> ScanRow(const uint8_t* row, int length, int reach, int margin) {
  if constexpr (std::endian::native != std::endian::little) {
    return ScanLine([row](int x) { return row[x]; }, length, reach, margin);
  }
  const int steps = std::min(reach, length - 1);
  Side near_side, far_side;
  int k = 0;
  for (; k + 8 <= steps && !near_side.stopped; k += 8) {
    const WordSides w = SidesOf(Word(row + k), Word(row + k + 1));
    if (w.stops == 0) {
      near_side.count += std::popcount(w.saturated);
      continue;
    }
    const int stop = std::countr_zero(w.stops);
    near_side.count += std::popcount(w.saturated & ((uint64_t{1} << stop) - 1)) + margin;
    near_side.stopped = true;
  }
  for (; k < steps; ++k) near_side.Step(row[k], row[k + 1], margin);
  // The far side reads pixels length - 1 - k and, further in, length - 2 - k:
  // the highest flagged byte of a word is its first stop.
  k = 0;
  for (; k + 8 <= steps && !far_side.stopped; k += 8) {
    const int base = length - 8 - k;
    const WordSides w = SidesOf(Word(row + base), Word(row + base - 1));
    if (w.stops == 0) {
      far_side.count += std::popcount(w.saturated);
      continue;
    }
    const int stop = 63 - std::countl_zero(w.stops);
    // Bytes above the stop's byte.
    const uint64_t beyond = stop >= 56 ? 0 : ~uint64_t{0} << ((stop / 8 + 1) * 8);
    far_side.count += std::popcount(w.saturated & beyond) + margin;
    far_side.stopped = true;
  }
  for (; k < steps; ++k) far_side.Step(row[length - 1 - k], row[length - 2 - k], margin);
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
    const auto [left, right] = ScanRow(row, width, reach, kRowMargin);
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
