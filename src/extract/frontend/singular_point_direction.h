// The direction in which a singular point opens, from the rays that reach it
// from a ring of radius 40 and agree best with the orientation field along
// their way.
#pragma once

#include <span>

#include "image/orientation_codes.h"
#include "image/row_image.h"

namespace zentrova {

// No direction could be given.
inline constexpr int kNoSingularDirection = -2;

// Direction 0..359 in whole degrees at (x, y) of the orientation image, or
// kNoSingularDirection when a ray keeps too few pixels inside the image.
int SingularPointDirection(int x, int y, const RowImage& orientation);

// One direction from the best rays' directions (at least one): their mean,
// across 0 when they straddle it, or the first one when they spread over
// more than 60 degrees.
int CombineDirections(std::span<const int> directions);

}  // namespace zentrova
