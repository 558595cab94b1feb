#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "image/kernels/kernels.h"
#include "image/neighbourhood_filters.h"

namespace zentrova {

// Copies of the original current row and the row above it are kept; the row
// below is still original in the image when its upper neighbour is written.
// A missing neighbour row (at the top and bottom) reads as a row of zeros and
// is left out of the pixel count.
void Mean3x3(RowImage& image, Workspace& workspace) {
  if (image.empty()) return;
  const Workspace::Scope scope(workspace);
  const int width = image.width();
  const int height = image.height();
  std::optional<RowImage> copies = NewZeroRowImage(width, 3, workspace);
  uint16_t* const sums = workspace.Take<uint16_t>(size_t(width));
  if (!copies || !sums) return;
  const kernels::MeanKernels& kernels = kernels::BestKernels().mean;
  const uint8_t* zeros = copies->Row(0);
  uint8_t* above = copies->Row(1);
  uint8_t* current = copies->Row(2);
  std::copy_n(image.Row(0), width, current);
  for (int y = 0; y < height; ++y) {
    const uint8_t* up = y > 0 ? above : zeros;
    const uint8_t* down = y + 1 < height ? image.Row(y + 1) : zeros;
    kernels.add_three_rows(sums, up, current, down, width);
    kernels.write_row_means(image.Row(y), sums, width, 1 + (y > 0) + (y + 1 < height));
    std::swap(above, current);
    if (y + 1 < height) std::copy_n(image.Row(y + 1), width, current);
  }
}

}  // namespace zentrova
