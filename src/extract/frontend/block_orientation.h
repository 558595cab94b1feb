// Direction and coherence of every 16 x 16 block of the normalized image,
// from the directional difference sums of the 3 x 3 blocks around it.
#pragma once

#include "image/row_image.h"
#include "image/workspace.h"

namespace zentrova {

struct BlockOrientationParameters {
  // A block whose largest directional energy is at most energy_factor x 512
  // has too little contrast for a direction: coherence 255.
  int energy_factor = 17;
};

// Fills the block coherence map (0..255, small = clear) and the block
// direction map (code 0..119, or 127) for a gray image. A block whose
// largest energy is at most energy_factor x 512 gets coherence 255. When the
// workspace has no room the maps are left as they are.
void BlockOrientation(BlockMap& coherence, BlockMap& direction, const RowImage& gray,
                      const BlockOrientationParameters& parameters, Workspace& workspace);

}  // namespace zentrova
