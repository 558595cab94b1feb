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

// out[i] = |g - b| + |g - a| with g = centre[i], b = before[i], a = after[i].
void TermRow(uint16_t* __restrict out, const uint8_t* __restrict centre,
             const uint8_t* __restrict before, const uint8_t* __restrict after, int n) {
  for (int i = 0; i < n; ++i) {
    const uint8_t g = centre[i];
    const uint8_t b = before[i];
    const uint8_t a = after[i];
    out[i] = uint16_t(uint8_t(std::max(g, b) - std::min(g, b)) +
                      uint8_t(std::max(g, a) - std::min(g, a)));
  }
}

// The four terms of pixels 1 .. W-2 of `row`, each at most 2 x 255.
ZENTROVA_VECTOR_CLONES
void TermsOfRow(const std::array<uint16_t*, kDifferenceTerms>& out, const uint8_t* above,
                const uint8_t* row, const uint8_t* below, int width) {
  const int n = width - 2;
  // Pixel x sits at index x - 1; its neighbours along each term are the
  // pixels x - 1 and x + 1 of the same or the adjacent rows.
  TermRow(out[0] + 1, row + 1, row, row + 2, n);
  TermRow(out[1] + 1, row + 1, above, below + 2, n);
  TermRow(out[2] + 1, row + 1, above + 1, below + 1, n);
  TermRow(out[3] + 1, row + 1, above + 2, below, n);
}

// columns += entering - leaving over n values; either row may be absent.
ZENTROVA_VECTOR_CLONES
void UpdateColumns(int32_t* __restrict columns, const uint16_t* __restrict entering,
                   const uint16_t* __restrict leaving, int n) {
  if (entering && leaving) {
    for (int i = 0; i < n; ++i) columns[i] += int32_t(entering[i]) - int32_t(leaving[i]);
  } else if (entering) {
    for (int i = 0; i < n; ++i) columns[i] += entering[i];
  } else if (leaving) {
    for (int i = 0; i < n; ++i) columns[i] -= leaving[i];
  }
}

// Four 32-bit lanes, unsigned so that the running sums wrap rather than
// overflow on the way (the window sums themselves fit); four lanes shift
// within one register on every vector unit.
using Lanes = uint32_t __attribute__((vector_size(16)));

// out[x] = columns[x - reach] + ... + columns[x + reach] for x = 0 .. n-1,
// from the column entering minus the one leaving the window at each step,
// summed along the row: within four lanes by two shifted additions, so that
// only the carry from one group of four to the next is a chain.
ZENTROVA_VECTOR_CLONES
void SlideAcross(int32_t* __restrict out, const int32_t* __restrict columns, int reach, int n) {
  // The window left of column 0 holds columns -reach - 1 .. reach - 1.
  uint32_t sum = 0;
  for (int x = 0; x < reach; ++x) sum += uint32_t(columns[x]);
  const int32_t* entering = columns + reach;
  const int32_t* leaving = columns - reach - 1;
  const Lanes zero = {};
  Lanes carry = zero + sum;
  int x = 0;
  for (; x + 4 <= n; x += 4) {
    Lanes in, off;
    std::memcpy(&in, entering + x, sizeof in);
    std::memcpy(&off, leaving + x, sizeof off);
    Lanes step = in - off;
    step += __builtin_shufflevector(step, zero, 4, 0, 1, 2);
    step += __builtin_shufflevector(step, zero, 4, 4, 0, 1);
    const Lanes sums = step + carry;
    std::memcpy(out + x, &sums, sizeof sums);
    carry += __builtin_shufflevector(step, step, 3, 3, 3, 3);
  }
  sum = carry[0];
  for (; x < n; ++x) {
    sum += uint32_t(entering[x]) - uint32_t(leaving[x]);
    out[x] = int32_t(sum);
  }
}

}  // namespace

void DifferenceWindow::ComputeTerms(int y, const uint8_t* const* rows) {
  if (width_ < 3) return;
  TermsOfRow({Terms(y, 0), Terms(y, 1), Terms(y, 2), Terms(y, 3)}, rows[y - 1], rows[y],
             rows[y + 1], width_);
}

void DifferenceWindow::MoveTo(int y, const uint8_t* const* rows) {
  const int entering = y + half_;
  const int leaving = y - half_ - 1;
  if (y == 0) {
    for (int t = 0; t < kDifferenceTerms; ++t) std::fill_n(Columns(t), width_, 0);
    for (int r = 0; r < half_; ++r) {
      if (!HasTerms(r)) continue;
      ComputeTerms(r, rows);
      for (int t = 0; t < kDifferenceTerms; ++t)
        UpdateColumns(Columns(t), Terms(r, t), nullptr, width_);
    }
  }
  // When both rows have terms, the rows written since the leaving one entered
  // are fewer than the ring holds, so its terms are still there.
  const bool has_left = HasTerms(leaving);
  const bool has_entered = HasTerms(entering);
  if (has_entered) ComputeTerms(entering, rows);
  for (int t = 0; t < kDifferenceTerms; ++t) {
    UpdateColumns(Columns(t), has_entered ? Terms(entering, t) : nullptr,
                  has_left ? Terms(leaving, t) : nullptr, width_);
  }
}

int64_t DifferenceWindow::LargestSum() const {
  const int64_t span = 2 * int64_t{half_} + 1;
  const int64_t columns = std::min<int64_t>(span, std::max(width_ - 2, 0));
  const int64_t rows = std::min<int64_t>(span, std::max(height_ - 2, 0));
  return 2 * 255 * columns * rows;
}

void DifferenceWindow::RowSums(const TermPlanes& sums) const {
  for (int t = 0; t < kDifferenceTerms; ++t) SlideAcross(sums[t], Columns(t), reach_, width_);
}

}  // namespace zentrova
