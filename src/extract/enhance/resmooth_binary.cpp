#include "extract/enhance/resmooth_binary.h"

#include <algorithm>

#include "extract/enhance/difference_orientation.h"
#include "extract/enhance/difference_window.h"
#include "extract/enhance/oriented_mean.h"
#include "extract/extract_types.h"

namespace zentrova {

void ResmoothBinary(RowImage& image, const RowImage& orientation, int half, int passes) {
  const int width = image.width();
  const int height = image.height();
  half = std::clamp(half, 0, std::max(width, height));
  // Row y reads rows y - half - 2 .. y + half + 1 for its window sums; the
  // oriented means keep their own copies.
  const int ahead = half + 1;
  const int behind = half + 2;
  std::optional<RowRing> source = RowRing::New(image, ahead + behind + 1);
  std::optional<DifferenceWindow> window = DifferenceWindow::New(width, height, half);
  std::optional<OrientedMeanPass> means = OrientedMeanPass::New(image);
  if (!source || !window || !means) return;
  for (int pass = 0; pass < passes; ++pass) {
    source->Restart();
    means->Restart();
    for (int y = 0; y < height; ++y) {
      source->FetchThrough(y + ahead);
      window->MoveTo(y, source->rows());
      const uint8_t* codes = orientation.Row(y);
      uint8_t* row_codes = means->codes();
      window->ForEachColumn([&](int x, const DifferenceSums& sums) {
        row_codes[x] = codes[x] & kBackgroundBit
                           ? kKeepPixel
                           : uint8_t(DifferenceOrientation(WindowEnergies(sums)).code);
      });
      means->Write(y);
    }
  }
}

}  // namespace zentrova
