// Local contrast stretch of the capture and the quality gate that rejects
// captures with too little contrast.
#pragma once

#include <cstdint>

#include "image/kernels/contrast_kernels.h"
#include "image/row_image.h"
#include "image/workspace.h"

namespace zentrova {

// The windows of the contrast stretch in the extraction.
struct NormalizeContrastParameters {
  // Half-width of the window of mean absolute differences, (2 half + 1)
  // squared.
  int half = 32;
  // Radius of the box mean the extraction takes of the capture as the local
  // mean (the driver's step before the stretch).
  int local_mean_radius = 4;
};

// `local_mean` holds the box-mean image on entry and the normalized image on
// return. Each pixel of `source` is stretched between the local mean minus
// and plus the mean absolute difference of local mean and source over the
// (2 half + 1) squared window clipped to the image; where that range is 8 or
// less the pixel is flat and keeps its source value. Returns 1 when at most
// 35% of the pixels are flat, else 0 (also when the workspace has no room).
int NormalizeContrast(RowImage& local_mean, const RowImage& source,
                      const NormalizeContrastParameters& parameters, Workspace& workspace);

}  // namespace zentrova
