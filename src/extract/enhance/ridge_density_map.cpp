#include "extract/enhance/ridge_density_map.h"

#include <algorithm>
#include <memory>
#include <new>

#include "extract/enhance/difference_window.h"
#include "extract/enhance/direction_kernels.h"
#include "extract/extract_types.h"
#include "image/column_sums.h"

namespace zentrova {
namespace {

// clang-format off
constexpr uint8_t kDensityDirectionFactor[kDirectionCodes] = {
    100, 100, 100, 99, 99, 99, 98, 97, 96, 95, 95, 93,
    92, 91, 90, 89, 88, 87, 86, 85, 84, 83, 82, 81,
    80, 79, 79, 79, 78, 78, 78, 78, 78, 79, 79, 79,
    80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91,
    92, 93, 95, 95, 96, 97, 98, 99, 99, 99, 100, 100,
    100, 100, 100, 99, 99, 99, 98, 97, 96, 95, 95, 93,
    92, 91, 90, 89, 88, 87, 86, 85, 84, 83, 82, 81,
    80, 79, 79, 79, 78, 78, 78, 78, 78, 79, 79, 79,
    80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91,
    92, 93, 95, 95, 96, 97, 98, 99, 99, 99, 100, 100,
};
// clang-format on

// A 3 x 3 block of a 0/255 image that sums to 9..2286 holds both values.
constexpr int32_t kEdgeBlockLow = 9;
constexpr int32_t kEdgeBlockHigh = 2286;

// Marks, for row y, which pixels are counted (foreground, away from the
// image edge) and which of those are ridge edges.
class EdgeRows {
 public:
  EdgeRows(const uint8_t* const* binary, const RowImage& orientation, uint8_t* counted,
           uint8_t* edge)
      : binary_(binary), orientation_(orientation), counted_(counted), edge_(edge) {}

  const uint8_t* Counted(int y) {
    Mark(y, false);
    return counted_;
  }
  const uint8_t* Edges(int y) {
    Mark(y, true);
    return edge_;
  }

 private:
  void Mark(int y, bool edges) {
    const int width = orientation_.width();
    uint8_t* out = edges ? edge_ : counted_;
    std::fill(out, out + width, uint8_t{0});
    if (y < 1 || y > orientation_.height() - 2 || width < 3) return;
    const uint8_t* __restrict codes = orientation_.Row(y);
    if (!edges) {
      for (int x = 1; x <= width - 2; ++x) out[x] = (codes[x] & kBackgroundBit) == 0;
      return;
    }
    const uint8_t* __restrict above = binary_[y - 1];
    const uint8_t* __restrict row = binary_[y];
    const uint8_t* __restrict below = binary_[y + 1];
    // The block of pixel x is the sum of the column triples at x - 1, x and
    // x + 1.
    int32_t left = above[0] + row[0] + below[0];
    int32_t centre = above[1] + row[1] + below[1];
    for (int x = 1; x <= width - 2; ++x) {
      const int32_t right = above[x + 1] + row[x + 1] + below[x + 1];
      const int32_t block = left + centre + right;
      out[x] =
          (codes[x] & kBackgroundBit) == 0 && block >= kEdgeBlockLow && block <= kEdgeBlockHigh;
      left = centre;
      centre = right;
    }
  }

  const uint8_t* const* binary_;
  const RowImage& orientation_;
  uint8_t* counted_;
  uint8_t* edge_;
};

}  // namespace

int DensityDirectionFactor(int code) {
  return code >= 0 && code < kDirectionCodes ? kDensityDirectionFactor[code] : 100;
}

void RidgeDensityMap(RowImage& binary, const RowImage& orientation, int half_window) {
  const int width = binary.width();
  const int height = binary.height();
  const int reach = std::clamp(half_window, 0, std::max(width, height));
  // Row y reads the blocks around the rows entering (y + r) and leaving
  // (y - r - 1) its window: rows y - r - 2 .. y + r + 1.
  std::optional<RowRing> source = RowRing::New(binary, 2 * reach + 4);
  std::optional<ColumnSums> counted = ColumnSums::New(width, height, reach);
  std::optional<ColumnSums> edges = ColumnSums::New(width, height, reach);
  std::unique_ptr<uint8_t[]> marks(new (std::nothrow) uint8_t[2 * size_t(width)]);
  std::unique_ptr<int32_t[]> sums(new (std::nothrow) int32_t[2 * size_t(width)]);
  if (!source || !counted || !edges || !marks || !sums) return;
  EdgeRows rows(source->rows(), orientation, marks.get(), marks.get() + width);
  int32_t* counted_sums = sums.get();
  int32_t* edge_sums = sums.get() + width;
  for (int y = 0; y < height; ++y) {
    source->FetchThrough(y + reach + 1);
    counted->MoveTo(y, [&](int i) { return rows.Counted(i); });
    edges->MoveTo(y, [&](int i) { return rows.Edges(i); });
    counted->Sums(counted_sums);
    edges->Sums(edge_sums);
    const uint8_t* codes = orientation.Row(y);
    uint8_t* out = binary.Row(y);
    for (int x = 0; x < width; ++x) {
      if (codes[x] & kBackgroundBit) continue;
      if (counted_sums[x] == 0) {
        out[x] = 0;
        continue;
      }
      const int32_t share = (edge_sums[x] * 255 / counted_sums[x]) & 255;
      out[x] = uint8_t(DensityDirectionFactor(codes[x] & kCodeMask) * share / 100);
    }
  }
}

}  // namespace zentrova
