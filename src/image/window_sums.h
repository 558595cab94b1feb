// The window engine: sums of (2r+1) x (2r+1) windows centred on every pixel
// of a row and clipped to the image, for up to three radii over the same rows
// at once, slid down the image one row at a time so that the cost per pixel
// does not depend on the window size. All of its rows are planes (padded,
// strided rows taken from the workspace).
//
// Two lane widths, the one chosen when the engine is made:
// - narrow (16-bit), where no window sum can reach 2^16: each row is summed
//   across once as it enters, for every radius from one running total of the
//   row, and those row sums are kept in a ring; a window's sum is then the
//   column of row sums slid down the image. Rows are asked for once each.
// - wide (32-bit), otherwise: one running sum per column over a band of rows,
//   and the window sums of a row summed across those column sums when asked
//   for. Rows are asked for as they enter and again as they leave.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "image/mean_reciprocal.h"
#include "image/plane.h"
#include "image/workspace.h"

namespace zentrova {
namespace kernels {
struct WindowKernels;
}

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

// The rows top .. bottom of a window centred on a row, slid down the image.
struct WindowBand {
  int top = 0;
  int bottom = -1;

  int rows() const { return bottom - top + 1; }
  // Moves the band to rows y - radius .. y + radius clipped to 0 .. height - 1,
  // one row entering as one leaves inside the image (replace(leaving,
  // entering)), then rows only entering (add) or only leaving (subtract).
  // True when the number of rows changed.
  template <class Replace, class Add, class Subtract>
  bool MoveTo(int y, int radius, int height, Replace&& replace, Add&& add, Subtract&& subtract) {
    const int first = std::max(0, y - radius);
    const int last = std::min(height - 1, y + radius);
    const int before = rows();
    for (; bottom < last && top < first; ++bottom, ++top) replace(top, bottom + 1);
    for (; bottom < last; ++bottom) add(bottom + 1);
    for (; top < first; ++top) subtract(top);
    return rows() != before;
  }
};

class WindowSums : WorkspaceView {
 public:
  static constexpr int kMaxWindows = 3;
  using Radii = std::array<int, kMaxWindows>;

  // Pixels in the largest clipped window of radius r (r < 0 counts as 0).
  static int64_t LargestWindow(int width, int height, int radius);

  // 16-bit sums over an image of width x height of values up to
  // `largest_value` for the `windows` radii (1 .. kMaxWindows), or nothing
  // when the workspace has no room or some window sum could reach 2^16.
  static std::optional<WindowSums> Narrow(int width, int height, const Radii& radii, int windows,
                                          int largest_value, Workspace& workspace);
  // 32-bit sums of 8-bit values, or nothing when the workspace has no room or
  // a window sum could overflow 31 bits.
  static std::optional<WindowSums> Wide(int width, int height, const Radii& radii, int windows,
                                        Workspace& workspace);

  bool narrow() const { return narrow_; }

  // Slides every window to centre row y. row(i) returns a pointer to the
  // width values of row i as they were before the pass: in the narrow engine
  // it is asked for each row once, in order, before row i is the centre of
  // any window; in the wide one as each row enters and again as it leaves.
  // Calls must come with y = 0, 1, 2, ...
  template <typename RowOf>
  void MoveTo(int y, RowOf&& row) {
    if (narrow_) {
      for (; entered_ < height_ && entered_ <= y + deepest_; ++entered_) Enter(row(entered_));
      for (int k = 0; k < windows_; ++k) Slide(k, y);
      return;
    }
    for (int k = 0; k < windows_; ++k) {
      int32_t* const columns = column_rows_[size_t(k)];
      const bool changed = bands_[size_t(k)].MoveTo(
          y, radii_[size_t(k)], height_,
          [&](int leaving, int entering) {
            const uint8_t* off = row(leaving);
            ReplaceBytes(columns, off, row(entering));
          },
          [&](int entering) { AddBytes(columns, row(entering)); },
          [&](int leaving) { SubtractBytes(columns, row(leaving)); });
      if (changed) UpdateCounts(k);
    }
  }

