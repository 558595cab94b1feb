#include "extract/enhance/difference_window.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "image/vector_clones.h"

namespace zentrova {

std::optional<RowRing> RowRing::New(const RowImage& source, int capacity) {
  RowRing ring;
  ring.source_ = &source;
  ring.capacity_ = std::clamp(capacity, 1, source.height());
  const size_t width = static_cast<size_t>(source.width());
  ring.copies_.reset(new (std::nothrow) uint8_t[width * ring.capacity_]);
  ring.rows_.reset(new (std::nothrow) const uint8_t*[static_cast<size_t>(source.height())]());
  if (!ring.copies_ || !ring.rows_) return std::nullopt;
  return ring;
}

void RowRing::FetchThrough(int last) {
  const size_t width = static_cast<size_t>(source_->width());
  for (; fetched_ <= last && fetched_ < source_->height(); ++fetched_) {
    uint8_t* slot = copies_.get() + width * static_cast<size_t>(fetched_ % capacity_);
    std::memcpy(slot, source_->Row(fetched_), width);
    rows_[fetched_] = slot;
  }
}

std::optional<DifferenceWindow> DifferenceWindow::New(int width, int height, int half) {
  DifferenceWindow window;
  window.width_ = width;
  window.height_ = height;
  window.half_ = std::clamp(half, 0, std::max(width, height));
  window.reach_ = std::min(window.half_, width);
  window.stride_ = width + 2 * window.reach_ + 1;
  // A row leaves the window 2h + 1 rows after it entered.
  window.ring_rows_ = std::clamp(2 * window.half_ + 2, 1, std::max(height, 1));
  const size_t row_size = static_cast<size_t>(width) * kDifferenceTerms;
  window.padded_.reset(new (std::nothrow) int32_t[size_t(window.stride_) * kDifferenceTerms]());
  // Border columns have no terms and stay zero in every ring row.
  window.terms_.reset(new (std::nothrow) uint16_t[row_size * size_t(window.ring_rows_)]());
  if (!window.padded_ || !window.terms_) return std::nullopt;
  return window;
}

namespace {

using TermRows = std::array<uint16_t*, kDifferenceTerms>;

// For i = 0 .. n-1: the term |g - b| + |g - a| of g = centre[i] and its
// neighbours b = before[i], a = after[i] into terms[i], and added to
// columns[i], with leaving[i] taken off when a row leaves the window.
template <bool kLeaving>
inline void EnterTerm(uint16_t* __restrict terms, int32_t* __restrict columns,
                      const uint16_t* __restrict leaving, const uint8_t* __restrict centre,
                      const uint8_t* __restrict before, const uint8_t* __restrict after, int n) {
  for (int i = 0; i < n; ++i) {
    const uint8_t g = centre[i];
    const uint8_t b = before[i];
    const uint8_t a = after[i];
    const uint16_t term = uint16_t(uint8_t(std::max(g, b) - std::min(g, b)) +
                                   uint8_t(std::max(g, a) - std::min(g, a)));
    terms[i] = term;
    columns[i] += kLeaving ? int32_t(term) - int32_t(leaving[i]) : int32_t(term);
  }
}

// The four terms of pixels 1 .. W-2 of `row` (each at most 2 x 255) into
// `terms` and onto the column sums (plane t at columns + t x stride), with
// the terms of the row leaving the window, if any, taken off.
template <bool kLeaving>
inline void EnterRow(const TermRows& terms, int32_t* columns, int stride, const TermRows& leaving,
                     const uint8_t* above, const uint8_t* row, const uint8_t* below, int width) {
  const int n = width - 2;
  // Pixel x sits at index x - 1; its neighbours along each term are the
  // pixels x - 1 and x + 1 of the same or the adjacent rows.
  const uint8_t* const before[kDifferenceTerms] = {row, above, above + 1, above + 2};
  const uint8_t* const after[kDifferenceTerms] = {row + 2, below + 2, below + 1, below};
  for (int t = 0; t < kDifferenceTerms; ++t) {
    EnterTerm<kLeaving>(terms[t] + 1, columns + t * stride + 1, leaving[t] + (kLeaving ? 1 : 0),
                        row + 1, before[t], after[t], n);
  }
}

ZENTROVA_VECTOR_CLONES
void EnterAndLeave(const TermRows& terms, int32_t* columns, int stride, const TermRows& leaving,
                   const uint8_t* above, const uint8_t* row, const uint8_t* below, int width) {
  EnterRow<true>(terms, columns, stride, leaving, above, row, below, width);
}

ZENTROVA_VECTOR_CLONES
void EnterOnly(const TermRows& terms, int32_t* columns, int stride, const uint8_t* above,
               const uint8_t* row, const uint8_t* below, int width) {
  EnterRow<false>(terms, columns, stride, TermRows{}, above, row, below, width);
}

// columns -= leaving over n values.
ZENTROVA_VECTOR_CLONES
void LeaveColumns(int32_t* __restrict columns, const uint16_t* __restrict leaving, int n) {
  for (int i = 0; i < n; ++i) columns[i] -= leaving[i];
}

// Eight 32-bit lanes, unsigned so that the running sums wrap rather than
// overflow on the way (the window sums themselves fit).
using Lanes = uint32_t __attribute__((vector_size(32)));

// out[t][x] = plane t of columns at x - reach .. x + reach, for x = 0 ..
// n-1, plane t starting at columns + t x stride. Each sum is the previous
// one plus the column entering the window minus the one leaving it, summed
// along the row eight at a time, so that only the carry from one group of
// eight to the next is a chain; the four planes side by side so that their
// chains overlap.
ZENTROVA_VECTOR_CLONES
void SlideAcross(const TermPlanes& planes, const int32_t* columns, int stride, int reach, int n) {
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
      std::memcpy(&in, columns + t * stride + x + reach, sizeof in);
      std::memcpy(&off, columns + t * stride + x - reach - 1, sizeof off);
      // The running sum of the eight steps. The shifts stay within each
      // half of four lanes (a cheap shift on every vector unit); the sum of
      // the lower half then goes to the upper.
      Lanes steps = in - off;
      steps += __builtin_shufflevector(steps, zero, 8, 0, 1, 2, 8, 4, 5, 6);
      steps += __builtin_shufflevector(steps, zero, 8, 8, 0, 1, 8, 8, 4, 5);
      steps += __builtin_shufflevector(steps, zero, 8, 8, 8, 8, 3, 3, 3, 3);
      const Lanes sums = steps + carry[t];
      std::memcpy(out[t] + x, &sums, sizeof sums);
      carry[t] += __builtin_shufflevector(steps, steps, 7, 7, 7, 7, 7, 7, 7, 7);
    }
  }
  for (int t = 0; t < kDifferenceTerms; ++t) {
    const int32_t* plane = columns + t * stride;
    uint32_t sum = carry[t][0];
    for (int i = x; i < n; ++i) {
      sum += uint32_t(plane[i + reach]) - uint32_t(plane[i - reach - 1]);
      out[t][i] = int32_t(sum);
    }
  }
}

}  // namespace

