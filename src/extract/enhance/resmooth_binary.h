#pragma once

#include "image/row_image.h"
#include "image/workspace.h"

namespace zentrova {

struct ResmoothBinaryParameters {
  // Half-width of the direction window, (2 half + 1) squared.
  int half = 12;
  // Passes over the whole image.
  int passes = 2;
};

// Turns a binary ridge map back into a gray image smooth along the ridges,
// in `passes` passes in place. In each pass every foreground pixel
// (orientation bit 7 clear) gets its direction from the difference sums of
// the (2 half + 1)-square window around it and becomes the oriented mean with
// that direction; sums and means read the image as it was at the start of the
// pass. The orientation image is only read. If the workspace has no room the
// image is left unchanged.
void ResmoothBinary(RowImage& image, const RowImage& orientation,
                    const ResmoothBinaryParameters& parameters, Workspace& workspace);

}  // namespace zentrova
