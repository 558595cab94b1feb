// Window sums kept incrementally: one running sum per column over a band of
// rows that slides down the image, and a running sum across each row over
// those column sums. Windows are (2r+1) x (2r+1), centred on the pixel and
// clipped to the image.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

#include "image/workspace.h"

namespace zentrova {

// Truncated quotients s / n of window sums 0 <= s <= 255 n by pixel counts
// n, as (s x m) >> shift with a 32-bit multiplier m = 2^shift / n + 1. With
// shift the least for which 255 N^2 < 2^shift (N the largest count of the
// windows), the excess s (m n - 2^shift) / (n 2^shift) stays below 1 / n, so it
// never carries s / n past the next whole number; m fits in 32 bits for every
// n > N / 4 while N < 2^21. Counts up to 256 take the fixed shift 24, where
// s x m itself fits in 32 bits, so vector units multiply it directly.
struct MeanReciprocal {
  static constexpr int kNarrowShift = 24;
  static constexpr int64_t kNarrowLimit = 256;
  static constexpr int64_t kWideLimit = int64_t{1} << 21;
  // The shift for windows of at most `largest` pixels, or 0 when the counts
  // are too large for 32-bit multipliers.
  static int Shift(int64_t largest) {
    if (largest <= kNarrowLimit) return kNarrowShift;
    if (largest >= kWideLimit) return 0;
    int shift = 0;
    while ((int64_t{1} << shift) <= 255 * largest * largest) ++shift;
    return shift;
  }
  static uint32_t Multiplier(int64_t count, int shift) {
    return uint32_t((uint64_t{1} << shift) / uint64_t(count) + 1);
  }
};

// out[x] = multiplier_of(counts[x]) for a row of window counts that differ
// only within `reach` columns of the row's ends (the columns between share
// the full window's count), asking multiplier_of once per run of equal
// counts.
template <typename Count, typename MultiplierOf>
void FillMultipliers(const Count* counts, int width, int reach, uint32_t* out,
                     MultiplierOf&& multiplier_of) {
  const int middle_begin = std::clamp(reach, 0, width);
  const int middle_end = std::max(middle_begin, width - reach);
  int64_t previous = -1;
  uint32_t multiplier = 0;
  const auto at = [&](int x) {
    if (counts[x] != previous) {
      previous = counts[x];
      multiplier = multiplier_of(counts[x]);
    }
    out[x] = multiplier;
  };
  for (int x = 0; x < middle_begin; ++x) at(x);
  if (middle_begin < middle_end) {
    at(middle_begin);
    std::fill(out + middle_begin + 1, out + middle_end, multiplier);
  }
  for (int x = middle_end; x < width; ++x) at(x);
}

class ColumnSums : WorkspaceView {
 public:
  // Sums for an image of width x height with window radius r >= 0, in memory
  // taken from workspace, or nothing when the workspace has no room or a
  // window sum of 8-bit values could overflow.
  static std::optional<ColumnSums> New(int width, int height, int radius, Workspace& workspace);

  // Slides the band to rows y - r .. y + r (clipped): rows that enter are
  // added and rows that leave subtracted. row(i) returns a pointer to the
  // width values of row i; it is asked for each row once as it enters and once
  // as it leaves, and the rows of two calls in a row are read together. Calls
  // must come with y = 0, 1, 2, ... in order.
  template <typename RowOf>
  void MoveTo(int y, RowOf&& row) {
    const int top = std::max(0, y - radius_);
    const int bottom = std::min(height_ - 1, y + radius_);
    const int rows = bottom_ - top_ + 1;
    // Inside the image one row enters as one leaves: one pass over both.
    for (; bottom_ < bottom && top_ < top; ++bottom_, ++top_) {
      const uint8_t* leaving = row(top_);
      const uint8_t* entering = row(bottom_ + 1);
      Replace(leaving, entering);
    }
    for (; bottom_ < bottom; ++bottom_) Add(row(bottom_ + 1));
    for (; top_ < top; ++top_) Subtract(row(top_));
    if (bottom_ - top_ + 1 != rows) UpdateCounts();
  }

  // For every column x of the current band: the window sum (Sums) or the
  // truncated window mean (Means) into out[x].
  void Sums(int32_t* out) const;
  void Means(int32_t* out);
  // The number of pixels in the clipped window of each column (width values).
  const int32_t* Counts() const { return counts_; }

 private:
  // Adds or subtracts one row of values to or from the column sums.
  void Add(const uint8_t* values);
  void Subtract(const uint8_t* values);
  void Replace(const uint8_t* leaving, const uint8_t* entering);
  int32_t* columns() { return columns_ + reach_ + 1; }
  // Counts for the band's current height; their mean multipliers are worked
  // out when a mean is first asked for.
  void UpdateCounts();
  void UpdateMultipliers();
  uint32_t Multiplier(int32_t count);

  int width_ = 0;
  int height_ = 0;
  int radius_ = 0;
  // The radius across a row, at most width - 1: a wider window clips to the
  // same columns.
  int reach_ = 0;
  int top_ = 0;
  int bottom_ = -1;
  // Column sums with reach_ + 1 zero columns before and reach_ after the
  // image, so that every window sum is a run of 2 reach_ + 1 entries.
  int32_t* columns_ = nullptr;
  // Columns inside the clipped window of column x, and pixels inside the
  // clipped window of the current band.
  int32_t* window_columns_ = nullptr;
  int32_t* counts_ = nullptr;
  // MeanReciprocal shift and multipliers of those counts.
  int shift_ = 0;
  bool multipliers_current_ = false;
  uint32_t* multipliers_ = nullptr;
  // Multipliers already divided out, by count (0 where not yet), for counts
  // up to kCachedCounts; the same few counts recur in many rows.
  static constexpr int64_t kCachedCounts = 1 << 16;
  uint32_t* by_count_ = nullptr;
};

}  // namespace zentrova
