// Ridge direction from four sums of absolute gray differences between
// neighbouring pixels, one per sampled direction (codes 0, 30, 60, 90), with
// interpolation between the two sampled directions that change least. Shared
// by the block and pixel orientation fields and the enhancement stages that
// re-estimate directions.
#pragma once

#include <array>
#include <cstdint>

namespace zentrova {

// The four difference terms, in this order: horizontal, first diagonal
// (through (x+1, y+1)), vertical, second diagonal (through (x-1, y+1)).
inline constexpr int kDifferenceTerms = 4;
using DifferenceSums = std::array<int32_t, kDifferenceTerms>;

// The four terms of pixel x of `row`, with `above` and `below` the rows
// around it. Only for 1 <= x <= W-2 of a row with a row on either side;
// pixels on the image border have no terms.
DifferenceSums PixelDifferences(const uint8_t* above, const uint8_t* row, const uint8_t* below,
                                int x);

// Directional energies E(0), E(30), E(60), E(90) of window sums D0..D3: the
// diagonal sums are scaled by 71 / 100 (truncating).
DifferenceSums WindowEnergies(const DifferenceSums& d);

// How far the four energies lie from their mean: the mean (truncated) and the
// sum of the absolute differences of the energies from it. Nearly equal
// energies mean no ridge direction stands out.
struct EnergySpread {
  int64_t mean = 0;
  int64_t deviation = 0;
};
EnergySpread SpreadOfEnergies(const DifferenceSums& energy);

// The estimate and the quantities behind it. Energies are non-negative.
struct OrientationEstimate {
  int code = 127;   // 0..119, or 127 when all four energies are equal
  int base = 45;    // 15, 45, 75 or 105: centre of the chosen interval
  int q = 0;        // interpolation step, -15..15
  int64_t e1 = 0;   // E(base - 15)
  int64_t e2 = 0;   // E(base + 15)
  int64_t e3 = 0;   // E(base + 45)
  int64_t e4 = 0;   // E(base + 75), codes modulo 120
  int64_t den = 0;  // e1 + e2 + e3 + e4 - 4 x largest; 0 gives code 127
  int64_t largest = 0;
};

// Direction code from the energies indexed by sampled code / 30.
OrientationEstimate DifferenceOrientation(const DifferenceSums& energy);

// How clearly the estimated direction stands out: 0..255, small = clear;
// 255 when there is no direction.
int DirectionCoherence(const OrientationEstimate& estimate);

}  // namespace zentrova
