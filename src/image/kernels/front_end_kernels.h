// Row kernels of the front end: the difference terms of block orientation,
// the saturated runs at the top and bottom of the capture, and the range of
// the neighbour medians of the contrast check.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "image/middle_pair_of_eight.h"
#include "image/orientation_codes.h"
#include "image/orientation_estimate.h"

namespace zentrova::kernels {

// The columns one call of saturated_runs scans side by side.
inline constexpr int kSaturatedRunColumns = 64;

// The smallest and largest of some values, widened value by value.
struct ByteRange {
  uint8_t lo = 255;
  uint8_t hi = 0;
};

struct FrontEndKernels {
  // Adds to blocks[0 .. columns - 1] the four difference terms of the pixels
  // x = 1 .. last_x (last_x < kBlockSize x columns) of rows first .. last
  // (at most kBlockSize rows, each with a row above and below, and a pixel
  // right of last_x), block bx taking columns 16 bx .. 16 bx + 15.
  // The terms of pixel g = row[x]: |g - row[x - 1]| + |g - row[x + 1]|,
  // |g - above[x - 1]| + |g - below[x + 1]|, |g - above[x]| + |g - below[x]|,
  // |g - above[x + 1]| + |g - below[x - 1]|. `sums` is room for 4 x columns x
  // kBlockSize column sums.
  void (*add_block_terms)(const uint8_t* const* rows, int first, int last, int last_x, int columns,
                          uint16_t* sums, DifferenceSums* blocks);
  // The saturated runs of columns first .. first + n - 1 (n <=
  // kSaturatedRunColumns) from the top and from the bottom of an image of
  // `height` rows, over `steps` steps (steps < height): a saturated pixel (0
  // or 255) adds 1 while the next pixel inward has its value; where that ends
  // the side adds `margin` and stops. Other values neither count nor stop.
  void (*saturated_runs)(const uint8_t* const* rows, int height, int first, int n, int steps,
                         int margin, int32_t* top, int32_t* bottom);
  // `range` widened by the medians of the eight neighbours of columns first
  // .. last - 1 of `row` (the mean of the two middle values, truncated).
  ByteRange (*median_range)(ByteRange range, const uint8_t* above, const uint8_t* row,
                            const uint8_t* below, int first, int last);
};

namespace plain {

inline void AddBlockTerms(const uint8_t* const* rows, int first, int last, int last_x, int,
                          uint16_t*, DifferenceSums* blocks) {
  for (int y = first; y <= last; ++y) {
    const uint8_t* above = rows[y - 1];
    const uint8_t* row = rows[y];
    const uint8_t* below = rows[y + 1];
    for (int x = 1; x <= last_x; ++x) {
      const int g = row[x];
      const int around[4][2] = {{row[x - 1], row[x + 1]},
                                {above[x - 1], below[x + 1]},
                                {above[x], below[x]},
                                {above[x + 1], below[x - 1]}};
      for (int t = 0; t < 4; ++t)
        blocks[x / kBlockSize][t] += std::abs(g - around[t][0]) + std::abs(g - around[t][1]);
    }
  }
}

inline void SaturatedRuns(const uint8_t* const* rows, int height, int first, int n, int steps,
                          int margin, int32_t* top, int32_t* bottom) {
  for (int i = 0; i < n; ++i) {
    const int x = first + i;
    for (const bool from_top : {true, false}) {
      int32_t count = 0;
      for (int k = 0; k < steps; ++k) {
        const int y = from_top ? k : height - 1 - k;
        const int pixel = rows[y][x];
        if (pixel != 0 && pixel != 255) continue;
        if (pixel != rows[from_top ? y + 1 : y - 1][x]) {
          count += margin;
          break;
        }
        ++count;
      }
      (from_top ? top : bottom)[i] = count;
    }
  }
}

inline ByteRange MedianRange(ByteRange range, const uint8_t* above, const uint8_t* row,
                             const uint8_t* below, int first, int last) {
  for (int x = first; x < last; ++x) {
    std::array<uint8_t, 8> around = {above[x - 1], above[x],     above[x + 1], row[x - 1],
                                     row[x + 1],   below[x - 1], below[x],     below[x + 1]};
    std::sort(around.begin(), around.end());
    const auto median = uint8_t((around[3] + around[4]) / 2);
    range.lo = std::min(range.lo, median);
    range.hi = std::max(range.hi, median);
  }
  return range;
}

}  // namespace plain

inline constexpr FrontEndKernels kPlainFrontEndKernels = {
    .add_block_terms = plain::AddBlockTerms,
    .saturated_runs = plain::SaturatedRuns,
    .median_range = plain::MedianRange,
};

}  // namespace zentrova::kernels
