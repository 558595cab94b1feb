// Window sums kept incrementally: one running sum per column over a band of
// rows that slides down the image, and a running sum across each row over
// those column sums. Windows are (2r+1) x (2r+1), centred on the pixel and
// clipped to the image.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

namespace zentrova {

class ColumnSums {
 public:
  // Sums for an image of width x height with window radius r >= 0, or nothing
  // when memory runs out.
  static std::optional<ColumnSums> New(int width, int height, int radius);

  // Slides the band to rows y - r .. y + r (clipped): rows that enter are
  // added and rows that leave subtracted. row(i) returns a pointer to the
  // width values of row i; it is asked for each row once as it enters and once
  // as it leaves. Calls must come with y = 0, 1, 2, ... in order.
  template <typename RowOf>
  void MoveTo(int y, RowOf&& row) {
    const int top = std::max(0, y - radius_);
    const int bottom = std::min(height_ - 1, y + radius_);
    for (; bottom_ < bottom; ++bottom_) Add(row(bottom_ + 1), 1);
    for (; top_ < top; ++top_) Add(row(top_), -1);
  }

  // For every column x of the current band: the window sum (Sums) or the
  // truncated window mean (Means) into out[x].
  void Sums(int32_t* out) const { Across(out, false); }
  void Means(int32_t* out) const { Across(out, true); }

 private:
  template <typename T>
  void Add(const T* values, int sign) {
    for (int x = 0; x < width_; ++x) columns_[x] += sign * int32_t(values[x]);
  }
  void Across(int32_t* out, bool mean) const;

  int width_ = 0;
  int height_ = 0;
  int radius_ = 0;
  int top_ = 0;
  int bottom_ = -1;
  std::unique_ptr<int32_t[]> columns_;
};

}  // namespace zentrova
