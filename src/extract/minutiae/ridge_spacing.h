#pragma once

#include "extract/extract_types.h"
#include "image/row_image.h"

namespace zentrova {

// About six times the mean ridge period near the middle of the print, from a
// 3 x 3 grid of samples on the ridge map (0 ridge, 255 elsewhere); samples on
// background or next to a singular point of group 0 of `singular` are left
// out, and the grid moves down while no sample succeeds. 0 when none does.
int RidgeSpacing(const RowImage& ridge_map, const RowImage& orientation,
                 const SingularOutputArea& singular);

// One sample at (x, y): the span of three ridge periods on either side of the
// point, measured along the ridge normal, times 6 over the number of ridge
// entries counted; 0 when the first colour change lies off the image.
int RidgePeriodAt(const RowImage& ridge_map, const RowImage& orientation, int x, int y);

}  // namespace zentrova
