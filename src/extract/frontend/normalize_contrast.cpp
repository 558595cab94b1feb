#include "extract/frontend/normalize_contrast.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>

#include "extract/enhance/difference_window.h"

namespace zentrova {
namespace {

// A range of at most this many gray levels counts as flat.
constexpr int kFlatSpread = 8;
// Percentage of flat pixels that a usable capture may have.
constexpr int64_t kFlatPercentLimit = 35;

// Adds sign x |mean - source| of row y to the column sums.
void AddRow(int32_t* __restrict columns, const uint8_t* __restrict mean,
            const uint8_t* __restrict source, int width, int sign) {
  for (int x = 0; x < width; ++x) columns[x] += sign * std::abs(mean[x] - source[x]);
}

// The stretched value of a source pixel, or -1 when its range is flat.
int Stretch(int mean, int deviation, int source) {
  const int lo = std::max(mean - deviation, 0);
  const int hi = std::min(mean + deviation, 255);
  const int spread = hi - lo;
  if (spread <= kFlatSpread) return -1;
  if (source <= lo) return 0;
  if (source >= hi) return 255;
  return (source - lo) * 255 / spread;
}

}  // namespace

int NormalizeContrast(RowImage& local_mean, const RowImage& source, int half) {
  const int width = local_mean.width();
  const int height = local_mean.height();
  std::optional<RowRing> ring = RowRing::New(local_mean, 2 * half + 2);
  std::unique_ptr<int32_t[]> columns(new (std::nothrow) int32_t[size_t(width)]());
  if (!ring || !columns) return 0;
  int64_t flat = 0;
  for (int y = 0; y < height; ++y) {
    // Window rows y-half .. y+half: the entering row is still unchanged in
    // the image, the leaving one comes from the ring.
    if (y == 0) {
      for (int r = 0; r < half && r < height; ++r) {
        ring->FetchThrough(r);
        AddRow(columns.get(), ring->Row(r), source.Row(r), width, 1);
      }
    }
    if (y + half < height) {
      ring->FetchThrough(y + half);
      AddRow(columns.get(), ring->Row(y + half), source.Row(y + half), width, 1);
    }
    if (y - half - 1 >= 0) {
      AddRow(columns.get(), ring->Row(y - half - 1), source.Row(y - half - 1), width, -1);
    }
    ring->FetchThrough(y);
    const int rows = std::min(y + half, height - 1) - std::max(y - half, 0) + 1;
    const uint8_t* mean = ring->Row(y);
    const uint8_t* src = source.Row(y);
    uint8_t* out = local_mean.Row(y);
    int32_t sum = 0;
    for (int x = 0; x < half && x < width; ++x) sum += columns[x];
    for (int x = 0; x < width; ++x) {
      if (x + half < width) sum += columns[x + half];
      if (x - half - 1 >= 0) sum -= columns[x - half - 1];
      const int cols = std::min(x + half, width - 1) - std::max(x - half, 0) + 1;
      const int value = Stretch(mean[x], sum / (rows * cols), src[x]);
      if (value < 0) ++flat;
      out[x] = static_cast<uint8_t>(value < 0 ? src[x] : value);
    }
  }
  return 100 * flat <= kFlatPercentLimit * width * height ? 1 : 0;
}

}  // namespace zentrova
