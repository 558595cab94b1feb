// Row kernels of the two binarisations: against the mean of a window chosen
// per pixel by the ridge density, and against the midpoint of two local
// means.
#pragma once

#include <cstdint>

#include "image/orientation_codes.h"
#include "image/mean_reciprocal.h"

namespace zentrova::kernels {

// Per window size (small, middle, large): the window sums of a row and the
// pixel counts of the windows.
template <class Sum>
struct DensityWindows {
  const Sum* sums[3];
  const Sum* counts[3];
};

struct BinarizeKernels {
  // out[x] = 0 where (old[x] + 1) x count <= sum, else 255, with the sums
  // and counts of the small window where steer[x] >= upper, of the middle
  // one where steer[x] >= lower, else of the large one; background pixels
  // (codes) keep their old value.
  void (*by_density)(uint8_t* out, const uint8_t* old_values, const uint8_t* steer,
                     const uint8_t* codes, const DensityWindows<int32_t>& windows, int width,
                     int upper, int lower);
  // The same from 16-bit sums and counts of windows of at most 255 pixels,
  // upper and lower within 0 .. 256.
  void (*by_density_narrow)(uint8_t* out, const uint8_t* old_values, const uint8_t* steer,
                            const uint8_t* codes, const DensityWindows<uint16_t>& windows,
                            int width, uint16_t upper, uint16_t lower);
  // out[x] = 255 where in[x] reaches the midpoint (truncated) of the two
  // means or the pixel is background (codes), else 0.
  void (*by_means)(uint8_t* out, const uint8_t* in, const uint8_t* codes,
                   const int32_t* small_means, const int32_t* large_means, int width);
  // The same with each mean (sum x multiplier) >> MeanReciprocal::kNarrowShift.
  void (*by_narrow_means)(uint8_t* out, const uint8_t* in, const uint8_t* codes,
                          const uint16_t* small_sums, const uint16_t* large_sums,
                          const uint32_t* small_multipliers, const uint32_t* large_multipliers,
                          int width);
};

namespace plain {

// A pixel is below the truncated mean sum / count of its window exactly when
// (pixel + 1) x count <= sum, so no mean is divided out. Every candidate is
// loaded, so that the choice is a select on vectors.
template <class Sum, class Level>
[[gnu::always_inline]] inline void ByDensity(uint8_t* __restrict out,
                                             const uint8_t* __restrict old_values,
                                             const uint8_t* __restrict steer,
                                             const uint8_t* __restrict codes,
                                             const DensityWindows<Sum>& windows, int width,
                                             Level upper, Level lower) {
  const Sum* __restrict small_sums = windows.sums[0];
  const Sum* __restrict middle_sums = windows.sums[1];
  const Sum* __restrict large_sums = windows.sums[2];
  const Sum* __restrict small_counts = windows.counts[0];
  const Sum* __restrict middle_counts = windows.counts[1];
  const Sum* __restrict large_counts = windows.counts[2];
  for (int x = 0; x < width; ++x) {
    const Sum sums[3] = {small_sums[x], middle_sums[x], large_sums[x]};
    const Sum counts[3] = {small_counts[x], middle_counts[x], large_counts[x]};
    const Level d = steer[x];
    const Sum sum = d >= upper ? sums[0] : d >= lower ? sums[1] : sums[2];
    const Sum count = d >= upper ? counts[0] : d >= lower ? counts[1] : counts[2];
    // At most 256 x 255 for narrow windows: 16-bit lanes hold it.
    const Sum limit = Sum((old_values[x] + 1) * count);
    const uint8_t binary = limit <= sum ? 0 : 255;
    out[x] = (codes[x] & kBackgroundBit) ? old_values[x] : binary;
  }
}

[[gnu::always_inline]] inline void ByDensityWide(uint8_t* out, const uint8_t* old_values,
                                                 const uint8_t* steer, const uint8_t* codes,
                                                 const DensityWindows<int32_t>& windows, int width,
                                                 int upper, int lower) {
  ByDensity<int32_t, int>(out, old_values, steer, codes, windows, width, upper, lower);
}

[[gnu::always_inline]] inline void ByDensityNarrow(uint8_t* out, const uint8_t* old_values,
                                                   const uint8_t* steer, const uint8_t* codes,
                                                   const DensityWindows<uint16_t>& windows,
                                                   int width, uint16_t upper, uint16_t lower) {
  ByDensity<uint16_t, uint16_t>(out, old_values, steer, codes, windows, width, upper, lower);
}

[[gnu::always_inline]] inline void ByMeans(uint8_t* __restrict out, const uint8_t* __restrict in,
                                           const uint8_t* __restrict codes,
                                           const int32_t* __restrict small_means,
                                           const int32_t* __restrict large_means, int width) {
  for (int x = 0; x < width; ++x) {
    // Means are never negative, so the halving is a shift.
    const int32_t threshold = (small_means[x] + large_means[x]) >> 1;
    const uint8_t white = uint8_t((codes[x] >> 7) | (in[x] >= threshold ? 1 : 0));
    out[x] = uint8_t(0 - white);
  }
}

[[gnu::always_inline]] inline void ByNarrowMeans(
    uint8_t* __restrict out, const uint8_t* __restrict in, const uint8_t* __restrict codes,
    const uint16_t* __restrict small_sums, const uint16_t* __restrict large_sums,
    const uint32_t* __restrict small_multipliers, const uint32_t* __restrict large_multipliers,
    int width) {
  for (int x = 0; x < width; ++x) {
    const uint32_t small_mean =
        (uint32_t{small_sums[x]} * small_multipliers[x]) >> MeanReciprocal::kNarrowShift;
    const uint32_t large_mean =
        (uint32_t{large_sums[x]} * large_multipliers[x]) >> MeanReciprocal::kNarrowShift;
    const uint32_t threshold = (small_mean + large_mean) >> 1;
    const uint8_t white = uint8_t((codes[x] >> 7) | (in[x] >= threshold ? 1 : 0));
    out[x] = uint8_t(0 - white);
  }
}

}  // namespace plain

inline constexpr BinarizeKernels kPlainBinarizeKernels = {
    .by_density = plain::ByDensityWide,
    .by_density_narrow = plain::ByDensityNarrow,
    .by_means = plain::ByMeans,
    .by_narrow_means = plain::ByNarrowMeans,
};

}  // namespace zentrova::kernels
