// Row kernels of the window engine (image/window_sums.h): the running sums
// down and across the rows. The 16-bit kernels wrap modulo 2^16 and the
// 32-bit ones modulo 2^32 on the way; every result the engine keeps is a
// difference that fits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
// The diagonal energies' multiply-high, where the vector extensions have no
// form for it.
#include <immintrin.h>
#endif

#include "image/lane_order.h"
#include "image/mean_reciprocal.h"

namespace zentrova::kernels {

struct WindowKernels {
  // 16-bit lanes (the narrow engine).
  // out[i] = values[0] + ... + values[i].
  void (*running_totals)(const uint16_t* values, int n, uint16_t* out);
  // The same of bytes: out[i] = values[0] + ... + values[i] (mod 2^16).
  void (*running_totals_of_bytes)(const uint8_t* values, int n, uint16_t* out);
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
  // out[x] = columns[x - reach] + ... + columns[x + reach] for x = 0 .. n - 1,
  // columns -reach - 1 .. -1 being 0, worked out as a running sum: each
  // window the one before plus the column entering it minus the one leaving
  // it (the same kernel as the difference window's, on one plane).
  void (*slide_across)(const int32_t* columns, int reach, int n, int32_t* out);
  // sums[i] = (sums[i] x multipliers[i]) >> MeanReciprocal::kNarrowShift, in
  // 32 bits (sums of windows of at most 256 pixels), or >> shift in 64 bits.
  void (*narrow_means)(const uint32_t* multipliers, int n, int32_t* sums);
  void (*wide_means)(const uint32_t* multipliers, int shift, int n, int32_t* sums);
  // The box mean's output rows: out[x] = means[x] narrowed to a byte (means
  // of bytes, 0 .. 255); or out[x] = (sums[x] x multipliers[x]) >>
  // MeanReciprocal::kNarrowShift from 16-bit window sums.
  void (*store_means)(uint8_t* out, const int32_t* means, int width);
  void (*store_narrow_means)(uint8_t* out, const uint16_t* sums, const uint32_t* multipliers,
                             int width);

