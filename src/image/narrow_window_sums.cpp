#include "image/narrow_window_sums.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "image/column_sums.h"
#include "image/vector_clones.h"

namespace zentrova {
namespace {

// Eight lanes of 16 bits; vector lanes wrap, and every total is only ever
// used as a difference that fits 16 bits.
using Lanes = uint16_t __attribute__((vector_size(16)));

// out[i] = values[0] + ... + values[i] mod 2^16. Within a group of eight
// lanes the running total takes three shifted additions, so only the carry
// from group to group is a chain, of one addition per group.
ZENTROVA_VECTOR_CLONES
void RunningTotals(const uint16_t* __restrict values, int n, uint16_t* __restrict out) {
  const Lanes zero = {};
  Lanes carry = zero;
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    Lanes v;
    std::memcpy(&v, values + i, sizeof v);
    v += __builtin_shufflevector(v, zero, 8, 0, 1, 2, 3, 4, 5, 6);
    v += __builtin_shufflevector(v, zero, 8, 8, 0, 1, 2, 3, 4, 5);
    v += __builtin_shufflevector(v, zero, 8, 8, 8, 8, 0, 1, 2, 3);
    const Lanes totals = v + carry;
    std::memcpy(out + i, &totals, sizeof totals);
    carry += __builtin_shufflevector(v, v, 7, 7, 7, 7, 7, 7, 7, 7);
  }
  uint16_t total = carry[0];
  for (; i < n; ++i) {
    total = uint16_t(total + values[i]);
    out[i] = total;
  }
}

ZENTROVA_VECTOR_CLONES
void Widen(const uint8_t* __restrict values, int width, uint16_t* __restrict out) {
  for (int x = 0; x < width; ++x) out[x] = values[x];
}

// out[x] = totals[x + span] - totals[x]: the sum of the span values after
// each running total.
ZENTROVA_VECTOR_CLONES
void SpanSums(const uint16_t* __restrict totals, int span, int width, uint16_t* __restrict out) {
  for (int x = 0; x < width; ++x) out[x] = uint16_t(totals[x + span] - totals[x]);
}

ZENTROVA_VECTOR_CLONES
void AddRow(uint16_t* __restrict sums, const uint16_t* __restrict entering, int width) {
  for (int x = 0; x < width; ++x) sums[x] = uint16_t(sums[x] + entering[x]);
}

ZENTROVA_VECTOR_CLONES
void SubtractRow(uint16_t* __restrict sums, const uint16_t* __restrict leaving, int width) {
  for (int x = 0; x < width; ++x) sums[x] = uint16_t(sums[x] - leaving[x]);
}

ZENTROVA_VECTOR_CLONES
void ReplaceRow(uint16_t* __restrict sums, const uint16_t* __restrict leaving,
                const uint16_t* __restrict entering, int width) {
  for (int x = 0; x < width; ++x) sums[x] = uint16_t(sums[x] + entering[x] - leaving[x]);
}

}  // namespace

int64_t NarrowWindowSums::LargestWindow(int width, int height, int radius) {
  const int64_t side = 2 * int64_t{std::max(radius, 0)} + 1;
  return std::min<int64_t>(side, width) * std::min<int64_t>(side, height);
}

