// Window sums of small windows in 16-bit lanes, for up to three window sizes
// over the same rows at once. Each row is summed across once as it enters,
// for every size from one running total of the row, and those row sums are
// kept in a ring; a window's sum is then a column of row sums slid down the
// image. Windows are (2r+1) x (2r+1), centred on the pixel and clipped to the
// image.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "image/workspace.h"

namespace zentrova {

class NarrowWindowSums : WorkspaceView {
 public:
  static constexpr int kMaxWindows = 3;

  // Pixels in the largest clipped window of radius r (r >= 0) of an image.
  static int64_t LargestWindow(int width, int height, int radius);

  // Sums over an image of width x height of values up to `largest_value` for
  // the `windows` radii (1 .. kMaxWindows), in memory taken from workspace, or
  // nothing when the workspace has no room
  // or when some window sum could reach 2^16.
  static std::optional<NarrowWindowSums> New(int width, int height,
                                             const std::array<int, kMaxWindows>& radii, int windows,
                                             int largest_value, Workspace& workspace);

  // Slides every window to centre row y. row(i) returns a pointer to the
  // width values of row i; it is asked for each row once, in order, before
  // row i is the centre of any window. Calls must come with y = 0, 1, 2, ...
  template <typename RowOf>
  void MoveTo(int y, RowOf&& row) {
    for (; entered_ < height_ && entered_ <= y + deepest_; ++entered_) Enter(row(entered_));
    for (int k = 0; k < windows_; ++k) Slide(k, y);
  }

  // Window sums and pixel counts of window k for every column of row y.
  const uint16_t* Sums(int k) const { return sums_ + size_t(k) * width_; }
  const uint16_t* Counts(int k) const { return counts_ + size_t(k) * width_; }
  // When every window holds at most MeanReciprocal::kNarrowLimit pixels: the
  // MeanReciprocal multipliers of window k's counts, so that each truncated
  // mean is (sum x multiplier) >> MeanReciprocal::kNarrowShift in 32 bits.
  // Else null.
  // They are worked out when first asked for after the counts change.
  const uint32_t* MeanMultipliers(int k) {
    if (!multipliers_) return nullptr;
    if (multipliers_stale_[k]) UpdateMultipliers(k);
    return multipliers_ + size_t(k) * width_;
  }

 private:
  void Enter(const uint8_t* values);
  void Slide(int k, int y);
  void UpdateCounts(int k, int rows);
  void UpdateMultipliers(int k);
  uint16_t* RowSums(int k, int i) {
    return ring_ + (size_t(i % ring_rows_) * windows_ + size_t(k)) * width_;
  }
  uint16_t* MutableSums(int k) { return sums_ + size_t(k) * width_; }

  int width_ = 0;
  int height_ = 0;
  int windows_ = 0;
  // Radii clipped to the image's size, and reaches across a row (at most
  // width - 1: a wider window clips to the same columns).
  std::array<int, kMaxWindows> radii_{};
  std::array<int, kMaxWindows> reaches_{};
  int pad_ = 0;      // the largest reach
  int deepest_ = 0;  // the largest radius
  int ring_rows_ = 0;
  int entered_ = 0;  // rows 0 .. entered_ - 1 have their row sums
  std::array<int, kMaxWindows> top_{};
  std::array<int, kMaxWindows> bottom_{};
  // The entering row widened, with pad_ zeros on each side, and its running
  // totals (mod 2^16: differences of at most 2^16 - 1 stay exact).
  uint16_t* widened_ = nullptr;
  uint16_t* totals_ = nullptr;
  // Row sums of each window for the rows inside some window, by row mod
  // ring_rows_; window sums and pixel counts of the current row.
  uint16_t* ring_ = nullptr;
  uint16_t* sums_ = nullptr;
  uint16_t* counts_ = nullptr;
  uint16_t* window_columns_ = nullptr;
  uint32_t* multipliers_ = nullptr;
  std::array<bool, kMaxWindows> multipliers_stale_{};
};

}  // namespace zentrova
