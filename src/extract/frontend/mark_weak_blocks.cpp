/*
 * Overwrites the direction of weakly supported blocks, counting on coherence alone, so a mark
 * never affects later blocks.
 */
#include "extract/frontend/mark_weak_blocks.h"

#include <algorithm>

namespace zentrova {
namespace {

constexpr int kMaxWeakCount = 4;

}  // namespace

void MarkWeakBlocks(const BlockMap& coherence, BlockMap& direction,
                    const MarkWeakBlocksParameters& parameters) {
  const int limit = parameters.limit;
  const int columns = coherence.width();
  const int rows = coherence.height();
  for (int by = 0; by < rows; ++by) {
    for (int bx = 0; bx < columns; ++bx) {
      int clear = 0;
      for (int y = std::max(by - 1, 0); y <= std::min(by + 1, rows - 1); ++y)
        for (int x = std::max(bx - 1, 0); x <= std::min(bx + 1, columns - 1); ++x)
          clear += coherence.At(x, y) < limit;
      // The threshold ignores clipping: a corner block sees at most 4 blocks and is always weak,
      // an edge block seeing 6 needs 5 clear.
      if (clear <= kMaxWeakCount) direction.At(bx, by) = kWeakBlock;
    }
  }
}

}  // namespace zentrova
