#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <optional>

#include "image/column_sums.h"
#include "image/neighbourhood_filters.h"

namespace zentrova {
namespace {

// Adds (sign +1) or removes (sign -1) one original row from the column sums.
void SlideRow(int32_t* column_sums, const uint8_t* row, int width, int sign) {
  for (int x = 0; x < width; ++x) column_sums[x] += sign * row[x];
}

// Writes one output row from the column sums of its clipped window of
// window_rows rows, sliding a sum across the columns.
void WriteRowMeans(uint8_t* out, const int32_t* column_sums, int64_t width, int64_t radius,
                   int64_t window_rows) {
  int64_t sum = 0;
  for (int64_t x = 0; x <= std::min(radius, width - 1); ++x) sum += column_sums[x];
  const MeanDivisor full(window_rows * (2 * radius + 1));
  for (int64_t x = 0; x < width; ++x) {
    const int64_t columns = std::min(x + radius, width - 1) - std::max(x - radius, int64_t{0}) + 1;
    out[x] = static_cast<uint8_t>(columns == 2 * radius + 1 ? full(int32_t(sum))
                                                            : sum / (columns * window_rows));
    if (x - radius >= 0) sum -= column_sums[x - radius];
    if (x + radius + 1 < width) sum += column_sums[x + radius + 1];
  }
}

}  // namespace

// Rows enter the ring of copies (and the column sums) before they are
// overwritten and leave it when the window has passed them, so every output
// reads the image as it was.
void BoxMean(RowImage& image, int radius_argument) {
  if (radius_argument <= 0 || image.empty()) return;
  const int width = image.width();
  const int height = image.height();
  // Index arithmetic in 64 bits: y + radius must not overflow for any radius.
  const int64_t radius = radius_argument;
  const int64_t window_height = std::min(2 * radius + 1, int64_t{height});
  // Column sums are 32-bit: refuse (leave the image) if a column could overflow.
  if (window_height > std::numeric_limits<int32_t>::max() / 255) return;
  const int ring_size = static_cast<int>(window_height) + 1;
  std::optional<RowImage> ring = NewRowImage(width, ring_size);
  std::unique_ptr<int32_t[]> column_sums(new (std::nothrow) int32_t[size_t(width)]());
  if (!ring || !column_sums) return;

  auto enter = [&](int64_t y) {
    uint8_t* copy = ring->Row(int(y % ring_size));
    std::copy_n(image.Row(int(y)), width, copy);
    SlideRow(column_sums.get(), copy, width, +1);
  };
  for (int64_t y = 0; y <= std::min(radius, int64_t{height} - 1); ++y) enter(y);
  for (int y = 0; y < height; ++y) {
    const int64_t rows =
        std::min(y + radius, int64_t{height} - 1) - std::max(y - radius, int64_t{0}) + 1;
    WriteRowMeans(image.Row(y), column_sums.get(), width, radius, rows);
    if (y - radius >= 0)
      SlideRow(column_sums.get(), ring->Row(int((y - radius) % ring_size)), width, -1);
    if (y + radius + 1 < height) enter(y + radius + 1);
  }
}

}  // namespace zentrova
