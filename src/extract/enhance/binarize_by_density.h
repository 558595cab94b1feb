#pragma once

#include "image/row_image.h"
#include "image/workspace.h"

namespace zentrova {

// Density thresholds and the window radius each density band takes: dense
// ridges a small window, sparse ridges a large one.
struct BinarizeByDensityParameters {
  int upper = 130;  // at or above: small_radius
  int lower = 115;  // at or above (and below upper): middle_radius; below: large_radius
  int small_radius = 3;
  int middle_radius = 5;
  int large_radius = 7;
};

// Binarizes the gray image in place against its local mean, the window
// steered by the density image: density >= upper takes radius small_radius,
// lower <= density < upper radius middle_radius, below lower radius
// large_radius. A foreground pixel (orientation bit 7 clear) below the
// clipped window mean of the gray image as it was before the pass becomes 0,
// else 255; background pixels keep their value. If the workspace has no room
// the gray image is left unchanged.
void BinarizeByDensity(RowImage& gray, const RowImage& density, const RowImage& orientation,
                       const BinarizeByDensityParameters& parameters, Workspace& workspace);

}  // namespace zentrova
