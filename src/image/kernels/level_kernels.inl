// Without branches, so that the loop runs over many pixels at once.
RowPass CodesForPass(const uint8_t* __restrict codes, uint8_t* __restrict levels,
                     uint8_t* __restrict row_codes, int width) {
  uint8_t row_smoothed = 0;
  uint8_t row_pending = 0;
  for (int x = 0; x < width; ++x) {
    const uint8_t level = levels[x] & kSmoothingLevelMask;
    const uint8_t active = (codes[x] & kBackgroundBit) == 0 && level != 0;
    row_codes[x] = active ? uint8_t(codes[x] & kCodeMask) : kKeepPixel;
    levels[x] = uint8_t(levels[x] - active);
    row_smoothed |= active;
    row_pending |= uint8_t(active & (level > 1));
  }
  return {row_smoothed != 0, row_pending != 0};
}

void MergeLevels(uint8_t* __restrict codes, uint8_t* __restrict levels,
                 const uint8_t* __restrict fresh, const uint8_t* __restrict coherence,
                 const LevelSteps& table, int n) {
  const LevelSteps steps = table;
  for (int i = 0; i < n; ++i) {
    const uint8_t background = codes[i] & kBackgroundBit;
    codes[i] = uint8_t(background | fresh[i]);
    uint8_t level = steps.base;
#pragma GCC unroll 8
    for (size_t k = 0; k < steps.at.size(); ++k)
      level = uint8_t(level + ((coherence[i] >= steps.at[k]) & steps.weight[k]));
    levels[i] = uint8_t((levels[i] & ~kSmoothingLevelMask) | (background ? 0 : level));
  }
}

constexpr LevelKernels kLevelKernels = {
    .codes_for_pass = CodesForPass,
    .merge_levels = MergeLevels,
};
