/*
 * Makes a single oriented-mean pass using directions already stored in the orientation image: each
 * row's codes are copied without the background bit, background pixels are marked to be kept, and
 * Write then replaces the rest of the row.
 */
#include "extract/enhance/smooth_along_orientation.h"

#include "extract/enhance/oriented_mean.h"
#include "extract/extract_types.h"

namespace zentrova {

void SmoothAlongOrientation(const RowImage& orientation, RowImage& gray, Workspace& workspace) {
  const Workspace::Scope scope(workspace);
  std::optional<OrientedMeanPass> means = OrientedMeanPass::New(gray, workspace);
  if (!means) return;
  const int width = gray.width();
  const int height = gray.height();
  for (int y = 0; y < height; ++y) {
    const uint8_t* codes = orientation.Row(y);
    uint8_t* row_codes = means->codes();
    for (int x = 0; x < width; ++x)
      row_codes[x] = codes[x] & kBackgroundBit ? kKeepPixel : codes[x] & kCodeMask;
    means->Write(y);
  }
}

}  // namespace zentrova
