/*
 * Replaces each row of the binary map, in place, with values computed from two counts over a
 * square window around the pixel: counted marks and edge marks. RidgeDensityMap sizes the window
 * and sets up a MarkRing, which derives both kinds of marks row by row from copies of the binary
 * rows and from the orientation image. PackedDensityMap then sums both counts in one lane if the
 * window is small enough; otherwise two separate WindowSums do it. Both routes ask the ring for
 * rows in rising order and fail before the first row is written.
 */
#include "extract/enhance/ridge_density_map.h"

#include <algorithm>
#include <memory>
#include <new>

#include "extract/extract_types.h"
#include "image/kernels/kernels.h"
#include "image/row_ring.h"
#include "image/window_sums.h"

namespace zentrova {
namespace {

// Share multipliers of every count up to the largest window's, when the
// window holds at most kEdgeShareLimit pixels; else none.
const uint32_t* ShareMultipliers(int64_t largest, Workspace& workspace) {
  // Null stands for a window above the limit as well as for a full workspace; both callers hand it
  // on to the row kernel unchecked.
  if (largest > kEdgeShareLimit) return nullptr;
  // One entry more than `largest`, as a count can equal it: a 5 x 5 window needs indices 0 .. 25.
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
    // A window spans 2 reach + 1 rows, and the row leaving it must still be held while the next
    // enters. With reach 2, moving to row 5 adds row 7 and drops row 2, so rows 2 .. 7 need six
    // slots.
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
  // Marks advance strictly downwards and are shared by Counted and Edges, so whichever is called
  // second for a row finds it done. A row may be asked for only while fewer than capacity_ + 1
  // rows separate it from marked_; after that its slot holds a later row.
  void MarkThrough(int y) {
    const int width = orientation_->width();
    const int height = orientation_->height();
    for (; marked_ <= y; ++marked_) {
      uint8_t* counted = counted_->Row(marked_ % capacity_);
      uint8_t* edges = edges_->Row(marked_ % capacity_);
      // The outer rows lack a neighbour above or below. Their slots must still be zeroed, since
      // they may hold marks of an older row.
      if (marked_ < 1 || marked_ > height - 2 || width < 3) {
        std::fill_n(counted, width, uint8_t{0});
        std::fill_n(edges, width, uint8_t{0});
        continue;
      }
      source_->FetchThrough(marked_ + 1);
      kernels_.mark_edges(source_->Row(marked_ - 1), source_->Row(marked_),
                          source_->Row(marked_ + 1), orientation_->Row(marked_), width, counted,
                          edges);
    }
  }

  const RowImage* orientation_;
  const kernels::DensityKernels& kernels_ = kernels::BestKernels().density;
  int capacity_ = 0;
  int marked_ = 0;  // rows 0 .. marked_ - 1 have their marks
  std::optional<RowRing> source_;
  std::optional<RowImage> counted_, edges_;
};

// Windows of fewer than 2^16 pixels: both counts of a window in one 32-bit
// lane, counted + edges x 2^16, so that the rows are summed down and across
// once for the two. False when the windows are too large.
bool PackedDensityMap(RowImage& binary, const RowImage& orientation, int radius, int64_t largest,
                      MarkRing& marks, Workspace& workspace) {
  // Neither count can exceed `largest`, so up to 65535 the low half never carries into the high
  // one: 300 counted and 40 edges give 40 x 65536 + 300 = 2621740. On a large image radius 127
  // fits (255 x 255 = 65025) and 128 does not (66049).
  if (largest > 0xFFFF) return false;
  const int width = binary.width();
  const int height = binary.height();
  // Columns -reach - 1 .. -1 and width .. width + reach - 1 stay 0.
  const int reach = std::min(radius, width - 1);
  uint32_t* const padded = workspace.TakeZeroed<uint32_t>(size_t(width) + 2 * size_t(reach) + 1);
  int32_t* const sums = workspace.Take<int32_t>(size_t(width));
  // True here tells the caller to stop, leaving the image unwritten, instead of trying the wide
  // route.
  if (!padded || !sums) return true;
  const uint32_t* const multipliers = ShareMultipliers(largest, workspace);
  uint32_t* const columns = padded + reach + 1;
  const kernels::Kernels& kernels = kernels::BestKernels();
  WindowBand band;
  for (int y = 0; y < height; ++y) {
    band.MoveTo(
        y, radius, height,
        [&](int leaving, int entering) {
          kernels.density.move_mark_columns(columns, marks.Counted(entering), marks.Edges(entering),
                                            marks.Counted(leaving), marks.Edges(leaving), width);
        },
        [&](int entering) {
          kernels.density.move_mark_columns(columns, marks.Counted(entering), marks.Edges(entering),
                                            nullptr, nullptr, width);
        },
        [&](int leaving) {
          kernels.density.move_mark_columns(columns, nullptr, nullptr, marks.Counted(leaving),
                                            marks.Edges(leaving), width);
        });
    kernels.window.slide_across(reinterpret_cast<const int32_t*>(columns), reach, width, sums);
    kernels.density.write_packed_density(binary.Row(y), orientation.Row(y),
                                         reinterpret_cast<const uint32_t*>(sums), width,
                                         multipliers);
  }
  return true;
}

}  // namespace

void RidgeDensityMap(RowImage& binary, const RowImage& orientation,
                     const RidgeDensityMapParameters& parameters, Workspace& workspace) {
  const int half_window = parameters.half_window;
  const Workspace::Scope scope(workspace);
  const int width = binary.width();
  const int height = binary.height();
  // An empty image would give the ring a capacity of 0, and the row lookup takes a remainder by
  // it.
  if (width == 0 || height == 0) return;
  const int reach = std::clamp(half_window, 0, std::max(width, height));
  std::optional<MarkRing> marks = MarkRing::New(binary, orientation, reach, workspace);
  if (!marks) return;
  const int64_t side = 2 * int64_t{reach} + 1;
  const int64_t largest = std::min<int64_t>(side, width) * std::min<int64_t>(side, height);
  // A false result comes before the ring is touched, so the wide route below still starts at row
  // 0.
  if (PackedDensityMap(binary, orientation, reach, largest, *marks, workspace)) return;
  std::optional<WindowSums> counted = WindowSums::Wide(width, height, {reach}, 1, workspace);
  std::optional<WindowSums> edges = WindowSums::Wide(width, height, {reach}, 1, workspace);
  int32_t* const sums = workspace.Take<int32_t>(2 * size_t(width));
  if (!counted || !edges || !sums) return;
  const uint32_t* const multipliers = ShareMultipliers(largest, workspace);
  int32_t* counted_sums = sums;
  int32_t* edge_sums = sums + width;
  const kernels::DensityKernels& kernels = kernels::BestKernels().density;
  for (int y = 0; y < height; ++y) {
    // The two windows must move in step: running one down the whole image first would overwrite
    // marks the other still needs.
    counted->MoveTo(y, [&](int i) { return marks->Counted(i); });
    edges->MoveTo(y, [&](int i) { return marks->Edges(i); });
    counted->Sums(0, counted_sums);
    edges->Sums(0, edge_sums);
    kernels.write_density(binary.Row(y), orientation.Row(y), counted_sums, edge_sums, width,
                          multipliers);
  }
}

}  // namespace zentrova
