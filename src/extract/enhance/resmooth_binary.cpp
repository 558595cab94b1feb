#include "extract/enhance/resmooth_binary.h"

#include <algorithm>

#include "extract/enhance/difference_orientation.h"
#include "extract/enhance/difference_window.h"
#include "extract/enhance/direction_kernels.h"
#include "extract/enhance/oriented_mean.h"
#include "extract/extract_types.h"

namespace zentrova {

void ResmoothBinary(RowImage& image, const RowImage& orientation, int half, int passes) {
  const int width = image.width();
  const int height = image.height();
  half = std::clamp(half, 0, std::max(width, height));
  // Row y reads rows y - half - 2 .. y + half + 1 for its window sums and
  // rows y - 6 .. y + 6 for its oriented means.
  const int ahead = std::max(half + 1, kMaxKernelReach);
  const int behind = std::max(half + 2, kMaxKernelReach);
  std::optional<RowRing> source = RowRing::New(image, ahead + behind + 1);
  std::optional<DifferenceWindow> window = DifferenceWindow::New(width, height, half);
  std::optional<OrientedRow> means = OrientedRow::New(width);
  if (!source || !window || !means) return;
  for (int pass = 0; pass < passes; ++pass) {
    source->Restart();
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
      means->Write(source->rows(), height, y, image.Row(y));
    }
  }
}

}  // namespace zentrova
