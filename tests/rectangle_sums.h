// The plain reference for every window sum of the library: a summed-area
// table of a value field, asked for rectangles and clipped square windows.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "image/row_image.h"

namespace zentrova_test {

class RectangleSums {
 public:
  RectangleSums(int width, int height, const std::function<int64_t(int, int)>& value)
      : width_(width), height_(height), table_(size_t(width + 1) * (height + 1)) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        At(x + 1, y + 1) = value(x, y) + At(x, y + 1) + At(x + 1, y) - At(x, y);
  }
  // The pixel values of an image.
  static RectangleSums Of(const zentrova::RowImage& image) {
    return RectangleSums(image.width(), image.height(),
                         [&](int x, int y) { return int64_t{image.At(x, y)}; });
  }

  // Over x0..x1 x y0..y1 (both ends included), clipped to the field; 0 when
  // nothing is left.
  int64_t Sum(int x0, int y0, int x1, int y1) const {
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, width_ - 1), y1 = std::min(y1, height_ - 1);
    if (x0 > x1 || y0 > y1) return 0;
    return At(x1 + 1, y1 + 1) - At(x0, y1 + 1) - At(x1 + 1, y0) + At(x0, y0);
  }
  // Over the (2r + 1)-square centred on (x, y), clipped: the sum, the pixels
  // inside, and the truncated mean.
  int64_t Window(int x, int y, int r) const { return Sum(x - r, y - r, x + r, y + r); }
  int64_t Count(int x, int y, int r) const {
    return int64_t(std::min(x + r, width_ - 1) - std::max(x - r, 0) + 1) *
           (std::min(y + r, height_ - 1) - std::max(y - r, 0) + 1);
  }
  int64_t Mean(int x, int y, int r) const { return Window(x, y, r) / Count(x, y, r); }

 private:
  int64_t& At(int x, int y) { return table_[size_t(y) * (width_ + 1) + x]; }
  int64_t At(int x, int y) const { return table_[size_t(y) * (width_ + 1) + x]; }
  int width_, height_;
  std::vector<int64_t> table_;
};

}  // namespace zentrova_test
