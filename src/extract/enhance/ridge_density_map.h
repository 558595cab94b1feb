#pragma once

#include <cstdint>

#include "image/row_image.h"
#include "image/workspace.h"

namespace zentrova {

// Percentage by which the measured ridge density of a pixel is scaled for its
// direction code (diagonal ridges cross more pixel edges than straight ones):
// 78 + 22 x cos^2(2 theta), rounded half up. A pixel without direction (any
// code outside 0..119) uses 100.
int DensityDirectionFactor(int code);

// The share of edge pixels 255 x edges / counted of a window of at most
// kEdgeShareLimit pixels is (edges x EdgeShareMultiplier(counted)) >>
// kEdgeShareShift, exactly, for every 0 <= edges <= counted, with the product
// inside 32 bits. The multiplier is ceil(255 x 2^24 / counted).
inline constexpr int kEdgeShareShift = 24;
inline constexpr int64_t kEdgeShareLimit = 4096;
uint32_t EdgeShareMultiplier(int64_t counted);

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
