// A register of pixels at a time, every test an equality (a single compare
// on every vector unit). The last group, when the width is not a whole
// number of groups, overlaps the one before it: it is worked out first from
// the levels as they came, and stored last, so that its pixels come out the
// same as from the group before.
using LevelBytes = uint8_t __attribute__((vector_size(kVectorBytes)));
constexpr int kLevelLanes = int(kVectorBytes);

struct LevelGroup {
  LevelBytes codes, levels, smoothed, pending;
};

[[gnu::always_inline]] inline LevelGroup PassGroup(const uint8_t* codes, const uint8_t* levels,
                                                   int x) {
  LevelBytes code, level;
  std::memcpy(&code, codes + x, sizeof code);
  std::memcpy(&level, levels + x, sizeof level);
  const LevelBytes zero{};
  const LevelBytes low = level & kSmoothingLevelMask;
  // All ones where the pixel takes this pass.
  const LevelBytes active = LevelBytes((code & kBackgroundBit) == zero) & LevelBytes(low != zero);
  const LevelBytes row_code = (active & (code & kCodeMask)) | (~active & kKeepPixel);
  return {row_code, level + active, active, active & LevelBytes((low & 6) != zero)};
}

RowPass CodesForPass(const uint8_t* __restrict codes, uint8_t* __restrict levels,
                     uint8_t* __restrict row_codes, int width) {
  if (width < kLevelLanes) {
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
  const int last = width - kLevelLanes;
  const LevelGroup tail = PassGroup(codes, levels, last);
  LevelBytes smoothed = tail.smoothed, pending = tail.pending;
  for (int x = 0; x + kLevelLanes <= width; x += kLevelLanes) {
    const LevelGroup group = PassGroup(codes, levels, x);
    std::memcpy(row_codes + x, &group.codes, sizeof group.codes);
    std::memcpy(levels + x, &group.levels, sizeof group.levels);
    smoothed |= group.smoothed;
    pending |= group.pending;
  }
  std::memcpy(row_codes + last, &tail.codes, sizeof tail.codes);
  std::memcpy(levels + last, &tail.levels, sizeof tail.levels);
  uint8_t any_smoothed = 0, any_pending = 0;
  for (int i = 0; i < kLevelLanes; ++i) {
    any_smoothed |= smoothed[i];
    any_pending |= pending[i];
  }
  return {any_smoothed != 0, any_pending != 0};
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
