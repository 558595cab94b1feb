void ByDensity(uint8_t* out, const uint8_t* old_values, const uint8_t* steer, const uint8_t* codes,
               const DensityWindows<int32_t>& windows, int width, int upper, int lower) {
  plain::ByDensityWide(out, old_values, steer, codes, windows, width, upper, lower);
}

void ByDensityNarrow(uint8_t* out, const uint8_t* old_values, const uint8_t* steer,
                     const uint8_t* codes, const DensityWindows<uint16_t>& windows, int width,
                     uint16_t upper, uint16_t lower) {
  plain::ByDensityNarrow(out, old_values, steer, codes, windows, width, upper, lower);
}

void ByMeans(uint8_t* out, const uint8_t* in, const uint8_t* codes, const int32_t* small_means,
             const int32_t* large_means, int width) {
  plain::ByMeans(out, in, codes, small_means, large_means, width);
}

void ByNarrowMeans(uint8_t* out, const uint8_t* in, const uint8_t* codes,
                   const uint16_t* small_sums, const uint16_t* large_sums,
                   const uint32_t* small_multipliers, const uint32_t* large_multipliers,
                   int width) {
  plain::ByNarrowMeans(out, in, codes, small_sums, large_sums, small_multipliers, large_multipliers,
                       width);
}

constexpr BinarizeKernels kBinarizeKernels = {
    .by_density = ByDensity,
    .by_density_narrow = ByDensityNarrow,
    .by_means = ByMeans,
    .by_narrow_means = ByNarrowMeans,
};