  // The difference window (extract/enhance/difference_window.h): four term
  // planes t, each a row of column sums, plane t at columns + t x stride,
  // 16-bit where no column sum passes 2^16 - 1, else 32-bit.
  // For x = 1 .. width - 2 of `row` (between rows `above` and `below`): the
  // difference terms |g - b| + |g - a| of pixel g and its neighbours b, a
  // along each of the four directions (across, falling diagonal, down,
  // rising diagonal) into terms[t][x] and onto column x of plane t; the
  // _leaving forms take leaving[t][x] off too.
  void (*enter_terms)(uint16_t* const* terms, uint16_t* columns, int stride, const uint8_t* above,
                      const uint8_t* row, const uint8_t* below, int width);
  void (*enter_terms_leaving)(uint16_t* const* terms, uint16_t* columns, int stride,
                              const uint16_t* const* leaving, const uint8_t* above,
                              const uint8_t* row, const uint8_t* below, int width);
  void (*enter_terms_wide)(uint16_t* const* terms, uint32_t* columns, int stride,
                           const uint8_t* above, const uint8_t* row, const uint8_t* below,
                           int width);
  void (*enter_terms_leaving_wide)(uint16_t* const* terms, uint32_t* columns, int stride,
                                   const uint16_t* const* leaving, const uint8_t* above,
                                   const uint8_t* row, const uint8_t* below, int width);
  // out[t][x] = the sum of columns x - reach .. x + reach of plane t, for
  // x = 0 .. n - 1, columns -reach - 1 .. n + reach - 1 of every plane
  // readable (zeros beside the image, or the columns around a span of the
  // row); the energies forms give the diagonal planes 1 and 3 as
  // 71 x sum / 100, for sums below kDiagonalSumLimit.
  void (*slide_terms_across)(const uint16_t* columns, int stride, int reach, int n,
                             int32_t* const* out);
  void (*slide_energies_across)(const uint16_t* columns, int stride, int reach, int n,
                                int32_t* const* out);
  void (*slide_terms_across_wide)(const uint32_t* columns, int stride, int reach, int n,
                                  int32_t* const* out);
  void (*slide_energies_across_wide)(const uint32_t* columns, int stride, int reach, int n,
                                     int32_t* const* out);
};

// The difference terms of a window and the planes they sum into.
inline constexpr int kWindowTerms = 4;

// The energies forms of the slides across hold for window sums below this:
// there 71 x sum / 100 is the high half of sum x kDiagonalMultiplier (a
// 64-bit product), checked for every sum (the first that differs is
// 51130569).
inline constexpr uint32_t kDiagonalSumLimit = uint32_t{3} << 24;
inline constexpr uint32_t kDiagonalMultiplier = 3049426781u;  // ceil(71 x 2^32 / 100)

namespace plain {

inline void RunningTotals(const uint16_t* values, int n, uint16_t* out) {
  uint16_t total = 0;
  for (int i = 0; i < n; ++i) {
    total = uint16_t(total + values[i]);
    out[i] = total;
  }
}

inline void RunningTotalsOfBytes(const uint8_t* values, int n, uint16_t* out) {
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

inline void SlideAcross(const int32_t* columns, int reach, int n, int32_t* out) {
  for (int x = 0; x < n; ++x) {
    uint32_t sum = 0;
    for (int i = x - reach; i <= x + reach; ++i) sum += uint32_t(columns[i]);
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

// |g - b| + |g - a|, at most 2 x 255.
[[gnu::always_inline]] inline uint16_t TermOf(uint8_t g, uint8_t b, uint8_t a) {
  return uint16_t((g > b ? g - b : b - g) + (g > a ? g - a : a - g));
}

template <class Column>
void EnterTermsLeaving(uint16_t* const* terms, Column* columns, int stride,
                       const uint16_t* const* leaving, const uint8_t* above, const uint8_t* row,
                       const uint8_t* below, int width) {
  for (int t = 0; t < kWindowTerms; ++t) {
    // The neighbours of pixel x along term t are pixels x - 1 and x + 1 of
    // the same or the adjacent rows.
    const uint8_t* const before = t == 0 ? row : above;
    const uint8_t* const after = t == 0 ? row : below;
    const int step = t == 0 ? 1 : t == 1 ? 1 : t == 2 ? 0 : -1;
    for (int x = 1; x < width - 1; ++x) {
      const uint16_t term = TermOf(row[x], before[x - step], after[x + step]);
      terms[t][x] = term;
      Column& sum = columns[ptrdiff_t(t) * stride + x];
      sum = Column(sum + term - (leaving ? leaving[t][x] : 0));
    }
  }
}

template <class Column>
void EnterTerms(uint16_t* const* terms, Column* columns, int stride, const uint8_t* above,
                const uint8_t* row, const uint8_t* below, int width) {
  EnterTermsLeaving<Column>(terms, columns, stride, nullptr, above, row, below, width);
}

template <class Column, bool kEnergies>
void SlideTermsAcross(const Column* columns, int stride, int reach, int n, int32_t* const* out) {
  for (int t = 0; t < kWindowTerms; ++t) {
    const Column* plane = columns + ptrdiff_t(t) * stride;
    for (int x = 0; x < n; ++x) {
      uint32_t sum = 0;
      for (int i = x - reach; i <= x + reach; ++i) sum += plane[i];
      out[t][x] = int32_t(kEnergies && t % 2 == 1 ? sum * 71u / 100u : sum);
    }
  }
}

[[gnu::always_inline]] inline void StoreMeans(uint8_t* __restrict out,
                                              const int32_t* __restrict means, int width) {
  for (int x = 0; x < width; ++x) out[x] = uint8_t(means[x]);
}

[[gnu::always_inline]] inline void StoreNarrowMeans(uint8_t* __restrict out,
                                                    const uint16_t* __restrict sums,
                                                    const uint32_t* __restrict multipliers,
                                                    int width) {
  for (int x = 0; x < width; ++x)
    out[x] = uint8_t((uint32_t{sums[x]} * multipliers[x]) >> MeanReciprocal::kNarrowShift);
}

}  // namespace plain

inline constexpr WindowKernels kPlainWindowKernels = {
    .running_totals = plain::RunningTotals,
    .running_totals_of_bytes = plain::RunningTotalsOfBytes,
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
    .store_means = plain::StoreMeans,
    .store_narrow_means = plain::StoreNarrowMeans,
    .enter_terms = plain::EnterTerms<uint16_t>,
    .enter_terms_leaving = plain::EnterTermsLeaving<uint16_t>,
    .enter_terms_wide = plain::EnterTerms<uint32_t>,
    .enter_terms_leaving_wide = plain::EnterTermsLeaving<uint32_t>,
    .slide_terms_across = plain::SlideTermsAcross<uint16_t, false>,
    .slide_energies_across = plain::SlideTermsAcross<uint16_t, true>,
    .slide_terms_across_wide = plain::SlideTermsAcross<uint32_t, false>,
    .slide_energies_across_wide = plain::SlideTermsAcross<uint32_t, true>,
};

}  // namespace zentrova::kernels
