#include "extract/enhance/binarize_by_density.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>

#include "extract/enhance/difference_window.h"
#include "extract/extract_types.h"
#include "image/column_sums.h"

namespace zentrova {

void BinarizeByDensity(RowImage& gray, const RowImage& density, const RowImage& orientation,
                       int upper, int lower, int small_radius, int middle_radius,
                       int large_radius) {
  const int width = gray.width();
  const int height = gray.height();
  const std::array<int, 3> radii = {small_radius, middle_radius, large_radius};
  // The windows of row y reach from row y - r - 1 (leaving) to y + r
  // (entering); the ring keeps that span of the widest window.
  const int reach =
      std::clamp(std::max({small_radius, middle_radius, large_radius}), 0, std::max(width, height));
  std::optional<RowRing> source = RowRing::New(gray, 2 * reach + 2);
  std::array<std::optional<ColumnSums>, 3> sums;
  std::array<std::unique_ptr<int32_t[]>, 3> means;
  for (int i = 0; i < 3; ++i) {
    sums[i] = ColumnSums::New(width, height, radii[i]);
    means[i].reset(new (std::nothrow) int32_t[size_t(width)]);
    if (!sums[i] || !means[i]) return;
  }
  if (!source) return;
  const auto row_of = [&](int i) { return source->rows()[i]; };
  for (int y = 0; y < height; ++y) {
    source->FetchThrough(y + reach);
    for (int i = 0; i < 3; ++i) {
      sums[i]->MoveTo(y, row_of);
      sums[i]->Means(means[i].get());
    }
    const uint8_t* steer = density.Row(y);
    const uint8_t* codes = orientation.Row(y);
    const uint8_t* old_values = source->rows()[y];
    uint8_t* out = gray.Row(y);
    for (int x = 0; x < width; ++x) {
      if (codes[x] & kBackgroundBit) continue;
      const int window = steer[x] >= upper ? 0 : steer[x] >= lower ? 1 : 2;
      out[x] = old_values[x] < means[window][x] ? 0 : 255;
    }
  }
}

}  // namespace zentrova
