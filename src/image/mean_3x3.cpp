#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "image/neighbourhood_filters.h"
#include "image/vector_clones.h"

namespace zentrova {
namespace {

// Means of three neighbouring column sums over columns 1 .. width - 2, each
// sum covering kDivisor pixels; the constant divisor lets the compiler
// replace the division by a multiplication over whole vectors.
template <unsigned kDivisor>
void WriteInnerMeans(uint8_t* __restrict out, const uint16_t* __restrict sums, int width) {
  for (int x = 1; x < width - 1; ++x) {
    // 16-bit throughout (at most 9 x 255), so the vectors hold many lanes.
    const uint16_t sum = uint16_t(sums[x - 1] + sums[x] + sums[x + 1]);
    out[x] = uint8_t(sum / uint16_t(kDivisor));
  }
}

// One output row from the column sums of its rows (rows = 1, 2 or 3 of them).
ZENTROVA_VECTOR_CLONES
void WriteRowMeans(uint8_t* out, const uint16_t* sums, int width, int rows) {
  switch (rows) {
    case 3:
      WriteInnerMeans<9>(out, sums, width);
      break;
    case 2:
      WriteInnerMeans<6>(out, sums, width);
      break;
    default:
      WriteInnerMeans<3>(out, sums, width);
      break;
  }
  // The first and last columns have one neighbouring column (none when the
  // image is one column wide).
  if (width == 1) {
    out[0] = uint8_t(sums[0] / rows);
    return;
  }
  out[0] = uint8_t((sums[0] + sums[1]) / (2 * rows));
  out[width - 1] = uint8_t((sums[width - 2] + sums[width - 1]) / (2 * rows));
}

ZENTROVA_VECTOR_CLONES
void AddThreeRows(uint16_t* __restrict column, const uint8_t* __restrict up,
                  const uint8_t* __restrict current, const uint8_t* __restrict down, int width) {
  for (int x = 0; x < width; ++x) column[x] = uint16_t(up[x] + current[x] + down[x]);
}

}  // namespace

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
  const uint8_t* zeros = copies->Row(0);
  uint8_t* above = copies->Row(1);
  uint8_t* current = copies->Row(2);
  std::copy_n(image.Row(0), width, current);
  for (int y = 0; y < height; ++y) {
    const uint8_t* up = y > 0 ? above : zeros;
    const uint8_t* down = y + 1 < height ? image.Row(y + 1) : zeros;
    AddThreeRows(sums, up, current, down, width);
    WriteRowMeans(image.Row(y), sums, width, 1 + (y > 0) + (y + 1 < height));
    std::swap(above, current);
    if (y + 1 < height) std::copy_n(image.Row(y + 1), width, current);
  }
}

}  // namespace zentrova
