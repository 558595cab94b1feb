#pragma once

#include "image/row_image.h"
#include "image/workspace.h"

namespace zentrova {

// Smooths the gray image along the ridge direction of every foreground pixel
// (orientation bit 7 clear): each such pixel becomes the oriented mean of the
// gray image as it was before the pass, with the code in the low seven bits.
// Background pixels keep their value. If the workspace has no room the gray
// image is left unchanged.
void SmoothAlongOrientation(const RowImage& orientation, RowImage& gray, Workspace& workspace);

}  // namespace zentrova
