#include "extract/enhance/binarize_local_mean.h"

#include <memory>
#include <new>

#include "extract/extract_types.h"
#include "image/column_sums.h"

namespace zentrova {

void BinarizeLocalMean(RowImage& target, const RowImage& source, const RowImage& orientation,
                       int small_radius, int large_radius) {
  const int width = source.width();
  const int height = source.height();
  std::optional<ColumnSums> small = ColumnSums::New(width, height, small_radius);
  std::optional<ColumnSums> large = ColumnSums::New(width, height, large_radius);
  std::unique_ptr<int32_t[]> small_means(new (std::nothrow) int32_t[size_t(width)]);
  std::unique_ptr<int32_t[]> large_means(new (std::nothrow) int32_t[size_t(width)]);
  if (!small || !large || !small_means || !large_means) return;
  const auto row_of = [&](int i) { return source.Row(i); };
  for (int y = 0; y < height; ++y) {
    small->MoveTo(y, row_of);
    large->MoveTo(y, row_of);
    small->Means(small_means.get());
    large->Means(large_means.get());
    const uint8_t* in = source.Row(y);
    const uint8_t* codes = orientation.Row(y);
    uint8_t* out = target.Row(y);
    for (int x = 0; x < width; ++x) {
      const int32_t threshold = (small_means[x] + large_means[x]) / 2;
      const bool background = (codes[x] & kBackgroundBit) != 0;
      out[x] = background || in[x] >= threshold ? 255 : 0;
    }
  }
}

}  // namespace zentrova
