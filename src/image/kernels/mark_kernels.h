// Row kernels that mark pixels in the orientation bytes or by them: clear
// directions, the segmentation by majority of clear pixels, and the
// whitening of background pixels.
#pragma once

#include <algorithm>
#include <cstdint>

#include "image/orientation_codes.h"

namespace zentrova::kernels {

struct MarkKernels {
  // clear[x] = 1 where coherence[x] < limit (a clear direction), else 0.
  void (*mark_clear)(const uint8_t* coherence, int width, int limit, uint8_t* clear);
  // Sets kBackgroundBit in marks[x] where clear[x] <= majority.
  void (*mark_unclear)(uint8_t* marks, const int32_t* clear, int width, int32_t majority);
  // The same from 16-bit counts.
  void (*mark_unclear_narrow)(uint8_t* marks, const uint16_t* clear, int width, uint16_t majority);
  // out[x] = 255 where marks[x] has kBackgroundBit; other pixels keep their
  // value.
  void (*whiten_background)(uint8_t* out, const uint8_t* marks, int width);
};

namespace plain {

inline void MarkClear(const uint8_t* coherence, int width, int limit, uint8_t* clear) {
  for (int x = 0; x < width; ++x) clear[x] = coherence[x] < limit ? 1 : 0;
}

template <typename Count>
[[gnu::always_inline]] inline void MarkUnclear(uint8_t* __restrict marks,
                                               const Count* __restrict clear, int width,
                                               Count majority) {
  for (int x = 0; x < width; ++x)
    marks[x] = uint8_t(marks[x] | (clear[x] > majority ? 0 : kBackgroundBit));
}

inline void MarkUnclearWide(uint8_t* marks, const int32_t* clear, int width, int32_t majority) {
  MarkUnclear<int32_t>(marks, clear, width, majority);
}

inline void MarkUnclearNarrow(uint8_t* marks, const uint16_t* clear, int width, uint16_t majority) {
  MarkUnclear<uint16_t>(marks, clear, width, majority);
}

inline void WhitenBackground(uint8_t* out, const uint8_t* marks, int width) {
  for (int x = 0; x < width; ++x)
    if (marks[x] & kBackgroundBit) out[x] = 255;
}

}  // namespace plain

inline constexpr MarkKernels kPlainMarkKernels = {
    .mark_clear = plain::MarkClear,
    .mark_unclear = plain::MarkUnclearWide,
    .mark_unclear_narrow = plain::MarkUnclearNarrow,
    .whiten_background = plain::WhitenBackground,
};

}  // namespace zentrova::kernels
