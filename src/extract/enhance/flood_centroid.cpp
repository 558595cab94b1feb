#include "extract/enhance/flood_centroid.h"

#include <cstdint>

namespace zentrova {
namespace {

// A region of more than this many pixels gives no centroid.
constexpr int64_t kMaxRegionPixels = 990;
constexpr uint8_t kRegion = 1;
constexpr uint8_t kCleared = 0;

// The fill walks the region depth first and keeps its way back in the image
// itself: a pixel on the current path holds kFirstStep + the index of the
// step that leads back to the pixel it was reached from, the seed holds
// kSeedMark. Neither is 1, so a path pixel is never entered twice, and only
// pixels on the path are ever read for their mark, so other values already in
// the image cannot be mistaken for one. A pixel is cleared once all its
// neighbours are done.
constexpr uint8_t kFirstStep = 2;
constexpr uint8_t kSeedMark = kFirstStep + 8;
constexpr int kStepX[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
constexpr int kStepY[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
constexpr int Reverse(int step) {
  return 7 - step;
}

// The first step from (x, y) onto a region pixel not yet reached, or 8.
int NextStep(const RowImage& image, int x, int y) {
  for (int step = 0; step < 8; ++step) {
    const int nx = x + kStepX[step];
    const int ny = y + kStepY[step];
    if (image.Contains(nx, ny) && image.At(nx, ny) == kRegion) return step;
  }
  return 8;
}

}  // namespace

int FloodCentroid(RowImage& flat, PixelPoint& point) {
  int x = point.x;
  int y = point.y;
  int64_t count = 1, sum_x = x, sum_y = y;
  flat.At(x, y) = kSeedMark;
  for (;;) {
    const int step = NextStep(flat, x, y);
    if (step < 8) {
      x += kStepX[step];
      y += kStepY[step];
      flat.At(x, y) = uint8_t(kFirstStep + Reverse(step));
      ++count;
      sum_x += x;
      sum_y += y;
      continue;
    }
    const uint8_t mark = flat.At(x, y);
    flat.At(x, y) = kCleared;
    if (mark == kSeedMark) break;
    x += kStepX[mark - kFirstStep];
    y += kStepY[mark - kFirstStep];
  }
  if (count > kMaxRegionPixels) return 0;
  point = {int(sum_x / count), int(sum_y / count)};
  return 1;
}

}  // namespace zentrova
