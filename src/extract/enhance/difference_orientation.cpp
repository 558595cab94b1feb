#include "extract/enhance/difference_orientation.h"

#include <algorithm>
#include <cstdlib>

namespace zentrova {
namespace {

int32_t AbsDiff(int a, int b) {
  return a > b ? a - b : b - a;
}

// Interval centres in the order they are tried; a later one wins only with a
// strictly smaller pair sum.
constexpr std::array<int, 4> kBases = {45, 75, 105, 15};

// Energy of the sampled code (base - 15 + 30 k) modulo 120.
int64_t EnergyAt(const DifferenceSums& energy, int base, int k) {
  return energy[((base - 15) / 30 + k) % 4];
}

}  // namespace

DifferenceSums PixelDifferences(const uint8_t* above, const uint8_t* row, const uint8_t* below,
                                int x) {
  const int g = row[x];
  return {AbsDiff(g, row[x - 1]) + AbsDiff(g, row[x + 1]),
          AbsDiff(g, above[x - 1]) + AbsDiff(g, below[x + 1]),
          AbsDiff(g, above[x]) + AbsDiff(g, below[x]),
          AbsDiff(g, above[x + 1]) + AbsDiff(g, below[x - 1])};
}

DifferenceSums WindowEnergies(const DifferenceSums& d) {
  return {d[0], static_cast<int32_t>(int64_t{71} * d[1] / 100), d[2],
          static_cast<int32_t>(int64_t{71} * d[3] / 100)};
}

EnergySpread SpreadOfEnergies(const DifferenceSums& energy) {
  EnergySpread s;
  for (int32_t e : energy) s.mean += e;
  s.mean /= 4;
  for (int32_t e : energy) s.deviation += s.mean > e ? s.mean - e : e - s.mean;
  return s;
}

OrientationEstimate DifferenceOrientation(const DifferenceSums& energy) {
  OrientationEstimate r;
  int64_t best = -1;
  for (int base : kBases) {
    const int64_t pair = EnergyAt(energy, base, 0) + EnergyAt(energy, base, 1);
    if (best < 0 || pair < best) {
      best = pair;
      r.base = base;
    }
  }
  r.e1 = EnergyAt(energy, r.base, 0);
  r.e2 = EnergyAt(energy, r.base, 1);
  r.e3 = EnergyAt(energy, r.base, 2);
  r.e4 = EnergyAt(energy, r.base, 3);
  r.largest = std::max({r.e1, r.e2, r.e3, r.e4});
  r.den = r.e1 + r.e2 + r.e3 + r.e4 - 4 * r.largest;
  if (r.den == 0) {
    r.code = 127;
    return r;
  }
  // The chosen interval has the smallest pair sum, which keeps |q| <= 15.
  r.q = static_cast<int>((3 * r.e3 + r.e2 - 3 * r.e4 - r.e1) * 15 / r.den);
  r.code = r.base + r.q;
  if (r.code == 120) r.code = 0;
  return r;
}

int DirectionCoherence(const OrientationEstimate& estimate) {
  if (estimate.den == 0) return 255;
  int64_t lo = estimate.e1;
  int64_t hi = estimate.e3;
  if (estimate.e2 < estimate.e1) {
    lo = estimate.e2;
    hi = estimate.e4;
  }
  const int64_t m = (15 - std::abs(estimate.q)) * (hi - lo) / 30;
  const int64_t lo_corrected = m > lo ? 0 : lo - m;
  const int64_t hi_corrected = hi + m;
  if (hi_corrected == 0) return 255;
  return static_cast<int>(255 * lo_corrected / hi_corrected);
}

}  // namespace zentrova
