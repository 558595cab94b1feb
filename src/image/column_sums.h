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

// Truncated quotients s / n of a window sum by its pixel count, for
// 0 <= s <= 255 n: one multiplication and a shift instead of a division.
// Exact because s x (M n - 2^40) < 2^40 for every such s when n <= 16384;
// larger counts divide.
class MeanDivisor {
 public:
  explicit MeanDivisor(int64_t count)
      : count_(count), multiplier_(count <= kMaxCount ? (uint64_t{1} << 40) / count + 1 : 0) {}
  int32_t operator()(int32_t sum) const {
    if (multiplier_ == 0) return int32_t(sum / count_);
    return int32_t((uint64_t(uint32_t(sum)) * multiplier_) >> 40);
  }

 private:
  static constexpr int64_t kMaxCount = 16384;
  int64_t count_;
  uint64_t multiplier_;
};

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
    for (; bottom_ < bottom; ++bottom_) Add<1>(row(bottom_ + 1));
    for (; top_ < top; ++top_) Add<-1>(row(top_));
  }

  // For every column x of the current band: the window sum (Sums) or the
  // truncated window mean (Means) into out[x].
  void Sums(int32_t* out) const;
  void Means(int32_t* out) const;

 private:
  template <int Sign, typename T>
  void Add(const T* __restrict values) {
    int32_t* __restrict columns = columns_.get();
    const int width = width_;  // a local: the stores cannot change it
    for (int x = 0; x < width; ++x) columns[x] += Sign * int32_t(values[x]);
  }

  int width_ = 0;
  int height_ = 0;
  int radius_ = 0;
  int top_ = 0;
  int bottom_ = -1;
  std::unique_ptr<int32_t[]> columns_;
};

}  // namespace zentrova