std::array<uint16_t*, kDifferenceTerms> DifferenceWindow::RingRow(int y) const {
  return {Terms(y, 0), Terms(y, 1), Terms(y, 2), Terms(y, 3)};
}

void DifferenceWindow::Enter(int y, int leaving, const uint8_t* const* rows) {
  // Images narrower than three pixels have no terms at all.
  if (width_ < 3) return;
  if (HasTerms(leaving)) {
    EnterAndLeave(RingRow(y), Columns(0), stride_, RingRow(leaving), rows[y - 1], rows[y],
                  rows[y + 1], width_);
  } else {
    EnterOnly(RingRow(y), Columns(0), stride_, rows[y - 1], rows[y], rows[y + 1], width_);
  }
}

void DifferenceWindow::MoveTo(int y, const uint8_t* const* rows) {
  const int entering = y + half_;
  const int leaving = y - half_ - 1;
  if (y == 0) {
    for (int t = 0; t < kDifferenceTerms; ++t) std::fill_n(Columns(t), width_, 0);
    for (int r = 0; r < half_; ++r)
      if (HasTerms(r)) Enter(r, -1, rows);
  }
  // When both rows have terms, the rows written since the leaving one entered
  // are fewer than the ring holds, so its terms are still there (and in
  // another ring row than the entering one).
  if (HasTerms(entering)) {
    Enter(entering, leaving, rows);
  } else if (HasTerms(leaving)) {
    for (int t = 0; t < kDifferenceTerms; ++t) LeaveColumns(Columns(t), Terms(leaving, t), width_);
  }
}

int64_t DifferenceWindow::LargestSum() const {
  const int64_t span = 2 * int64_t{half_} + 1;
  const int64_t columns = std::min<int64_t>(span, std::max(width_ - 2, 0));
  const int64_t rows = std::min<int64_t>(span, std::max(height_ - 2, 0));
  return 2 * 255 * columns * rows;
}

void DifferenceWindow::RowSums(const TermPlanes& sums) const {
  SlideAcross(sums, Columns(0), stride_, reach_, width_);
}

}  // namespace zentrova
