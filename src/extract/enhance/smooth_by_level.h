#pragma once

#include <cstdint>

#include "image/kernels/level_kernels.h"
#include "image/row_image.h"
#include "image/workspace.h"

namespace zentrova {

// Smooths each foreground pixel (orientation bit 7 clear) along its direction
// as many times as its level (density byte AND 7) says: every pass sets each
// pixel with a level above 0 to the oriented mean of the gray image as it was
// at the start of the pass and lowers its level by one. Passes repeat until
// one finds no level left. If the workspace has no room no image is changed.
void SmoothByLevel(RowImage& density, const RowImage& orientation, RowImage& gray,
                   Workspace& workspace);

}  // namespace zentrova
