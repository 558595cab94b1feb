#include "extract/enhance/ridge_density_map.h"

#include <algorithm>
#include <memory>
#include <new>

#include "extract/enhance/difference_window.h"
#include "extract/enhance/direction_kernels.h"
#include "extract/extract_types.h"
#include "image/bounded_quotient.h"
#include "image/column_sums.h"
#include "image/vector_clones.h"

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
constexpr int kEdgeBlockLow = 9;
constexpr int kEdgeBlockHigh = 2286;

// The direction factors padded to every 7-bit code (codes past the table
// take 100), as 32-bit entries that vector units can gather.
struct FactorTable {
  int32_t factor[kCodeMask + 1];
  constexpr FactorTable() : factor() {
    for (int code = 0; code <= kCodeMask; ++code)
      factor[code] = code < kDirectionCodes ? kDensityDirectionFactor[code] : 100;
  }
};
constexpr FactorTable kFactors;

// Marks of one row: which pixels are counted (foreground, away from the image
// edge) and which of those are ridge edges, from the binary rows above, at and
// below it.
ZENTROVA_VECTOR_CLONES
void MarkRow(const uint8_t* __restrict above, const uint8_t* __restrict row,
             const uint8_t* __restrict below, const uint8_t* __restrict codes, int width,
             uint8_t* __restrict counted, uint8_t* __restrict edge) {
  counted[0] = edge[0] = counted[width - 1] = edge[width - 1] = 0;
  for (int x = 1; x <= width - 2; ++x) {
    const int block = above[x - 1] + above[x] + above[x + 1] + row[x - 1] + row[x] + row[x + 1] +
                      below[x - 1] + below[x] + below[x + 1];
    const uint8_t foreground = (codes[x] & kBackgroundBit) == 0;
    counted[x] = foreground;
    edge[x] = foreground & (block >= kEdgeBlockLow) & (block <= kEdgeBlockHigh);
  }
}

// Density of one row from the window counts of counted and ridge-edge pixels;
// background pixels keep their value. The share of edge pixels, 255 x edges /
// counted, lies in 0..255 (there are never more edge pixels than counted
// ones): taken by the counted pixels' MeanReciprocal multiplier from
// `multipliers` (indexed by count, 0 for none) when there is such a table,
// else by restoring steps.
ZENTROVA_VECTOR_CLONES
void WriteRow(uint8_t* __restrict out, const uint8_t* __restrict codes,
              const int32_t* __restrict counted, const int32_t* __restrict edges, int width,
              const uint32_t* __restrict multipliers, int shift) {
  if (multipliers) {
    for (int x = 0; x < width; ++x) {
      const uint32_t scaled = uint32_t(edges[x]) * 255;
      const uint32_t share = uint32_t((uint64_t{scaled} * multipliers[counted[x]]) >> shift);
      const int32_t factor = kFactors.factor[codes[x] & kCodeMask];
      const uint8_t density = counted[x] == 0 ? 0 : uint8_t(factor * int32_t(share) / 100);
      out[x] = (codes[x] & kBackgroundBit) ? out[x] : density;
    }
    return;
  }
  for (int x = 0; x < width; ++x) {
    const uint32_t share = BoundedQuotient<8>(uint32_t(edges[x]) * 255, uint32_t(counted[x]));
    const int32_t factor = kFactors.factor[codes[x] & kCodeMask];
    const uint8_t density = counted[x] == 0 ? 0 : uint8_t(factor * int32_t(share) / 100);
    out[x] = (codes[x] & kBackgroundBit) ? out[x] : density;
  }
}

// Multipliers of every count up to the largest window's, when they fit 32
// bits (windows of up to 2901 pixels); else none.
std::unique_ptr<uint32_t[]> ShareMultipliers(int64_t largest, int shift) {
  if (shift <= 0 || shift > 31) return nullptr;
  std::unique_ptr<uint32_t[]> table(new (std::nothrow) uint32_t[size_t(largest) + 1]);
  if (!table) return nullptr;
  table[0] = 0;
  for (int64_t n = 1; n <= largest; ++n) table[n] = MeanReciprocal::Multiplier(n, shift);
  return table;
}

