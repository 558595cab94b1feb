// Kernels around one point or along a short run of a row: the orientation
// deviation of a minutia's window, the disagreements of sixteen pixels with
// their 5 x 5 windows, and the crossing numbers of a run of skeleton pixels.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "image/byte_lanes.h"
#include "image/orientation_codes.h"

namespace zentrova::kernels {

// The widest run crossing_mask takes.
inline constexpr int kCrossingMaskRun = 64;
// The skeleton's ridge pixels are 0.
inline constexpr uint8_t kRidgePixel = 0;

struct PointKernels {
  // 0 .. 255: the mean difference, scaled to 60, of the codes with a
  // direction in the window of `radius` around (x, y) (clipped to the width
  // x height image) from the code at (x, y), or 0 where (x, y) or the whole
  // window has none. Codes are the low 7 bits of the orientation bytes.
  int (*orientation_deviation)(const uint8_t* const* rows, int width, int height, int x, int y,
                               int radius);
  // values[i] for pixels x .. x + 15 of row y, each at least two pixels from
  // every border: 0 where the pixel has no direction, else the sum of
  // CodeDifference of its code and each code with a direction of its 5 x 5
  // window.
  void (*sixteen_disagreements)(const uint8_t* const* rows, int y, int x, int* values);
  // Bit i set where pixel i of the run (count pixels, 1 .. kCrossingMaskRun,
  // each with a pixel on every side) is a ridge pixel whose crossing number
  // n has (n | ignored) == wanted. The pointers address the run's first
  // pixel and the pixels above and below it.
  uint64_t (*crossing_mask)(const uint8_t* above, const uint8_t* row, const uint8_t* below,
                            int count, uint8_t wanted, uint8_t ignored);
};

namespace plain {

// The number of ridge pixels that follow a pixel that is not a ridge pixel
// going round the eight neighbours of *row; -1 when *row is no ridge pixel.
inline int CrossingNumber(const uint8_t* above, const uint8_t* row, const uint8_t* below) {
  if (*row != kRidgePixel) return -1;
  const bool ring[8] = {above[0] == kRidgePixel, above[1] == kRidgePixel, row[1] == kRidgePixel,
                        below[1] == kRidgePixel, below[0] == kRidgePixel, below[-1] == kRidgePixel,
                        row[-1] == kRidgePixel,  above[-1] == kRidgePixel};
  int transitions = 0;
  for (int k = 0; k < 8; ++k) transitions += (ring[k] && !ring[(k + 7) & 7]) ? 1 : 0;
  return transitions;
}

// Codes above 119 make a term negative, as CodeDifference gives them.
inline int OrientationDeviation(const uint8_t* const* rows, int width, int height, int x, int y,
                                int radius) {
  const int a = rows[y][x] & kCodeMask;
  if (a == kNoDirection) return 0;
  int64_t sum = 0;
  int64_t count = 0;
  for (int py = std::max(0, y - radius); py <= std::min(height - 1, y + radius); ++py) {
    for (int px = std::max(0, x - radius); px <= std::min(width - 1, x + radius); ++px) {
      const int c = rows[py][px] & kCodeMask;
      if (c == kNoDirection) continue;
      sum += CodeDifference(a, c);
      ++count;
    }
  }
  if (count == 0) return 0;
  return int(std::clamp<int64_t>(sum * 255 / (count * 60), 0, 255));
}

inline void SixteenDisagreements(const uint8_t* const* rows, int y, int x, int* values) {
  for (int i = 0; i < 16; ++i) {
    const int b = rows[y][x + i] & kCodeMask;
    int sum = 0;
    for (int v = y - 2; v <= y + 2 && b != kNoDirection; ++v) {
      for (int u = x + i - 2; u <= x + i + 2; ++u) {
        const int c = rows[v][u] & kCodeMask;
        if (c != kNoDirection) sum += CodeDifference(b, c);
      }
    }
    values[i] = sum;
  }
}

inline uint64_t CrossingMask(const uint8_t* above, const uint8_t* row, const uint8_t* below,
                             int count, uint8_t wanted, uint8_t ignored) {
  uint64_t mask = 0;
  for (int i = 0; i < count; ++i) {
    const int number = CrossingNumber(above + i, row + i, below + i);
    if (number >= 0 && (number | ignored) == wanted) mask |= uint64_t{1} << i;
  }
  return mask;
}

}  // namespace plain

inline constexpr PointKernels kPlainPointKernels = {
    .orientation_deviation = plain::OrientationDeviation,
    .sixteen_disagreements = plain::SixteenDisagreements,
    .crossing_mask = plain::CrossingMask,
};

}  // namespace zentrova::kernels
