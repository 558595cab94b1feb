#include "extract/enhance/difference_window.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <type_traits>

#include "image/lane_order.h"
#include "image/vector_clones.h"

namespace zentrova {

std::optional<DifferenceWindow> DifferenceWindow::New(int width, int height, int half,
                                                      Workspace& workspace) {
  DifferenceWindow window;
  window.width_ = width;
  window.height_ = height;
  window.half_ = std::clamp(half, 0, std::max(width, height));
  window.reach_ = std::min(window.half_, width);
  window.stride_ = width + 2 * window.reach_ + 1;
  // A row leaves the window 2h + 1 rows after it entered.
  window.ring_rows_ = std::clamp(2 * window.half_ + 2, 1, std::max(height, 1));
  const size_t row_size = static_cast<size_t>(width) * kDifferenceTerms;
  const size_t columns = size_t(window.stride_) * kDifferenceTerms;
  // A column of the window holds at most 2h + 1 rows with terms.
  const int64_t column_rows =
      std::min<int64_t>(2 * int64_t{window.half_} + 1, std::max(height - 2, 0));
  if (2 * 255 * column_rows <= UINT16_MAX) {
    window.narrow_ = workspace.TakeZeroed<uint16_t>(columns);
  } else {
    window.wide_ = workspace.TakeZeroed<uint32_t>(columns);
  }
  // Border columns have no terms and stay zero in every ring row.
  window.terms_ = workspace.TakeZeroed<uint16_t>(row_size * size_t(window.ring_rows_));
  if ((!window.narrow_ && !window.wide_) || !window.terms_) return std::nullopt;
  return window;
}

namespace {

using TermRows = std::array<uint16_t*, kDifferenceTerms>;

// |g - b| + |g - a|, at most 2 x 255.
[[gnu::always_inline]] inline uint16_t TermOf(uint8_t g, uint8_t b, uint8_t a) {
  return uint16_t(std::abs(g - b) + std::abs(g - a));
}

// For i = 0 .. n-1: the term of g = centre[i] and its neighbours b =
// before[i], a = after[i] into terms[i], and added to columns[i], with
// leaving[i] taken off when a row leaves the window. Column sums wrap in
// their unsigned width on the way; the sums themselves fit.
template <class Column, bool kLeaving>
[[gnu::always_inline]] inline void EnterTermByPixel(uint16_t* __restrict terms,
                                                    Column* __restrict columns,
                                                    const uint16_t* __restrict leaving,
                                                    const uint8_t* __restrict centre,
                                                    const uint8_t* __restrict before,
                                                    const uint8_t* __restrict after, int n) {
  for (int i = 0; i < n; ++i) {
    const uint16_t term = TermOf(centre[i], before[i], after[i]);
    terms[i] = term;
    columns[i] = Column(columns[i] + term - (kLeaving ? leaving[i] : 0));
  }
}

// Sixteen pixels in 16-bit lanes: bytes widened, terms, column sums. Vectors
// pass by value only into helpers that are always inlined into a row
// function, so the calling convention of vector arguments (which differs
// between the baseline and the AVX2 build of that function) never applies.
#pragma GCC diagnostic ignored "-Wpsabi"
constexpr int kWords = 16;
using Words = int16_t __attribute__((vector_size(2 * kWords)));
// Column sums wrap in 16 bits on the way: unsigned lanes.
using UnsignedWords = uint16_t __attribute__((vector_size(2 * kWords)));
using WordBytes = uint8_t __attribute__((vector_size(kWords)));

using WordPairs = uint8_t __attribute__((vector_size(2 * kWords)));
[[gnu::always_inline]] inline void LoadWords(Words& v, const uint8_t* p) {
  WordBytes bytes;
  std::memcpy(&bytes, p, sizeof bytes);
  // Each byte beside a zero, on the low side of its 16-bit lane wherever the
  // machine keeps it (a single widening step, where a conversion takes
  // several).
  const WordPairs spread = ZeroExtendedParts<2>(bytes);
  std::memcpy(&v, &spread, sizeof v);
}
template <class Vector>
[[gnu::always_inline]] inline void LoadWords(Vector& v, const uint16_t* p) {
  std::memcpy(&v, p, sizeof v);
}
template <class Vector>
[[gnu::always_inline]] inline void StoreWords(uint16_t* p, const Vector& v) {
  std::memcpy(p, &v, sizeof v);
}

// |g - v| lane by lane: bytes differ by at most 255, the distances of
// signed 16-bit lanes.
[[gnu::always_inline]] inline Words Distance(const Words& g, const Words& v) {
  const Words d = g - v;
  return d < 0 ? -d : d;
}

// Sixteen pixels from index i of the four terms of a row (pixels i + 1 ..
// i + 16 of the image row): the terms into the ring row, onto the column
// sums, with the leaving row's taken off. Lanes below `from` are left out
// of the column sums (pixels a group before added already); their terms are
// written again, unchanged.
template <bool kLeaving>
[[gnu::always_inline]] inline void EnterGroup(const TermRows& terms, uint16_t* columns, int stride,
                                              const TermRows& leaving, const uint8_t* above,
                                              const uint8_t* row, const uint8_t* below, int i,
                                              int from) {
  Words g, left, right, up_left, up, up_right, down_left, down, down_right;
  LoadWords(g, row + i + 1);
  LoadWords(left, row + i);
  LoadWords(right, row + i + 2);
  LoadWords(up_left, above + i);
  LoadWords(up, above + i + 1);
  LoadWords(up_right, above + i + 2);
  LoadWords(down_left, below + i);
  LoadWords(down, below + i + 1);
  LoadWords(down_right, below + i + 2);
  const Words term[kDifferenceTerms] = {
      Distance(g, left) + Distance(g, right), Distance(g, up_left) + Distance(g, down_right),
      Distance(g, up) + Distance(g, down), Distance(g, up_right) + Distance(g, down_left)};
  const Words lane = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  const UnsignedWords fresh = UnsignedWords(lane >= Words{} + int16_t(from));
#pragma GCC unroll 4
  for (int t = 0; t < kDifferenceTerms; ++t) {
    StoreWords(terms[t] + i + 1, term[t]);
    UnsignedWords change = UnsignedWords(term[t]);
    if constexpr (kLeaving) {
      UnsignedWords off;
      LoadWords(off, leaving[t] + i + 1);
      change -= off;
    }
    uint16_t* const sums_at = columns + t * stride + i + 1;
    UnsignedWords sums;
    LoadWords(sums, sums_at);
    sums += from == 0 ? change : change & fresh;
    StoreWords(sums_at, sums);
  }
}

// The four terms of pixels 1 .. W-2 of `row` (each at most 2 x 255) into
// `terms` and onto the column sums (plane t at columns + t x stride), with
// the terms of the row leaving the window, if any, taken off.
template <class Column, bool kLeaving>
[[gnu::always_inline]] inline void EnterRowByPixel(const TermRows& terms, Column* columns,
                                                   int stride, const TermRows& leaving,
                                                   const uint8_t* above, const uint8_t* row,
                                                   const uint8_t* below, int width) {
  const int n = width - 2;
  // Pixel x sits at index x - 1; its neighbours along each term are the
  // pixels x - 1 and x + 1 of the same or the adjacent rows.
  const uint8_t* const before[kDifferenceTerms] = {row, above, above + 1, above + 2};
  const uint8_t* const after[kDifferenceTerms] = {row + 2, below + 2, below + 1, below};
  for (int t = 0; t < kDifferenceTerms; ++t) {
    EnterTermByPixel<Column, kLeaving>(terms[t] + 1, columns + t * stride + 1,
                                       leaving[t] + (kLeaving ? 1 : 0), row + 1, before[t],
                                       after[t], n);
  }
}

// As EnterRowByPixel; 16-bit column sums take rows of 16 pixels or more
// sixteen at a time, all four terms together, the last group moved back to
// end at the row's end and adding only its pixels not added yet, so that no
// pixel takes a scalar tail.
template <class Column, bool kLeaving>
[[gnu::always_inline]] inline void EnterRow(const TermRows& terms, Column* columns, int stride,
                                            const TermRows& leaving, const uint8_t* above,
                                            const uint8_t* row, const uint8_t* below, int width) {
  const int n = width - 2;
  if constexpr (std::is_same_v<Column, uint16_t>) {
    if (n >= kWords) {
      // Local copies of the row pointers, which the stores cannot change.
      const TermRows into = terms, off = leaving;
      int i = 0;
      for (; i + kWords <= n; i += kWords)
        EnterGroup<kLeaving>(into, columns, stride, off, above, row, below, i, 0);
      if (i < n) {
        const int last = n - kWords;
        EnterGroup<kLeaving>(into, columns, stride, off, above, row, below, last, i - last);
      }
      return;
    }
  }
  EnterRowByPixel<Column, kLeaving>(terms, columns, stride, leaving, above, row, below, width);
}

// The entry points below come in both column widths; each is compiled for
// AVX2 too.
#define ZENTROVA_ENTER_ROW(Column)                                                                \
  ZENTROVA_VECTOR_CLONES                                                                          \
  void EnterAndLeave(const TermRows& terms, Column* columns, int stride, const TermRows& leaving, \
                     const uint8_t* above, const uint8_t* row, const uint8_t* below, int width) { \
    EnterRow<Column, true>(terms, columns, stride, leaving, above, row, below, width);            \
  }                                                                                               \
  ZENTROVA_VECTOR_CLONES                                                                          \
  void EnterOnly(const TermRows& terms, Column* columns, int stride, const uint8_t* above,        \
                 const uint8_t* row, const uint8_t* below, int width) {                           \
    EnterRow<Column, false>(terms, columns, stride, TermRows{}, above, row, below, width);        \
  }
ZENTROVA_ENTER_ROW(uint16_t)
ZENTROVA_ENTER_ROW(uint32_t)
#undef ZENTROVA_ENTER_ROW

// columns -= leaving over n values (only the last rows of an image, whose
// windows lose rows without gaining any).
template <class Column>
void LeaveColumns(Column* __restrict columns, const uint16_t* __restrict leaving, int n) {
  for (int i = 0; i < n; ++i) columns[i] = Column(columns[i] - leaving[i]);
}

// Eight 32-bit lanes, unsigned so that the running sums wrap rather than
// overflow on the way (the window sums themselves fit).
using Lanes = uint32_t __attribute__((vector_size(32)));
using Pairs = uint64_t __attribute__((vector_size(32)));
// Lanes 2, 3 of each half of four, and the upper half.
constexpr Lanes kUpperPairs = {0, 0, ~0u, ~0u, 0, 0, ~0u, ~0u};
constexpr Lanes kUpperHalf = {0, 0, 0, 0, ~0u, ~0u, ~0u, ~0u};
using Narrow8 = uint16_t __attribute__((vector_size(16)));
using Narrow16 = uint16_t __attribute__((vector_size(32)));

// Eight column sums from p into 32-bit lanes (written through a reference:
// vector values never cross a call between the baseline and the AVX2 build).
[[gnu::always_inline]] inline void LoadLanes(Lanes& v, const uint32_t* p) {
  std::memcpy(&v, p, sizeof v);
}
[[gnu::always_inline]] inline void LoadLanes(Lanes& v, const uint16_t* p) {
  Narrow8 narrow;
  std::memcpy(&narrow, p, sizeof narrow);
  // Each sum beside a zero, on the low side of its 32-bit lane wherever the
  // machine keeps it.
  const Narrow16 spread = ZeroExtendedParts<2>(narrow);
  std::memcpy(&v, &spread, sizeof v);
}

// out[t][x] = plane t of columns at x - reach .. x + reach, for x = 0 ..
// n-1, plane t starting at columns + t x stride. Each sum is the previous
// one plus the column entering the window minus the one leaving it, summed
// along the row eight at a time, so that only the carry from one group of
// eight to the next is a chain; the four planes side by side so that their
// chains overlap.
// With kEnergies the diagonal planes 1 and 3 take 71 x sum / 100 (exact in
// 32 bits for sums up to UINT32_MAX / 71) as they are stored.
template <bool kEnergies, class Column>
[[gnu::always_inline]] inline void SlideAcrossOf(const TermPlanes& planes, const Column* columns,
                                                 int stride, int reach, int n) {
  const Lanes zero = {};
  const TermPlanes out = planes;
  std::array<Lanes, kDifferenceTerms> carry;
  for (int t = 0; t < kDifferenceTerms; ++t) {
    // The window left of column 0 holds columns -reach - 1 .. reach - 1.
    uint32_t sum = 0;
    for (int x = 0; x < reach; ++x) sum += uint32_t(columns[t * stride + x]);
    carry[t] = zero + sum;
  }
  constexpr int kLanes = 8;
  int x = 0;
  for (; x + kLanes <= n; x += kLanes) {
#pragma GCC unroll 4
    for (int t = 0; t < kDifferenceTerms; ++t) {
      Lanes in, off;
      LoadLanes(in, columns + t * stride + x + reach);
      LoadLanes(off, columns + t * stride + x - reach - 1);
      // The running sum of the eight steps, with as few lane moves as the
      // vector units allow (they have fewer ports for moves than for
      // adds): pairs by a shift of 64-bit lanes, fours by copying each
      // pair's sum within its half, and the two halves by one swap, which
      // also gives the sum of all eight for the carry.
      Lanes steps = in - off;
      steps += Lanes(NextLaneWithinPairs(Pairs(steps)));
      steps += __builtin_shufflevector(steps, steps, 1, 1, 1, 1, 5, 5, 5, 5) & kUpperPairs;
      const Lanes quarter = __builtin_shufflevector(steps, steps, 3, 3, 3, 3, 7, 7, 7, 7);
      const Lanes swapped =
          Lanes(__builtin_shufflevector(Pairs(quarter), Pairs(quarter), 2, 3, 0, 1));
      steps += swapped & kUpperHalf;
      Lanes sums = steps + carry[t];
      if (kEnergies && t % 2 == 1) sums = sums * 71u / 100u;
      std::memcpy(out[t] + x, &sums, sizeof sums);
      carry[t] += quarter + swapped;
    }
  }
  for (int t = 0; t < kDifferenceTerms; ++t) {
    const Column* plane = columns + t * stride;
    uint32_t sum = carry[t][0];
    for (int i = x; i < n; ++i) {
      sum += uint32_t(plane[i + reach]) - uint32_t(plane[i - reach - 1]);
      out[t][i] = int32_t(kEnergies && t % 2 == 1 ? sum * 71u / 100u : sum);
    }
  }
}

// The entry points: sums or energies, from either column width.
#define ZENTROVA_SLIDE_ACROSS(Name, kEnergies, Column)                                       \
  ZENTROVA_VECTOR_CLONES                                                                     \
  void Name(const TermPlanes& planes, const Column* columns, int stride, int reach, int n) { \
    SlideAcrossOf<kEnergies>(planes, columns, stride, reach, n);                             \
  }
ZENTROVA_SLIDE_ACROSS(SlideAcross, false, uint16_t)
ZENTROVA_SLIDE_ACROSS(SlideAcross, false, uint32_t)
ZENTROVA_SLIDE_ACROSS(SlideEnergiesAcross, true, uint16_t)
ZENTROVA_SLIDE_ACROSS(SlideEnergiesAcross, true, uint32_t)
#undef ZENTROVA_SLIDE_ACROSS

}  // namespace

std::array<uint16_t*, kDifferenceTerms> DifferenceWindow::RingRow(int y) const {
  return {Terms(y, 0), Terms(y, 1), Terms(y, 2), Terms(y, 3)};
}

template <>
uint16_t* DifferenceWindow::Columns<uint16_t>(int t) const {
  return narrow_ + size_t(t) * size_t(stride_) + size_t(reach_ + 1);
}

template <>
uint32_t* DifferenceWindow::Columns<uint32_t>(int t) const {
  return wide_ + size_t(t) * size_t(stride_) + size_t(reach_ + 1);
}

template <class Column>
void DifferenceWindow::Enter(int y, int leaving, const uint8_t* const* rows) {
  // Images narrower than three pixels have no terms at all.
  if (width_ < 3) return;
  if (HasTerms(leaving)) {
    EnterAndLeave(RingRow(y), Columns<Column>(0), stride_, RingRow(leaving), rows[y - 1], rows[y],
                  rows[y + 1], width_);
  } else {
    EnterOnly(RingRow(y), Columns<Column>(0), stride_, rows[y - 1], rows[y], rows[y + 1], width_);
  }
}

template <class Column>
void DifferenceWindow::Move(int y, const uint8_t* const* rows) {
  const int entering = y + half_;
  const int leaving = y - half_ - 1;
  if (y == 0) {
    for (int t = 0; t < kDifferenceTerms; ++t) std::fill_n(Columns<Column>(t), width_, 0);
    for (int r = 0; r < half_; ++r)
      if (HasTerms(r)) Enter<Column>(r, -1, rows);
  }
  // When both rows have terms, the rows written since the leaving one entered
  // are fewer than the ring holds, so its terms are still there (and in
  // another ring row than the entering one).
  if (HasTerms(entering)) {
    Enter<Column>(entering, leaving, rows);
  } else if (HasTerms(leaving)) {
    for (int t = 0; t < kDifferenceTerms; ++t)
      LeaveColumns(Columns<Column>(t), Terms(leaving, t), width_);
  }
}

void DifferenceWindow::MoveTo(int y, const uint8_t* const* rows) {
  if (narrow_) {
    Move<uint16_t>(y, rows);
  } else {
    Move<uint32_t>(y, rows);
  }
}

int64_t DifferenceWindow::LargestSum() const {
  const int64_t span = 2 * int64_t{half_} + 1;
  const int64_t columns = std::min<int64_t>(span, std::max(width_ - 2, 0));
  const int64_t rows = std::min<int64_t>(span, std::max(height_ - 2, 0));
  return 2 * 255 * columns * rows;
}

void DifferenceWindow::RowSums(const TermPlanes& sums) const {
  if (narrow_) {
    SlideAcross(sums, Columns<uint16_t>(0), stride_, reach_, width_);
  } else {
    SlideAcross(sums, Columns<uint32_t>(0), stride_, reach_, width_);
  }
}

void DifferenceWindow::RowEnergies(const TermPlanes& energies) const {
  if (LargestSum() > UINT32_MAX / 71) {
    RowSums(energies);
    for (int t : {1, 3})
      for (int x = 0; x < width_; ++x) energies[t][x] = DiagonalEnergy(energies[t][x]);
  } else if (narrow_) {
    SlideEnergiesAcross(energies, Columns<uint16_t>(0), stride_, reach_, width_);
  } else {
    SlideEnergiesAcross(energies, Columns<uint32_t>(0), stride_, reach_, width_);
  }
}

}  // namespace zentrova
