// Local contrast stretch of the capture and the quality gate that rejects
// captures with too little contrast.
#pragma once

#include <cstdint>

#include "image/bounded_quotient.h"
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

// The stretched value offset x 255 / spread, truncated, for 0 <= offset <=
// spread <= 255 (255 for spread 0), by restoring steps in 16-bit lanes.
// After the top quotient bit the dividend is below spread x 2^7 < 2^15, so
// the other seven steps compare signed lanes, a single instruction on every
// vector unit.
inline uint16_t StretchQuotient(uint16_t offset, uint16_t spread) {
  const uint16_t dividend = uint16_t(offset * 255);
  const uint16_t top_step = uint16_t(spread << 7);
  const bool top_bit = dividend >= top_step;
  const int16_t rest = int16_t(dividend - (top_bit ? top_step : 0));
  return uint16_t((top_bit ? 128 : 0) | BoundedQuotient<7>(rest, int16_t(spread)));
}

}  // namespace zentrova
