#include "image/column_sums.h"

#include <new>

namespace zentrova {

std::optional<ColumnSums> ColumnSums::New(int width, int height, int radius) {
  ColumnSums sums;
  sums.width_ = width;
  sums.height_ = height;
  sums.radius_ = std::clamp(radius, 0, std::max(width, height));
  sums.columns_.reset(new (std::nothrow) int32_t[size_t(width)]());
  if (!sums.columns_) return std::nullopt;
  return sums;
}

void ColumnSums::Across(int32_t* out, bool mean) const {
  const int rows = bottom_ - top_ + 1;
  const int r = radius_;
  int32_t sum = 0;
  for (int x = 0; x <= std::min(r, width_ - 1); ++x) sum += columns_[x];
  for (int x = 0; x < width_; ++x) {
    if (x > 0 && x + r < width_) sum += columns_[x + r];
    if (x - r - 1 >= 0) sum -= columns_[x - r - 1];
    if (!mean) {
      out[x] = sum;
    } else {
      const int columns = std::min(x + r, width_ - 1) - std::max(x - r, 0) + 1;
      out[x] = sum / (rows * columns);
    }
  }
}

}  // namespace zentrova
