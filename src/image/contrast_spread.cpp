#include <algorithm>

#include "image/neighbourhood_filters.h"

namespace zentrova {
namespace {

// The centre excludes a band of this many pixels along every edge.
constexpr int kBorder = 64;

}  // namespace

int ContrastSpread(const RowImage& image) {
  std::optional<RowImage> medians =
      NewRowImage(image.width() - 2 * kBorder, image.height() - 2 * kBorder);
  if (!medians) return 0;
  for (int y = 0; y < medians->height(); ++y)
    for (int x = 0; x < medians->width(); ++x)
      medians->At(x, y) = static_cast<uint8_t>(NeighbourMedian(image, y + kBorder, x + kBorder));
  uint8_t lo = 255;
  uint8_t hi = 0;
  for (int y = 0; y < medians->height(); ++y) {
    const uint8_t* row = medians->Row(y);
    const auto [row_lo, row_hi] = std::minmax_element(row, row + medians->width());
    lo = std::min(lo, *row_lo);
    hi = std::max(hi, *row_hi);
  }
  const uint8_t a = static_cast<uint8_t>(lo + (hi - lo) / 10);
  const uint8_t b = static_cast<uint8_t>(hi - (hi - a) / 10);
  return b - a;
}

}  // namespace zentrova
