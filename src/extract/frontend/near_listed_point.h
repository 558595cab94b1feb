#pragma once

#include "extract/extract_types.h"

namespace zentrova {

// 1 when some point (x_i, y_i) of the list lies at a distance of less than
// `radius` from (x, y), that is (y_i - y)^2 + (x_i - x)^2 < radius^2; else 0.
int NearListedPoint(int radius, int y, int x, const SingularList& list);

}  // namespace zentrova
