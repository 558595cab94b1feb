#include "extract/enhance/smooth_along_orientation.h"

#include "extract/enhance/difference_window.h"
#include "extract/enhance/direction_kernels.h"
#include "extract/enhance/oriented_mean.h"
#include "extract/extract_types.h"

namespace zentrova {

void SmoothAlongOrientation(const RowImage& orientation, RowImage& gray) {
  // Row y is rewritten once rows up to y + 6 are copied; the ring keeps rows
  // y - 6 .. y + 6, every row a kernel can reach.
  std::optional<RowRing> source = RowRing::New(gray, 2 * kMaxKernelReach + 1);
  std::optional<OrientedRow> means = OrientedRow::New(gray.width());
  if (!source || !means) return;
  const int width = gray.width();
  const int height = gray.height();
  for (int y = 0; y < height; ++y) {
    source->FetchThrough(y + kMaxKernelReach);
    const uint8_t* codes = orientation.Row(y);
    uint8_t* row_codes = means->codes();
    for (int x = 0; x < width; ++x)
      row_codes[x] = codes[x] & kBackgroundBit ? kKeepPixel : codes[x] & kCodeMask;
    means->Write(source->rows(), height, y, gray.Row(y));
  }
}

}  // namespace zentrova
