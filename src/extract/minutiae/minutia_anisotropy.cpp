/*
 * Averages a per-pixel map around each listed minutia and packs the result into the low bits of
 * its kind byte.
 */
#include "extract/minutiae/minutia_anisotropy.h"

#include <algorithm>

#include "extract/minutiae/detect_minutiae.h"

namespace zentrova {
namespace {

constexpr int kRadius = 10;

int DiscMean(const uint8_t* anisotropy, int width, int height, int x, int y) {
  int64_t sum = 0;
  int64_t count = 0;
  const int last_row = std::min(height - 1, y + kRadius);
  const int last_column = std::min(width - 1, x + kRadius);
  for (int py = std::max(0, y - kRadius); py <= last_row; ++py) {
    const int dy = py - y;
    for (int px = std::max(0, x - kRadius); px <= last_column; ++px) {
      const int dx = px - x;
      if (dx * dx + dy * dy > kRadius * kRadius) continue;
      sum += anisotropy[int64_t{py} * width + px];
      ++count;
    }
  }
  // Dividing by the pixels actually visited keeps a disc cut by the image border from being pulled
  // towards 0.
  return count == 0 ? 0 : int(sum / count);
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