std::optional<NarrowWindowSums> NarrowWindowSums::New(int width, int height,
                                                      const std::array<int, kMaxWindows>& radii,
                                                      int windows, int largest_value,
                                                      Workspace& workspace) {
  if (windows < 1 || windows > kMaxWindows || width < 0 || height < 0) return std::nullopt;
  NarrowWindowSums s;
  s.width_ = width;
  s.height_ = height;
  s.windows_ = windows;
  const int64_t value = std::max(largest_value, 1);
  bool means = true;
  for (int k = 0; k < windows; ++k) {
    const int radius = std::clamp(radii[k], 0, std::max(width, height));
    const int64_t largest = LargestWindow(width, height, radius);
    if (largest * value > 0xFFFF) return std::nullopt;
    means = means && largest <= MeanReciprocal::kNarrowLimit;
    s.radii_[k] = radius;
    s.reaches_[k] = std::min(radius, std::max(width - 1, 0));
    s.pad_ = std::max(s.pad_, s.reaches_[k]);
    s.deepest_ = std::max(s.deepest_, radius);
  }
  // A row leaves the deepest window 2 r + 1 rows after it entered.
  s.ring_rows_ = std::clamp(2 * s.deepest_ + 2, 1, std::max(height, 1));
  const size_t row = size_t(width);
  const size_t padded = row + 2 * size_t(s.pad_);
  s.widened_ = workspace.TakeZeroed<uint16_t>(padded);
  s.totals_ = workspace.TakeZeroed<uint16_t>(padded + 1);
  s.ring_ = workspace.TakeZeroed<uint16_t>(row * size_t(windows) * size_t(s.ring_rows_));
  s.sums_ = workspace.TakeZeroed<uint16_t>(row * size_t(windows));
  s.counts_ = workspace.TakeZeroed<uint16_t>(row * size_t(windows));
  s.window_columns_ = workspace.TakeZeroed<uint16_t>(row * size_t(windows));
  if (means) s.multipliers_ = workspace.TakeZeroed<uint32_t>(row * size_t(windows));
  if (!s.widened_ || !s.totals_ || !s.ring_ || !s.sums_ || !s.counts_ || !s.window_columns_ ||
      (means && !s.multipliers_))
    return std::nullopt;
  for (int k = 0; k < windows; ++k) {
    const int reach = s.reaches_[k];
    s.top_[k] = 0;
    s.bottom_[k] = -1;
    for (int x = 0; x < width; ++x)
      s.window_columns_[size_t(k) * row + size_t(x)] =
          uint16_t(std::min(x + reach, width - 1) - std::max(x - reach, 0) + 1);
  }
  return s;
}

// Row sums of the entering row for every window, from one running total of
// the row between pad_ zeros on each side (so windows clip at the ends).
void NarrowWindowSums::Enter(const uint8_t* values) {
  const int padded = width_ + 2 * pad_;
  Widen(values, width_, widened_ + pad_);
  // totals_[i] is the total of the first i widened values; totals_[0] = 0.
  RunningTotals(widened_, padded, totals_ + 1);
  for (int k = 0; k < windows_; ++k) {
    const int reach = reaches_[k];
    SpanSums(totals_ + pad_ - reach, 2 * reach + 1, width_, RowSums(k, entered_));
  }
}

// Slides window k's band of row sums to rows y - r .. y + r (clipped).
void NarrowWindowSums::Slide(int k, int y) {
  const int radius = radii_[k];
  const int top = std::max(0, y - radius);
  const int bottom = std::min(height_ - 1, y + radius);
  const int rows = bottom_[k] - top_[k] + 1;
  uint16_t* sums = MutableSums(k);
  for (; bottom_[k] < bottom && top_[k] < top; ++bottom_[k], ++top_[k])
    ReplaceRow(sums, RowSums(k, top_[k]), RowSums(k, bottom_[k] + 1), width_);
  for (; bottom_[k] < bottom; ++bottom_[k]) AddRow(sums, RowSums(k, bottom_[k] + 1), width_);
  for (; top_[k] < top; ++top_[k]) SubtractRow(sums, RowSums(k, top_[k]), width_);
  const int now = bottom_[k] - top_[k] + 1;
  if (now != rows) UpdateCounts(k, now);
}

// Called only when the band's height changes (near the top and bottom).
void NarrowWindowSums::UpdateCounts(int k, int rows) {
  const uint16_t* __restrict columns = window_columns_ + size_t(k) * width_;
  uint16_t* __restrict counts = counts_ + size_t(k) * width_;
  const int width = width_;  // a local: the stores cannot change it
  for (int x = 0; x < width; ++x) counts[x] = uint16_t(rows * columns[x]);
  multipliers_stale_[k] = true;
}

void NarrowWindowSums::UpdateMultipliers(int k) {
  FillMultipliers(counts_ + size_t(k) * width_, width_, reaches_[k],
                  multipliers_ + size_t(k) * width_, [](uint16_t count) {
                    return MeanReciprocal::Multiplier(count, MeanReciprocal::kNarrowShift);
                  });
  multipliers_stale_[k] = false;
}

}  // namespace zentrova
