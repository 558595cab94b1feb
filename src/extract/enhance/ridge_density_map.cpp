#include "extract/enhance/ridge_density_map.h"

#include <algorithm>
#include <memory>
#include <new>

#include "extract/enhance/difference_window.h"
#include "extract/enhance/direction_kernels.h"
#include "extract/extract_types.h"
#include "image/bounded_quotient.h"
#include "image/window_sums.h"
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

// The direction factor of a 7-bit code without a table, so that vector
// lanes need no gather: codes past the table take 100; the table repeats
// every 60 codes and is symmetric about code 30, and over the folded code
// t = 0..30 it falls by one per code from 93 at t = 11 to 80 at t = 24, with
// steps before and after that run. The assertion below checks every code.
template <typename T>
constexpr T FoldedDirectionFactor(T code) {
  const T half = T(code >= 60 ? code - 60 : code);
  const T t = T(half <= 30 ? half : 60 - half);
  const T steep = T(104 - std::clamp<T>(t, 11, 24));
  const T early = T(t <= 10 ? 7 - (t >= 3) - (std::clamp<T>(t, 5, 9) - 5) : 0);
  const T late = T((t >= 25) + (t >= 28));
  return T(code >= kDirectionCodes ? 100 : steep + early - late);
}

constexpr bool FoldedFactorsMatchTable() {
  for (int code = 0; code <= kCodeMask; ++code) {
    const int listed = code < kDirectionCodes ? kDensityDirectionFactor[code] : 100;
    if (FoldedDirectionFactor<uint16_t>(uint16_t(code)) != listed) return false;
    if (FoldedDirectionFactor<int32_t>(code) != listed) return false;
  }
  return true;
}
static_assert(FoldedFactorsMatchTable());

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
// background pixels keep their value. The share lies in 0..255 (there are
// never more edge pixels than counted ones); with `multipliers` (indexed by
// count, 0 for none) it is taken by EdgeShareMultiplier, else by restoring
// steps. The direction factor comes from FoldedDirectionFactor.
ZENTROVA_VECTOR_CLONES
void WriteRow(uint8_t* __restrict out, const uint8_t* __restrict codes,
              const int32_t* __restrict counted, const int32_t* __restrict edges, int width,
              const uint32_t* __restrict multipliers) {
  if (multipliers) {
    for (int x = 0; x < width; ++x) {
      const uint16_t share =
          uint16_t((uint32_t(edges[x]) * multipliers[counted[x]]) >> kEdgeShareShift);
      const uint16_t factor = FoldedDirectionFactor<uint16_t>(uint16_t(codes[x] & kCodeMask));
      const uint8_t density = uint8_t(uint16_t(factor * share) / 100);
      out[x] = (codes[x] & kBackgroundBit) ? out[x] : density;
    }
    return;
  }
  for (int x = 0; x < width; ++x) {
    const uint32_t share = BoundedQuotient<8>(uint32_t(edges[x]) * 255, uint32_t(counted[x]));
    const int32_t factor = FoldedDirectionFactor<int32_t>(codes[x] & kCodeMask);
    const uint8_t density = counted[x] == 0 ? 0 : uint8_t(factor * int32_t(share) / 100);
    out[x] = (codes[x] & kBackgroundBit) ? out[x] : density;
  }
}

// Share multipliers of every count up to the largest window's, when the
// window holds at most kEdgeShareLimit pixels; else none.
const uint32_t* ShareMultipliers(int64_t largest, Workspace& workspace) {
  if (largest > kEdgeShareLimit) return nullptr;
  uint32_t* const table = workspace.Take<uint32_t>(size_t(largest) + 1);
  if (!table) return nullptr;
  table[0] = 0;
  for (int64_t n = 1; n <= largest; ++n) table[n] = EdgeShareMultiplier(n);
  return table;
}

// Rows of marks, worked out once as each row enters the windows and kept in a
// ring until it has left them.
class MarkRing {
 public:
  static std::optional<MarkRing> New(const RowImage& binary, const RowImage& orientation, int reach,
                                     Workspace& workspace) {
    MarkRing ring(orientation);
    const int width = binary.width();
    ring.capacity_ = std::min(2 * reach + 2, binary.height());
    // Row i reads binary rows i - 1 .. i + 1 of the image before the pass.
    std::optional<RowRing> source = RowRing::New(binary, 4, workspace);
    std::optional<RowImage> counted = NewRowImage(width, ring.capacity_, workspace);
    std::optional<RowImage> edges = NewRowImage(width, ring.capacity_, workspace);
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

// The excess of (edges x multiplier) / 2^24 over 255 x edges / counted is
// below edges / 2^24, less than 1 / counted while edges x counted < 2^24, so
// it never carries the quotient past the next whole number; edges =
// counted = 2^12 gives 255 exactly.
uint32_t EdgeShareMultiplier(int64_t counted) {
  const uint64_t scaled = uint64_t{255} << kEdgeShareShift;
  return uint32_t((scaled + uint64_t(counted) - 1) / uint64_t(counted));
}

int DensityDirectionFactor(int code) {
  return code >= 0 && code < kDirectionCodes ? kDensityDirectionFactor[code] : 100;
}

void RidgeDensityMap(RowImage& binary, const RowImage& orientation,
                     const RidgeDensityMapParameters& parameters, Workspace& workspace) {
  const int half_window = parameters.half_window;
  const Workspace::Scope scope(workspace);
  const int width = binary.width();
  const int height = binary.height();
  if (width == 0 || height == 0) return;
  const int reach = std::clamp(half_window, 0, std::max(width, height));
  std::optional<MarkRing> marks = MarkRing::New(binary, orientation, reach, workspace);
  std::optional<WindowSums> counted = WindowSums::Wide(width, height, {reach}, 1, workspace);
  std::optional<WindowSums> edges = WindowSums::Wide(width, height, {reach}, 1, workspace);
  int32_t* const sums = workspace.Take<int32_t>(2 * size_t(width));
  if (!marks || !counted || !edges || !sums) return;
  const int64_t side = 2 * int64_t{reach} + 1;
  const int64_t largest = std::min<int64_t>(side, width) * std::min<int64_t>(side, height);
  const uint32_t* const multipliers = ShareMultipliers(largest, workspace);
  int32_t* counted_sums = sums;
  int32_t* edge_sums = sums + width;
  for (int y = 0; y < height; ++y) {
    counted->MoveTo(y, [&](int i) { return marks->Counted(i); });
    edges->MoveTo(y, [&](int i) { return marks->Edges(i); });
    counted->Sums(0, counted_sums);
    edges->Sums(0, edge_sums);
    WriteRow(binary.Row(y), orientation.Row(y), counted_sums, edge_sums, width, multipliers);
  }
}

}  // namespace zentrova