// Rows of marks, worked out once as each row enters the windows and kept in a
// ring until it has left them.
class MarkRing {
 public:
  static std::optional<MarkRing> New(const RowImage& binary, const RowImage& orientation,
                                     int reach) {
    MarkRing ring(orientation);
    const int width = binary.width();
    ring.capacity_ = std::min(2 * reach + 2, binary.height());
    // Row i reads binary rows i - 1 .. i + 1 of the image before the pass.
    std::optional<RowRing> source = RowRing::New(binary, 4);
    std::optional<RowImage> counted = NewRowImage(width, ring.capacity_);
    std::optional<RowImage> edges = NewRowImage(width, ring.capacity_);
    if (!source || !counted || !edges) return std::nullopt;
    ring.source_.emplace(std::move(*source));
    ring.counted_.emplace(std::move(*counted));
    ring.edges_.emplace(std::move(*edges));
    return ring;
  }
  const uint8_t* Counted(int y) {
    MarkThrough(y);
    return counted_->Row(y % capacity_);
  }
  const uint8_t* Edges(int y) {
    MarkThrough(y);
    return edges_->Row(y % capacity_);
  }

 private:
  explicit MarkRing(const RowImage& orientation) : orientation_(&orientation) {}
  void MarkThrough(int y) {
    const int width = orientation_->width();
    const int height = orientation_->height();
    for (; marked_ <= y; ++marked_) {
      uint8_t* counted = counted_->Row(marked_ % capacity_);
      uint8_t* edges = edges_->Row(marked_ % capacity_);
      if (marked_ < 1 || marked_ > height - 2 || width < 3) {
        std::fill_n(counted, width, uint8_t{0});
        std::fill_n(edges, width, uint8_t{0});
        continue;
      }
      source_->FetchThrough(marked_ + 1);
      MarkRow(source_->Row(marked_ - 1), source_->Row(marked_), source_->Row(marked_ + 1),
              orientation_->Row(marked_), width, counted, edges);
    }
  }

  const RowImage* orientation_;
  int capacity_ = 0;
  int marked_ = 0;  // rows 0 .. marked_ - 1 have their marks
  std::optional<RowRing> source_;
  std::optional<RowImage> counted_, edges_;
};

}  // namespace

int DensityDirectionFactor(int code) {
  return code >= 0 && code < kDirectionCodes ? kDensityDirectionFactor[code] : 100;
}

void RidgeDensityMap(RowImage& binary, const RowImage& orientation, int half_window) {
  const int width = binary.width();
  const int height = binary.height();
  if (width == 0 || height == 0) return;
  const int reach = std::clamp(half_window, 0, std::max(width, height));
  std::optional<MarkRing> marks = MarkRing::New(binary, orientation, reach);
  std::optional<ColumnSums> counted = ColumnSums::New(width, height, reach);
  std::optional<ColumnSums> edges = ColumnSums::New(width, height, reach);
  std::unique_ptr<int32_t[]> sums(new (std::nothrow) int32_t[2 * size_t(width)]);
  if (!marks || !counted || !edges || !sums) return;
  const int64_t side = 2 * int64_t{reach} + 1;
  const int64_t largest = std::min<int64_t>(side, width) * std::min<int64_t>(side, height);
  const int shift = MeanReciprocal::Shift(largest);
  const std::unique_ptr<uint32_t[]> multipliers = ShareMultipliers(largest, shift);
  int32_t* counted_sums = sums.get();
  int32_t* edge_sums = sums.get() + width;
  for (int y = 0; y < height; ++y) {
    counted->MoveTo(y, [&](int i) { return marks->Counted(i); });
    edges->MoveTo(y, [&](int i) { return marks->Edges(i); });
    counted->Sums(counted_sums);
    edges->Sums(edge_sums);
    WriteRow(binary.Row(y), orientation.Row(y), counted_sums, edge_sums, width, multipliers.get(),
             shift);
  }
}

}  // namespace zentrova
