#pragma once

#include "image/row_image.h"
#include "image/workspace.h"

namespace zentrova {

// Binarizes the gray image in place against its local mean, the window
// steered by the density image: density >= upper takes radius small_radius,
// lower <= density < upper radius middle_radius, below lower radius
// large_radius. A foreground pixel (orientation bit 7 clear) below the
// clipped window mean of the gray image as it was before the pass becomes 0,
// else 255; background pixels keep their value. If the workspace has no room
// the gray image is left unchanged.
void BinarizeByDensity(RowImage& gray, const RowImage& density, const RowImage& orientation,
                       int upper, int lower, int small_radius, int middle_radius, int large_radius,
                       Workspace& workspace);

}  // namespace zentrova
