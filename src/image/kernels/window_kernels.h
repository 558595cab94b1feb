// Row kernels of the window engine (image/window_sums.h): the running sums
// down and across the rows. The 16-bit kernels wrap modulo 2^16 and the
// 32-bit ones modulo 2^32 on the way; every result the engine keeps is a
// difference that fits.
#pragma once

#include <cstdint>
#include <cstring>

#include "image/lane_order.h"
#include "image/window_sums.h"

namespace zentrova::kernels {

struct WindowKernels {
  // 16-bit lanes (the narrow engine).
  // out[i] = values[i].
  void (*widen)(const uint8_t* values, int n, uint16_t* out);
  // out[i] = values[0] + ... + values[i].
  void (*running_totals)(const uint16_t* values, int n, uint16_t* out);
  // out[x] = totals[x + span] - totals[x]: the sum of the span values after
  // each running total.
  void (*span_sums)(const uint16_t* totals, int span, int n, uint16_t* out);
  // sums[i] += entering[i]; sums[i] -= leaving[i]; both.
  void (*add_words)(uint16_t* sums, const uint16_t* entering, int n);
  void (*subtract_words)(uint16_t* sums, const uint16_t* leaving, int n);
  void (*replace_words)(uint16_t* sums, const uint16_t* leaving, const uint16_t* entering, int n);

  // 32-bit lanes (the wide engine).
  // columns[i] += values[i]; columns[i] -= values[i]; both.
  void (*add_bytes)(int32_t* columns, const uint8_t* values, int n);
  void (*subtract_bytes)(int32_t* columns, const uint8_t* values, int n);
  void (*replace_bytes)(int32_t* columns, const uint8_t* leaving, const uint8_t* entering, int n);
  // out[x] = columns[x + 1] + ... + columns[x + span] for x = 0 .. n - 1,
  // columns[0] being 0 (the column before the first window), worked out as a
  // running sum: each window the one before plus the column entering it
  // minus the one leaving it.
  void (*slide_across)(const int32_t* columns, int span, int n, int32_t* out);
  // sums[i] = (sums[i] x multipliers[i]) >> MeanReciprocal::kNarrowShift, in
  // 32 bits (sums of windows of at most 256 pixels), or >> shift in 64 bits.
  void (*narrow_means)(const uint32_t* multipliers, int n, int32_t* sums);
  void (*wide_means)(const uint32_t* multipliers, int shift, int n, int32_t* sums);
};

namespace plain {

[[gnu::always_inline]] inline void Widen(const uint8_t* __restrict values, int n,
                                         uint16_t* __restrict out) {
  for (int i = 0; i < n; ++i) out[i] = values[i];
}

inline void RunningTotals(const uint16_t* values, int n, uint16_t* out) {
  uint16_t total = 0;
  for (int i = 0; i < n; ++i) {
    total = uint16_t(total + values[i]);
    out[i] = total;
  }
}

[[gnu::always_inline]] inline void SpanSums(const uint16_t* __restrict totals, int span, int n,
                                            uint16_t* __restrict out) {
  for (int x = 0; x < n; ++x) out[x] = uint16_t(totals[x + span] - totals[x]);
}

[[gnu::always_inline]] inline void AddWords(uint16_t* __restrict sums,
                                            const uint16_t* __restrict entering, int n) {
  for (int i = 0; i < n; ++i) sums[i] = uint16_t(sums[i] + entering[i]);
}

[[gnu::always_inline]] inline void SubtractWords(uint16_t* __restrict sums,
                                                 const uint16_t* __restrict leaving, int n) {
  for (int i = 0; i < n; ++i) sums[i] = uint16_t(sums[i] - leaving[i]);
}

[[gnu::always_inline]] inline void ReplaceWords(uint16_t* __restrict sums,
                                                const uint16_t* __restrict leaving,
                                                const uint16_t* __restrict entering, int n) {
  for (int i = 0; i < n; ++i) sums[i] = uint16_t(sums[i] + entering[i] - leaving[i]);
}

[[gnu::always_inline]] inline void AddBytes(int32_t* __restrict columns,
                                            const uint8_t* __restrict values, int n) {
  for (int i = 0; i < n; ++i) columns[i] += values[i];
}

[[gnu::always_inline]] inline void SubtractBytes(int32_t* __restrict columns,
                                                 const uint8_t* __restrict values, int n) {
  for (int i = 0; i < n; ++i) columns[i] -= values[i];
}

[[gnu::always_inline]] inline void ReplaceBytes(int32_t* __restrict columns,
                                                const uint8_t* __restrict leaving,
                                                const uint8_t* __restrict entering, int n) {
  for (int i = 0; i < n; ++i) columns[i] += int32_t(entering[i]) - int32_t(leaving[i]);
}

inline void SlideAcross(const int32_t* columns, int span, int n, int32_t* out) {
  for (int x = 0; x < n; ++x) {
    uint32_t sum = 0;
    for (int i = x + 1; i <= x + span; ++i) sum += uint32_t(columns[i]);
    out[x] = int32_t(sum);
  }
}

[[gnu::always_inline]] inline void NarrowMeans(const uint32_t* __restrict multipliers, int n,
                                               int32_t* __restrict sums) {
  for (int i = 0; i < n; ++i)
    sums[i] = int32_t((uint32_t(sums[i]) * multipliers[i]) >> MeanReciprocal::kNarrowShift);
}

[[gnu::always_inline]] inline void WideMeans(const uint32_t* __restrict multipliers, int shift,
                                             int n, int32_t* __restrict sums) {
  for (int i = 0; i < n; ++i)
    sums[i] = int32_t((uint64_t(uint32_t(sums[i])) * multipliers[i]) >> shift);
}

}  // namespace plain

inline constexpr WindowKernels kPlainWindowKernels = {
    .widen = plain::Widen,
    .running_totals = plain::RunningTotals,
    .span_sums = plain::SpanSums,
    .add_words = plain::AddWords,
    .subtract_words = plain::SubtractWords,
    .replace_words = plain::ReplaceWords,
    .add_bytes = plain::AddBytes,
    .subtract_bytes = plain::SubtractBytes,
    .replace_bytes = plain::ReplaceBytes,
    .slide_across = plain::SlideAcross,
    .narrow_means = plain::NarrowMeans,
    .wide_means = plain::WideMeans,
};

}  // namespace zentrova::kernels
