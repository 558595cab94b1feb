#include "image/neighbourhood_filters.h"

namespace zentrova {

// The 3 x 3 clipped mean is the box mean of radius 1.
void Mean3x3(RowImage& image) {
  BoxMean(image, 1);
}

}  // namespace zentrova
