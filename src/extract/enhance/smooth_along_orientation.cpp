#include "extract/enhance/smooth_along_orientation.h"

#include "extract/enhance/direction_kernels.h"
#include "extract/enhance/oriented_mean.h"
#include "extract/extract_types.h"
#include "extract/enhance/difference_window.h"

namespace zentrova {

void SmoothAlongOrientation(const RowImage& orientation, RowImage& gray) {
  // Row y is rewritten once rows up to y + 6 are copied; the ring keeps rows
  // y - 6 .. y + 6, every row a kernel can reach.
  std::optional<RowRing> source = RowRing::New(gray, 2 * kMaxKernelReach + 1);
  if (!source) return;
  const int width = gray.width();
  const int height = gray.height();
  for (int y = 0; y < height; ++y) {
    source->FetchThrough(y + kMaxKernelReach);
    const uint8_t* codes = orientation.Row(y);
    uint8_t* out = gray.Row(y);
    for (int x = 0; x < width; ++x) {
      if (codes[x] & kBackgroundBit) continue;
      out[x] = OrientedMean(source->rows(), width, height, x, y, codes[x] & kCodeMask);
    }
  }
}

}  // namespace zentrova
