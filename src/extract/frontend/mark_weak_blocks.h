// Marks blocks whose neighbourhood holds too few blocks with a clear
// direction, so that the singular-block search leaves them out.
#pragma once

#include "image/row_image.h"

namespace zentrova {

// The direction value of a weak block.
inline constexpr uint8_t kWeakBlock = 255;

struct MarkWeakBlocksParameters {
  // Block coherence below which a block counts as having a clear direction.
  int limit = 207;
};

// A block becomes weak when 4 or fewer blocks of its 3 x 3 neighbourhood
// (clipped, itself included) have a coherence below `limit`.
void MarkWeakBlocks(const BlockMap& coherence, BlockMap& direction,
                    const MarkWeakBlocksParameters& parameters);

}  // namespace zentrova
