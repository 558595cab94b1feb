#include "extract/minutiae/minutia_anisotropy.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "extract/minutiae/detect_minutiae.h"

namespace zentrova {
namespace {

constexpr int kRadius = 10;

// For each row offset dy of the disc, the largest dx with dx^2 + dy^2 <=
// kRadius^2: the disc's row dy spans columns -half .. half.
constexpr auto kHalfWidths = [] {
  std::array<int, 2 * kRadius + 1> half{};
  for (int dy = -kRadius; dy <= kRadius; ++dy) {
    int dx = 0;
    while ((dx + 1) * (dx + 1) + dy * dy <= kRadius * kRadius) ++dx;
    half[dy + kRadius] = dx;
  }
  return half;
}();

// The sums stay below 441 x 255, so plain ints hold them.
int DiscMean(const uint8_t* anisotropy, int width, int height, int x, int y) {
  int sum = 0;
  int count = 0;
  const int last_row = std::min(height - 1, y + kRadius);
  for (int py = std::max(0, y - kRadius); py <= last_row; ++py) {
    const int half = kHalfWidths[py - y + kRadius];
    const int first_column = std::max(0, x - half);
    const int last_column = std::min(width - 1, x + half);
    const uint8_t* row = anisotropy + ptrdiff_t{py} * width;
    for (int px = first_column; px <= last_column; ++px) sum += row[px];
    count += std::max(0, last_column - first_column + 1);
  }
  return count == 0 ? 0 : sum / count;
}

}  // namespace

void MinutiaAnisotropy(MinutiaList& list, const uint8_t* anisotropy, int width, int height) {
  const int count = ListedCount(list);
  for (int i = 0; i < count; ++i) {
    MinutiaEntry& m = list.entries[i];
    const int mean = DiscMean(anisotropy, width, height, m.x, m.y);
    // The top two bits survive: kind byte 0x40 with mean 37 becomes 0x65. A mean above 63 would
    // lose its high bits.
    m.kind = uint8_t((m.kind & ~kAnisotropyMask) | (mean & kAnisotropyMask));
  }
}

}  // namespace zentrova
