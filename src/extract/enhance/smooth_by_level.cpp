#include "extract/enhance/smooth_by_level.h"

#include "extract/enhance/oriented_mean.h"
#include "extract/extract_types.h"

namespace zentrova {

void SmoothByLevel(RowImage& density, const RowImage& orientation, RowImage& gray) {
  const int width = gray.width();
  const int height = gray.height();
  std::optional<OrientedMeanPass> means = OrientedMeanPass::New(gray);
  if (!means) return;
  bool smoothed = true;
  while (smoothed) {
    smoothed = false;
    means->Restart();
    for (int y = 0; y < height; ++y) {
      const uint8_t* codes = orientation.Row(y);
      uint8_t* levels = density.Row(y);
      uint8_t* row_codes = means->codes();
      for (int x = 0; x < width; ++x) {
        row_codes[x] = kKeepPixel;
        if ((codes[x] & kBackgroundBit) || (levels[x] & kSmoothingLevelMask) == 0) continue;
        row_codes[x] = codes[x] & kCodeMask;
        --levels[x];
        smoothed = true;
      }
      means->Write(y);
    }
  }
}

}  // namespace zentrova
