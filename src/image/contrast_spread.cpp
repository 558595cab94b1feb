#include <algorithm>

#include "image/middle_pair_of_eight.h"
#include "image/neighbourhood_filters.h"
#include "image/vector_clones.h"

namespace zentrova {
namespace {

// The centre excludes a band of this many pixels along every edge.
constexpr int kBorder = 64;

struct Range {
  uint8_t lo = 255;
  uint8_t hi = 0;
};

// Widens range by the neighbour medians of columns first .. last - 1 of row y
// (1 <= y < H - 1, 1 <= first, last < W): the same values as NeighbourMedian,
// in one loop over the row without a call per pixel.
ZENTROVA_VECTOR_CLONES
void AddRowMedians(Range& range, const RowImage& image, int y, int first, int last) {
  const uint8_t* above = image.Row(y - 1);
  const uint8_t* row = image.Row(y);
  const uint8_t* below = image.Row(y + 1);
  uint8_t lo = range.lo;
  uint8_t hi = range.hi;
  for (int x = first; x < last; ++x) {
    const MiddlePair middle = MiddlePairOfEight(above[x - 1], above[x], above[x + 1], row[x - 1],
                                                row[x + 1], below[x - 1], below[x], below[x + 1]);
    // (lower + upper) / 2 without leaving the byte range.
    const uint8_t median =
        uint8_t((middle.lower >> 1) + (middle.upper >> 1) + (middle.lower & middle.upper & 1));
    lo = std::min(lo, median);
    hi = std::max(hi, median);
  }
  range = {lo, hi};
}

}  // namespace

// Only the extremes of the medians matter, so they are kept as the rows pass
// instead of storing every median.
int ContrastSpread(const RowImage& image) {
  const int last_row = image.height() - kBorder;
  const int last_column = image.width() - kBorder;
  if (last_row <= kBorder || last_column <= kBorder) return 0;
  Range range;
  for (int y = kBorder; y < last_row; ++y) AddRowMedians(range, image, y, kBorder, last_column);
  const uint8_t a = static_cast<uint8_t>(range.lo + (range.hi - range.lo) / 10);
  const uint8_t b = static_cast<uint8_t>(range.hi - (range.hi - a) / 10);
  return b - a;
}

}  // namespace zentrova