  // The narrow engine: window sums and pixel counts of window k for every
  // column of the current row, and, when every window holds at most
  // MeanReciprocal::kNarrowLimit pixels, the MeanReciprocal multipliers of
  // window k's counts, so that each truncated mean is (sum x multiplier) >>
  // MeanReciprocal::kNarrowShift in 32 bits (else null). Multipliers are
  // worked out when first asked for after the counts change.
  const uint16_t* NarrowSums(int k) const { return narrow_sums_.Row(k); }
  const uint16_t* NarrowCounts(int k) const { return narrow_counts_.Row(k); }
  const uint32_t* MeanMultipliers(int k) {
    if (!has_multipliers_) return nullptr;
    if (multipliers_stale_[size_t(k)]) UpdateMultipliers(k);
    return multipliers_.Row(k);
  }

  // The wide engine: for every column x of the current row, the sum (Sums) or
  // the truncated mean (Means) of window k into out[x], and the pixel counts
  // of window k.
  void Sums(int k, int32_t* out) const;
  void Means(int k, int32_t* out);
  const int32_t* Counts(int k) const { return wide_counts_.Row(k); }

 private:
  // Both engines.
  bool Place(int width, int height, const Radii& radii, int windows);
  template <class Count>
  bool PlaceWindowColumns(Plane<Count>& plane, Workspace& workspace) const;
  void UpdateMultipliers(int k);
  uint32_t Multiplier(int k, int64_t count);
  // The narrow engine.
  void Enter(const uint8_t* values);
  void Slide(int k, int y);
  // The wide engine.
  void AddBytes(int32_t* columns, const uint8_t* values) const;
  void SubtractBytes(int32_t* columns, const uint8_t* values) const;
  void ReplaceBytes(int32_t* columns, const uint8_t* leaving, const uint8_t* entering) const;
  void UpdateCounts(int k);

  const kernels::WindowKernels* kernels_ = nullptr;
  bool narrow_ = false;
  int width_ = 0;
  int height_ = 0;
  int windows_ = 0;
  // Radii clipped to the image's size, and reaches across a row (at most
  // width - 1: a wider window clips to the same columns).
  Radii radii_{};
  Radii reaches_{};
  int pad_ = 0;      // the largest reach
  int deepest_ = 0;  // the largest radius
  std::array<WindowBand, kMaxWindows> bands_{};
  // Columns inside the clipped window of each column, per window (one row
  // each), in the width of the engine's counts.
  Plane<uint16_t> narrow_window_columns_;
  Plane<int32_t> wide_window_columns_;
  // MeanReciprocal shifts and the multipliers of the current counts.
  bool has_multipliers_ = false;
  std::array<int, kMaxWindows> shifts_{};
  std::array<bool, kMaxWindows> multipliers_stale_{};
  Plane<uint32_t> multipliers_;

  // The narrow engine. The running totals of the entering row with pad_
  // zeros on each side (mod 2^16: differences of at most 2^16 - 1 stay
  // exact), after a 0.
  int entered_ = 0;  // rows 0 .. entered_ - 1 have their row sums
  Plane<uint16_t> totals_;
  // Row sums of each window for the rows inside some window: row i of window
  // k at ring row (i mod ring_rows) x windows + k.
  int ring_rows_ = 0;
  Plane<uint16_t> ring_;
  // Window sums and pixel counts of the current row, one row per window.
  Plane<uint16_t> narrow_sums_;
  Plane<uint16_t> narrow_counts_;

  // The wide engine. Column sums of each window with reach + 1 zero columns
  // before and reach after the image, so that every window sum is a run of
  // 2 reach + 1 entries; pixel counts of the current row, one row per window.
  std::array<Plane<int32_t>, kMaxWindows> wide_columns_;
  std::array<int32_t*, kMaxWindows> column_rows_{};  // row 0 of each
  Plane<int32_t> wide_counts_;
  // Multipliers already divided out, by count (0 where not yet), for counts
  // up to kCachedCounts, one row per window; the same few counts recur in
  // many rows.
  static constexpr int64_t kCachedCounts = 1 << 16;
  std::array<Plane<uint32_t>, kMaxWindows> by_count_;
};

}  // namespace zentrova
