// Division of window sums by their pixel counts through 32-bit reciprocals,
// shared by the window engine and the row kernels that apply them.
#pragma once

#include <cstdint>

namespace zentrova {

// Truncated quotients s / n of window sums 0 <= s <= 255 n by pixel counts
// n, as (s x m) >> shift with a 32-bit multiplier m = 2^shift / n + 1. With
// shift the least for which 255 N^2 < 2^shift (N the largest count of the
// windows), the excess s (m n - 2^shift) / (n 2^shift) stays below 1 / n, so it
// never carries s / n past the next whole number; m fits in 32 bits for every
// n > N / 4 while N < 2^21. Counts up to 256 take the fixed shift 24, where
// s x m itself fits in 32 bits, so vector units multiply it directly.
struct MeanReciprocal {
  static constexpr int kNarrowShift = 24;
  static constexpr int64_t kNarrowLimit = 256;
  static constexpr int64_t kWideLimit = int64_t{1} << 21;
  // The shift for windows of at most `largest` pixels, or 0 when the counts
  // are too large for 32-bit multipliers.
  static int Shift(int64_t largest) {
    if (largest <= kNarrowLimit) return kNarrowShift;
    if (largest >= kWideLimit) return 0;
    int shift = 0;
    while ((int64_t{1} << shift) <= 255 * largest * largest) ++shift;
    return shift;
  }
  static uint32_t Multiplier(int64_t count, int shift) {
    return uint32_t((uint64_t{1} << shift) / uint64_t(count) + 1);
  }
};

}  // namespace zentrova
