// How the ridge density of a pixel is scaled: the share of edge pixels of
// its window, taken with a multiplier instead of a division, and the factor
// of its direction code.
#pragma once

#include <cstdint>

namespace zentrova {

// Percentage by which the measured ridge density of a pixel is scaled for its
// direction code (diagonal ridges cross more pixel edges than straight ones):
// 78 + 22 x cos^2(2 theta), rounded half up. A pixel without direction (any
// code outside 0..119) uses 100.
int DensityDirectionFactor(int code);

// The share of edge pixels 255 x edges / counted of a window of at most
// kEdgeShareLimit pixels is (edges x EdgeShareMultiplier(counted)) >>
// kEdgeShareShift, exactly, for every 0 <= edges <= counted, with the product
// inside 32 bits. The multiplier is ceil(255 x 2^24 / counted).
inline constexpr int kEdgeShareShift = 24;
inline constexpr int64_t kEdgeShareLimit = 4096;

// The excess of (edges x multiplier) / 2^24 over 255 x edges / counted is
// below edges / 2^24, less than 1 / counted while edges x counted < 2^24, so
// it never carries the quotient past the next whole number; edges =
// counted = 2^12 gives 255 exactly.
inline uint32_t EdgeShareMultiplier(int64_t counted) {
  const uint64_t scaled = uint64_t{255} << kEdgeShareShift;
  return uint32_t((scaled + uint64_t(counted) - 1) / uint64_t(counted));
}

}  // namespace zentrova
