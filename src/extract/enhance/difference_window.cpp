#include "extract/enhance/difference_window.h"

#include <algorithm>
#include <cstring>
#include <new>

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
  // A row leaves the window 2h + 1 rows after it entered.
  window.ring_rows_ = std::clamp(2 * window.half_ + 2, 1, std::max(height, 1));
  const size_t row_size = static_cast<size_t>(width) * kDifferenceTerms;
  const size_t padding = size_t(2 * window.reach_ + 1) * kDifferenceTerms;
  window.padded_.reset(new (std::nothrow) int32_t[row_size + padding]());
  // Border columns have no terms and stay zero in every ring row.
  window.terms_.reset(new (std::nothrow) uint16_t[row_size * size_t(window.ring_rows_)]());
  window.scratch_.reset(new (std::nothrow) uint16_t[row_size]);
  if (!window.padded_ || !window.terms_ || !window.scratch_) return std::nullopt;
  return window;
}

namespace {

// Calls body(i) for i = begin .. end - 1, in runs of a fixed length where
// possible: a loop of known length is one the compiler turns into whole
// vector operations.
template <int kRun, class Body>
void ForEachInRuns(int begin, int end, Body&& body) {
  int i = begin;
  for (; i + kRun <= end; i += kRun) {
    for (int k = 0; k < kRun; ++k) body(i + k);
  }
  for (; i < end; ++i) body(i);
}

// columns += entering - leaving over n values; either row may be absent.
void UpdateColumns(int32_t* __restrict columns, const uint16_t* __restrict entering,
                   const uint16_t* __restrict leaving, int n) {
  constexpr int kRun = 16;
  if (entering && leaving) {
    ForEachInRuns<kRun>(0, n, [&](int i) { columns[i] += int32_t(entering[i]) - leaving[i]; });
  } else if (entering) {
    ForEachInRuns<kRun>(0, n, [&](int i) { columns[i] += entering[i]; });
  } else if (leaving) {
    ForEachInRuns<kRun>(0, n, [&](int i) { columns[i] -= leaving[i]; });
  }
}

// n columns of the four term planes, interleaved by column.
void InterleaveRun(uint16_t* __restrict out, const uint16_t* __restrict p0,
                   const uint16_t* __restrict p1, const uint16_t* __restrict p2,
                   const uint16_t* __restrict p3, int n) {
  for (int k = 0; k < n; ++k) {
    out[4 * k] = p0[k];
    out[4 * k + 1] = p1[k];
    out[4 * k + 2] = p2[k];
    out[4 * k + 3] = p3[k];
  }
}

// The terms of columns 1 .. width - 2, one plane per term, interleaved by
// column; in runs of a fixed length the compiler turns into vector shuffles.
void Interleave(uint16_t* terms, const uint16_t* const* planes, int width) {
  constexpr int kRun = 8;
  const auto run = [&](int x, int n) {
    InterleaveRun(terms + 4 * x, planes[0] + x, planes[1] + x, planes[2] + x, planes[3] + x, n);
  };
  int x = 1;
  for (; x + kRun <= width - 1; x += kRun) run(x, kRun);
  if (x < width - 1) run(x, width - 1 - x);
}

}  // namespace

// Terms of row y, each at most 2 x 255: worked out one term at a time over
// the row, then interleaved by column.
void DifferenceWindow::ComputeTerms(int y, const uint8_t* const* rows) {
  const uint8_t* const above = rows[y - 1];
  const uint8_t* const row = rows[y];
  const uint8_t* const below = rows[y + 1];
  const int width = width_;
  uint16_t* const plane[kDifferenceTerms] = {scratch_.get(), scratch_.get() + width,
                                             scratch_.get() + 2 * width,
                                             scratch_.get() + 3 * width};
  // The neighbours of pixel x are before[x + shift] and after[x - shift].
  const auto term = [&](uint16_t* __restrict out, const uint8_t* __restrict before,
                        const uint8_t* __restrict after, int shift) {
    const uint8_t* __restrict centre = row;
    ForEachInRuns<16>(1, width - 1, [&](int x) {
      const uint8_t g = centre[x];
      const uint8_t b = before[x + shift];
      const uint8_t a = after[x - shift];
      out[x] = uint16_t(uint8_t(g > b ? g - b : b - g) + uint8_t(g > a ? g - a : a - g));
    });
  };
  term(plane[0], row, row, -1);
  term(plane[1], above, below, -1);
  term(plane[2], above, below, 0);
  term(plane[3], above, below, 1);
  Interleave(Terms(y), plane, width);
}

void DifferenceWindow::MoveTo(int y, const uint8_t* const* rows) {
  const int n = width_ * kDifferenceTerms;
  if (y == 0) {
    std::fill_n(Columns(), n, 0);
    for (int r = 0; r < half_; ++r) {
      if (!HasTerms(r)) continue;
      ComputeTerms(r, rows);
      UpdateColumns(Columns(), Terms(r), nullptr, n);
    }
  }
  const int entering = y + half_;
  const int leaving = y - half_ - 1;
  // When both rows have terms, the rows written since the leaving one entered
  // are fewer than the ring holds, so its terms are still there.
  const uint16_t* left = HasTerms(leaving) ? Terms(leaving) : nullptr;
  const uint16_t* entered = nullptr;
  if (HasTerms(entering)) {
    ComputeTerms(entering, rows);
    entered = Terms(entering);
  }
  UpdateColumns(Columns(), entered, left, n);
}

}  // namespace zentrova
