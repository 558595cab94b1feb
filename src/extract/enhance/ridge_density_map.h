#pragma once

#include <cstdint>

#include "image/density_scales.h"
#include "image/row_image.h"
#include "image/workspace.h"

namespace zentrova {

struct RidgeDensityMapParameters {
  // Half-width of the counting window, (2 half_window + 1) squared.
  int half_window = 16;
  // Radius of the box mean the extraction smooths the map with afterwards.
  int smoothing_radius = 16;
};

// Rewrites a binary image (0/255) in place into a ridge density image: every
// foreground pixel (orientation bit 7 clear) receives the share of
// ridge-edge pixels among the foreground pixels of its clipped window of
// half-width half_window, scaled to 0..255 and by DensityDirectionFactor.
// Only pixels one or more pixels away from the image edge are counted, and a
// ridge-edge pixel is one whose 3 x 3 block holds both black and white (its
// sum lies in 9..2286). Counts read the binary image as it was before the
// pass; background pixels keep their value. If the workspace has no room the
// image is left unchanged.
void RidgeDensityMap(RowImage& binary, const RowImage& orientation,
                     const RidgeDensityMapParameters& parameters, Workspace& workspace);

}  // namespace zentrova
