#pragma once

#include "image/row_image.h"

namespace zentrova {

struct PixelPoint {
  int x = 0;
  int y = 0;
};

// Clears (sets to 0) the seed and the whole 8-connected region of pixels of
// value exactly 1 around it. Returns 1 and replaces point by the region's
// centroid (truncated means) when the region, seed included, has at most 990
// pixels; returns 0 and leaves point alone for a larger one. Uses no memory
// beyond a few locals, whatever the size of the region.
int FloodCentroid(RowImage& flat, PixelPoint& point);

}  // namespace zentrova
