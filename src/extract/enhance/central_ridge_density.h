#pragma once

#include "extract/extract_types.h"
#include "image/row_image.h"

namespace zentrova {

struct CentralRidgeDensityParameters {
  // Half the side of the square window around the centre.
  int half_size = 64;
};

// How closely the ridges lie around the print's centre, 0..255: the share of
// foreground pixels, in a window of about 2 x half_size pixels square, whose
// 3 x 3 block in the ridge map holds both black and white. The centre is the
// mean of the listed singular points with a type other than -1, or else the
// centroid of the foreground. 0 when the window holds no foreground pixel.
int CentralRidgeDensity(const SingularList& singular_list, const RowImage& orientation,
                        const CentralRidgeDensityParameters& parameters, const RowImage& ridge_map);

}  // namespace zentrova
