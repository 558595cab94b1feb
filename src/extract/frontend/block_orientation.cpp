/*
 * Turns gray-level differences into a direction and a coherence per block in two passes. SumBlocks
 * totals the difference terms of the blocks through a kernel, then BlockOrientation averages these
 * totals over neighbouring blocks and passes the means to DifferenceOrientation. The first pass
 * must be complete before the second starts, because a block also draws on the row of blocks below
 * it.
 */
#include "extract/frontend/block_orientation.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>

#include "extract/enhance/difference_orientation.h"
#include "extract/extract_types.h"
#include "image/kernels/kernels.h"

namespace zentrova {
namespace {

// Per-block sums of the four difference terms over the block's pixels; the
// image's border rows and columns have no terms.
void SumBlocks(const RowImage& gray, int columns, int rows, DifferenceSums* blocks,
               uint16_t* sums) {
  // Both limits are inclusive and leave out the image's last column and row: 280 x 320 pixels in
  // 17 x 20 blocks give last_x 271 and last_y 318.
  const int last_x = std::min(columns * kBlockSize, gray.width() - 1) - 1;
  const int last_y = std::min(rows * kBlockSize, gray.height() - 1) - 1;
  const kernels::FrontEndKernels& kernels = kernels::BestKernels().front_end;
  for (int by = 0; by < rows; ++by) {
    kernels.add_block_terms(gray.rows(), std::max(by * kBlockSize, 1),
                            std::min(by * kBlockSize + 15, last_y), last_x, columns, sums,
                            blocks + by * columns);
  }
}

// Energies of the 3 x 3 blocks around (bx, by), clipped to the grid, as the
// mean per block.
DifferenceSums NeighbourhoodEnergies(const DifferenceSums* blocks, int columns, int rows, int bx,
                                     int by) {
  int64_t d[kDifferenceTerms] = {};
  int64_t n = 0;
  for (int y = std::max(by - 1, 0); y <= std::min(by + 1, rows - 1); ++y) {
    for (int x = std::max(bx - 1, 0); x <= std::min(bx + 1, columns - 1); ++x) {
      for (int t = 0; t < kDifferenceTerms; ++t) d[t] += blocks[y * columns + x][t];
      ++n;
    }
  }
  // Dividing by n keeps border blocks, with fewer neighbours, comparable to inner ones. Scaling
  // and averaging share one division, so the value is truncated once: a sum of 4000 over 4 corner
  // blocks gives 4000 * 71 / 400 = 710.
  return {static_cast<int32_t>(d[0] / n), static_cast<int32_t>(d[1] * 71 / (100 * n)),
          static_cast<int32_t>(d[2] / n), static_cast<int32_t>(d[3] * 71 / (100 * n))};
}

}  // namespace

void BlockOrientation(BlockMap& coherence, BlockMap& direction, const RowImage& gray,
                      const BlockOrientationParameters& parameters, Workspace& workspace) {
  const int energy_factor = parameters.energy_factor;
  const Workspace::Scope scope(workspace);
  const int columns = direction.width();
  const int rows = direction.height();
  DifferenceSums* const blocks = workspace.TakeZeroed<DifferenceSums>(size_t(columns) * rows);
  uint16_t* const sums = workspace.Take<uint16_t>(size_t(columns) * kBlockSize * kDifferenceTerms);
  if (blocks == nullptr || sums == nullptr) return;
  SumBlocks(gray, columns, rows, blocks, sums);
  // The default factor 17 gives 8704, and an energy of exactly 8704 is still weak. Such a block
  // keeps its direction code; only its coherence becomes 255.
  const int64_t weak = int64_t{energy_factor} * 512;
  for (int by = 0; by < rows; ++by) {
    for (int bx = 0; bx < columns; ++bx) {
      const OrientationEstimate estimate =
          DifferenceOrientation(NeighbourhoodEnergies(blocks, columns, rows, bx, by));
      direction.At(bx, by) = static_cast<uint8_t>(estimate.code);
      coherence.At(bx, by) =
          static_cast<uint8_t>(estimate.largest <= weak ? 255 : DirectionCoherence(estimate));
    }
  }
}

}  // namespace zentrova
