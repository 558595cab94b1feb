// Local contrast stretch of the capture and the quality gate that rejects
// captures with too little contrast.
#pragma once

#include "image/row_image.h"

namespace zentrova {

// `local_mean` holds the box-mean image on entry and the normalized image on
// return. Each pixel of `source` is stretched between the local mean minus
// and plus the mean absolute difference of local mean and source over the
// (2 half + 1) squared window clipped to the image; where that range is 8 or
// less the pixel is flat and keeps its source value. Returns 1 when at most
// 35% of the pixels are flat, else 0 (also when working memory runs out).
int NormalizeContrast(RowImage& local_mean, const RowImage& source, int half);

}  // namespace zentrova
