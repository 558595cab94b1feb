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

// The window of column x spans columns max(0, x - r) .. min(W - 1, x + r);
// columns where neither end is clipped take the middle loop.
void ColumnSums::Sums(int32_t* out) const {
  const int r = radius_;
  const int32_t* columns = columns_.get();
  const int width = width_;  // a local: the stores cannot change it
  int32_t sum = 0;
  for (int x = 0; x <= std::min(r, width - 1); ++x) sum += columns[x];
  const int middle_begin = std::min(r + 1, width);
  const int middle_end = std::max(middle_begin, width - r);
  int x = 0;
  for (; x < middle_begin; ++x) {
    if (x > 0 && x + r < width) sum += columns[x + r];
    out[x] = sum;
  }
  for (; x < middle_end; ++x) {
    sum += columns[x + r] - columns[x - r - 1];
    out[x] = sum;
  }
  for (; x < width; ++x) {
    sum -= columns[x - r - 1];
    out[x] = sum;
  }
}

void ColumnSums::Means(int32_t* out) const {
  Sums(out);
  const int64_t rows = bottom_ - top_ + 1;
  const int r = radius_;
  const int width = width_;
  const auto clipped = [&](int x) {
    const int columns = std::min(x + r, width - 1) - std::max(x - r, 0) + 1;
    out[x] = int32_t(out[x] / (rows * columns));
  };
  const int middle_begin = std::min(r, width);
  const int middle_end = std::max(middle_begin, width - r);
  for (int x = 0; x < middle_begin; ++x) clipped(x);
  const MeanDivisor full(rows * (2 * int64_t{r} + 1));
  for (int x = middle_begin; x < middle_end; ++x) out[x] = full(out[x]);
  for (int x = middle_end; x < width; ++x) clipped(x);
}

}  // namespace zentrova
