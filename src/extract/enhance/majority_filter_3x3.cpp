#include "extract/enhance/majority_filter_3x3.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "image/kernels/kernels.h"

namespace zentrova {
namespace {

// A block sum of at least this makes the pixel white.
constexpr uint16_t kWhiteSum = 1152;
constexpr uint8_t kWhite = 255;

void WhitenBorder(RowImage& image) {
  const int w = image.width();
  const int h = image.height();
  std::memset(image.Row(0), kWhite, w);
  std::memset(image.Row(h - 1), kWhite, w);
  for (int y = 0; y < h; ++y) {
    image.At(0, y) = kWhite;
    image.At(w - 1, y) = kWhite;
  }
}

}  // namespace

// Column sums of three pixels (at most 765) and block sums (at most 2295) fit
// 16-bit lanes, twice as many to a vector as 32-bit ones.
void MajorityFilter3x3(RowImage& ridge_map, Workspace& workspace) {
  const Workspace::Scope scope(workspace);
  const int w = ridge_map.width();
  const int h = ridge_map.height();
  uint8_t* above = workspace.TakeZeroed<uint8_t>(size_t(w));
  uint8_t* at = workspace.TakeZeroed<uint8_t>(size_t(w));
  uint8_t* below = workspace.TakeZeroed<uint8_t>(size_t(w));
  uint16_t* const column_sum = workspace.TakeZeroed<uint16_t>(size_t(w));
  if (!above || !at || !below || !column_sum) return;
  // Rows above and at the current one are kept as they were before the pass,
  // since the pass has already rewritten them when they are needed.
  if (h >= 3) {
    std::memcpy(above, ridge_map.Row(0), w);
    std::memcpy(at, ridge_map.Row(1), w);
  }
  const kernels::MeanKernels& kernels = kernels::BestKernels().mean;
  for (int y = 1; y < h - 1; ++y) {
    std::memcpy(below, ridge_map.Row(y + 1), w);
    kernels.add_three_rows(column_sum, above, at, below, w);
    kernels.majority_row(ridge_map.Row(y), column_sum, w, kWhiteSum);
    std::swap(above, at);
    std::swap(at, below);
  }
  WhitenBorder(ridge_map);
}

}  // namespace zentrova
