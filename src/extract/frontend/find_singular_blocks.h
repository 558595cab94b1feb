// Blocks around which the block direction field turns by half a turn.
#pragma once

#include <span>

#include "extract/extract_types.h"
#include "image/row_image.h"

namespace zentrova {

// Signed number of half turns that the codes make around a closed ring,
// read in ring order starting from the last code.
int PoincareIndex(std::span<const int> ring);

// Lists (column, row, -1, index) for every block at least two blocks inside
// the grid whose two rings of neighbours (8 and 12 blocks, none weak) turn
// the same way; block rows outer, block columns inner.
void FindSingularBlocks(SingularBlockList& list, const BlockMap& direction);

}  // namespace zentrova
