// Row kernels of the contrast stretch: the deviation of a local mean from
// the source, and the stretch between the local bounds.
#pragma once

#include <algorithm>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "image/bounded_quotient.h"

namespace zentrova {

// The stretched value offset x 255 / spread, truncated, for 0 <= offset <=
// spread <= 255 (255 for spread 0), by restoring steps in 16-bit lanes.
// After the top quotient bit the dividend is below spread x 2^7 < 2^15, so
// the other seven steps compare signed lanes, a single instruction on every
// vector unit.
[[gnu::always_inline]] inline uint16_t StretchQuotient(uint16_t offset, uint16_t spread) {
  const uint16_t dividend = uint16_t(offset * 255);
  const uint16_t top_step = uint16_t(spread << 7);
  const bool top_bit = dividend >= top_step;
  const int16_t rest = int16_t(dividend - (top_bit ? top_step : 0));
  return uint16_t((top_bit ? 128 : 0) | BoundedQuotient<7>(rest, int16_t(spread)));
}

namespace kernels {

struct ContrastKernels {
  // out[x] = |mean[x] - source[x]|.
  void (*deviation_row)(const uint8_t* mean, const uint8_t* source, int width, uint8_t* out);
  // Rewrites a row of local means v into the stretched source: with g the
  // deviation (0 .. 255), the source clamped to lo = max(v - g, 0) .. hi =
  // min(v + g, 255) and stretched to 0 .. 255, or left as the source where
  // hi - lo <= flat_spread (a flat pixel). Returns the number of flat pixels.
  int (*stretch_row)(uint8_t* row, const uint8_t* source, const int32_t* deviation, int width,
                     int16_t flat_spread);
};

namespace plain {

[[gnu::always_inline]] inline void DeviationRow(const uint8_t* __restrict mean,
                                                const uint8_t* __restrict source, int width,
                                                uint8_t* __restrict out) {
  for (int x = 0; x < width; ++x)
    out[x] = uint8_t(mean[x] > source[x] ? mean[x] - source[x] : source[x] - mean[x]);
}

// Clamping the source to lo .. hi first makes the stretch give 0 at or
// below lo and 255 at or above hi, so every pixel takes the same steps.
[[gnu::always_inline]] inline int StretchRow(uint8_t* row, const uint8_t* __restrict source,
                                             const int32_t* __restrict deviation, int width,
                                             int16_t flat_spread) {
  int flat = 0;
  for (int x = 0; x < width; ++x) {
    const int16_t v = row[x];
    const int16_t g = int16_t(deviation[x]);
    const int16_t lo = std::max<int16_t>(int16_t(v - g), 0);
    const int16_t hi = std::min<int16_t>(int16_t(v + g), 255);
    const int16_t spread = int16_t(hi - lo);
    const int16_t offset = std::clamp<int16_t>(int16_t(source[x] - lo), 0, spread);
    const uint16_t stretched = StretchQuotient(uint16_t(offset), uint16_t(spread));
    const bool is_flat = spread <= flat_spread;
    flat += is_flat;
    row[x] = is_flat ? source[x] : uint8_t(stretched);
  }
  return flat;
}

}  // namespace plain

inline constexpr ContrastKernels kPlainContrastKernels = {
    .deviation_row = plain::DeviationRow,
    .stretch_row = plain::StretchRow,
};

}  // namespace kernels
}  // namespace zentrova
