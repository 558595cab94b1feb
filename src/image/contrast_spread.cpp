#include <algorithm>

#include "image/kernels/kernels.h"
#include "image/neighbourhood_filters.h"

namespace zentrova {
namespace {

// The centre excludes a band of this many pixels along every edge.
constexpr int kBorder = 64;

}  // namespace

// Only the extremes of the medians matter, so they are kept as the rows pass
// instead of storing every median.
int ContrastSpread(const RowImage& image) {
  const int last_row = image.height() - kBorder;
  const int last_column = image.width() - kBorder;
  if (last_row <= kBorder || last_column <= kBorder) return 0;
  const kernels::FrontEndKernels& kernels = kernels::BestKernels().front_end;
  kernels::ByteRange range;
  for (int y = kBorder; y < last_row; ++y)
    range = kernels.median_range(range, image.Row(y - 1), image.Row(y), image.Row(y + 1), kBorder,
                                 last_column);
  const uint8_t a = static_cast<uint8_t>(range.lo + (range.hi - range.lo) / 10);
  const uint8_t b = static_cast<uint8_t>(range.hi - (range.hi - a) / 10);
  return b - a;
}

}  // namespace zentrova
