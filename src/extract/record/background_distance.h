// How far each pixel of the print lies from the background, for the
// minutia qualities of the whole-finger extraction.
#pragma once

#include "image/row_image.h"

namespace zentrova {

// Writes into `distance` (the size of `orientation`) each pixel's chamfer
// distance to the nearest background pixel (orientation bit 7 set) or to
// the outside of the image, in pixels, at most 255: 3-4 chamfer steps
// divided by 3. Background pixels get 0. Returns the number of foreground
// pixels.
int BackgroundDistance(const RowImage& orientation, RowImage& distance);

}  // namespace zentrova
