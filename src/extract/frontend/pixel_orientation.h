// Ridge direction, coherence and anisotropy of every pixel of the normalized
// gray image, from one window of directional difference sums.
#pragma once

#include <cstdint>

#include "image/row_image.h"
#include "image/workspace.h"

namespace zentrova {

struct PixelOrientationParameters {
  // Half-width of the window of difference sums, (2 half + 1) squared.
  int half = 12;
};

// Writes each pixel's direction code into the low seven bits of the
// orientation image (bit 7 kept), replaces the gray image by the coherence
// (0..255, small = clear direction) and fills `anisotropy` (W x H bytes, row
// after row) with 0..63. The window is (2 half + 1) squared, clipped to the
// image. When the workspace has no room nothing is written.
void PixelOrientation(RowImage& gray, RowImage& orientation,
                      const PixelOrientationParameters& parameters, uint8_t* anisotropy,
                      Workspace& workspace);

}  // namespace zentrova
