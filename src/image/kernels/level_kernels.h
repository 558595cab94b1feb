// Row kernels of the smoothing levels: the codes of one pass of smoothing by
// levels, and the levels of fresh coherences.
#pragma once

#include <array>
#include <cstdint>

#include "image/kernels/oriented_mean_kernels.h"
#include "image/orientation_codes.h"

namespace zentrova {

// The smoothing level of a pixel lives in the low three bits of its density
// byte.
inline constexpr uint8_t kSmoothingLevelMask = 7;

namespace kernels {

// Whether a pass smooths some pixel of a row, and whether some pixel of it
// is still above level 0 after the pass.
struct RowPass {
  bool smoothed;
  bool pending;
};

// A table of levels that never falls as the coherence grows, as a count of
// steps passed: level(f) = base + the number of steps k with f >= at[k]
// (unused steps have weight 0). Levels of 0..7 rise by at most 7 steps.
struct LevelSteps {
  bool rising = true;
  uint8_t base = 0;
  std::array<uint8_t, kSmoothingLevelMask> at{};
  std::array<uint8_t, kSmoothingLevelMask> weight{};
};

struct LevelKernels {
  // The codes of a row for one pass: row_codes[x] = the code (without
  // kBackgroundBit) of every foreground pixel whose level (the low bits of
  // levels[x]) is above 0, whose level is lowered by one; kKeepPixel for the
  // others.
  RowPass (*codes_for_pass)(const uint8_t* codes, uint8_t* levels, uint8_t* row_codes, int width);
  // Fresh codes into the orientation bytes (kBackgroundBit kept); the level
  // bits of the density bytes cleared and, at foreground pixels, set to the
  // level of the coherence by the steps.
  void (*merge_levels)(uint8_t* codes, uint8_t* levels, const uint8_t* fresh,
                       const uint8_t* coherence, const LevelSteps& steps, int width);
};

namespace plain {

inline RowPass CodesForPass(const uint8_t* codes, uint8_t* levels, uint8_t* row_codes, int width) {
  RowPass pass{false, false};
  for (int x = 0; x < width; ++x) {
    const int level = levels[x] & kSmoothingLevelMask;
    row_codes[x] = kKeepPixel;
    if ((codes[x] & kBackgroundBit) != 0 || level == 0) continue;
    row_codes[x] = uint8_t(codes[x] & kCodeMask);
    --levels[x];
    pass.smoothed = true;
    pass.pending = pass.pending || level > 1;
  }
  return pass;
}

inline void MergeLevels(uint8_t* codes, uint8_t* levels, const uint8_t* fresh,
                        const uint8_t* coherence, const LevelSteps& steps, int width) {
  for (int x = 0; x < width; ++x) {
    const bool background = (codes[x] & kBackgroundBit) != 0;
    codes[x] = uint8_t((codes[x] & kBackgroundBit) | fresh[x]);
    int level = steps.base;
    for (size_t k = 0; k < steps.at.size(); ++k)
      if (coherence[x] >= steps.at[k]) level += steps.weight[k];
    levels[x] = uint8_t((levels[x] & ~kSmoothingLevelMask) | (background ? 0 : level));
  }
}

}  // namespace plain

inline constexpr LevelKernels kPlainLevelKernels = {
    .codes_for_pass = plain::CodesForPass,
    .merge_levels = plain::MergeLevels,
};

}  // namespace kernels
}  // namespace zentrova
