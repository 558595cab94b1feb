// Four sums of absolute gray differences between neighbouring pixels, one
// per sampled direction (codes 0, 30, 60, 90), and the energies that the
// estimator of image/orientation_estimate.h turns into a ridge direction.
// Shared by the block and pixel orientation fields and the enhancement
// stages that re-estimate directions.
#pragma once

#include <array>
#include <cstdint>

#include "image/orientation_estimate.h"

namespace zentrova {

// One array per term (or per directional energy), for a row of pixels.
using TermPlanes = std::array<int32_t*, kDifferenceTerms>;

// The four terms of pixel x of `row`, with `above` and `below` the rows
// around it. Only for 1 <= x <= W-2 of a row with a row on either side;
// pixels on the image border have no terms.
DifferenceSums PixelDifferences(const uint8_t* above, const uint8_t* row, const uint8_t* below,
                                int x);

// Directional energies E(0), E(30), E(60), E(90) of window sums D0..D3: the
// diagonal sums are scaled by 71 / 100 (truncating).
inline DifferenceSums WindowEnergies(const DifferenceSums& d) {
  return {d[0], DiagonalEnergy(d[1]), d[2], DiagonalEnergy(d[3])};
}

}  // namespace zentrova
