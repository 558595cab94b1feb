#pragma once

#include "image/row_image.h"
#include "image/workspace.h"

namespace zentrova {

// The two window means a pixel is compared with.
struct BinarizeLocalMeanParameters {
  int small_radius = 3;
  int large_radius = 7;
};

// A quick binary image of the gray source: a foreground pixel (orientation
// bit 7 clear) becomes 255 when it is at least halfway between its clipped
// window means of radius small_radius and large_radius, else 0. Background
// pixels become 255. The source is not changed. If the workspace has no room the
// target is left unchanged.
void BinarizeLocalMean(RowImage& target, const RowImage& source, const RowImage& orientation,
                       const BinarizeLocalMeanParameters& parameters, Workspace& workspace);

}  // namespace zentrova
