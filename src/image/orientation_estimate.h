// Ridge direction from four energies, one per sampled direction (codes 0,
// 30, 60, 90), with interpolation between the two sampled directions that
// change least: the estimator of the orientation stages and of the row
// kernels of the orientation estimator.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

namespace zentrova {

// The four difference terms, in this order: horizontal, first diagonal
// (through (x+1, y+1)), vertical, second diagonal (through (x-1, y+1)).
inline constexpr int kDifferenceTerms = 4;
using DifferenceSums = std::array<int32_t, kDifferenceTerms>;

// How far the four energies lie from their mean: the mean (truncated) and the
// sum of the absolute differences of the energies from it. Nearly equal
// energies mean no ridge direction stands out.
struct EnergySpread {
  int64_t mean = 0;
  int64_t deviation = 0;
};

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

// Defined in this header so that the per-pixel loops of the stages inline
// them.
namespace difference_orientation_detail {

// a / b truncating toward zero, in 32 bits when both fit (the common case,
// and a much cheaper division).
inline int64_t Quotient(int64_t a, int64_t b) {
  const bool narrow = a == int32_t(a) && b == int32_t(b) && a != INT32_MIN;
  return narrow ? int64_t{int32_t(a) / int32_t(b)} : a / b;
}

}  // namespace difference_orientation_detail

// 71 x d / 100, truncating; sums of differences in a window are never
// negative and small enough for the cheaper 32-bit unsigned arithmetic.
inline int32_t DiagonalEnergy(int32_t d) {
  constexpr uint32_t kNarrow = uint32_t(INT32_MAX) / 71;
  return uint32_t(d) <= kNarrow ? int32_t(uint32_t(d) * 71 / 100)
                                : static_cast<int32_t>(int64_t{71} * d / 100);
}

inline EnergySpread SpreadOfEnergies(const DifferenceSums& energy) {
  const int64_t mean = (int64_t{energy[0]} + energy[1] + energy[2] + energy[3]) / 4;
  const auto distance = [mean](int64_t e) { return mean > e ? mean - e : e - mean; };
  return {mean,
          distance(energy[0]) + distance(energy[1]) + distance(energy[2]) + distance(energy[3])};
}

namespace difference_orientation_detail {

// Energies below this bound keep every quantity of the estimate, up to
// 60 x the largest energy, within 32 bits.
inline constexpr uint32_t kNarrowEnergy = uint32_t{1} << 25;

// The estimate computed in T, which must hold 60 x the largest energy.
// Branch-free: the interval and the energies around it are picked by
// selections, and an all-equal window divides 0 by 1.
template <class T>
OrientationEstimate Estimate(T e0, T e1, T e2, T e3) {
  // Intervals are tried from their lower sampled code / 30 in the order 1, 2,
  // 3, 0 (centres 45, 75, 105, 15); a later one wins only with a strictly
  // smaller pair sum.
  int low = 1;
  T best = e1 + e2;
  const auto consider = [&](int next, T pair) {
    const bool smaller = pair < best;
    low = smaller ? next : low;
    best = smaller ? pair : best;
  };
  consider(2, e2 + e3);
  consider(3, e3 + e0);
  consider(0, e0 + e1);
  // The energies from sampled code 30 x low onwards, turned by two places
  // and then by one as the bits of low ask.
  const bool by_two = (low & 2) != 0;
  const T x0 = by_two ? e2 : e0;
  const T x1 = by_two ? e3 : e1;
  const T x2 = by_two ? e0 : e2;
  const T x3 = by_two ? e1 : e3;
  const bool by_one = (low & 1) != 0;
  OrientationEstimate r;
  const T a1 = by_one ? x1 : x0;
  const T a2 = by_one ? x2 : x1;
  const T a3 = by_one ? x3 : x2;
  const T a4 = by_one ? x0 : x3;
  r.base = 30 * low + 15;
  r.e1 = a1;
  r.e2 = a2;
  r.e3 = a3;
  r.e4 = a4;
  const T largest = std::max(std::max(e0, e1), std::max(e2, e3));
  const T den = e0 + e1 + e2 + e3 - 4 * largest;
  r.largest = largest;
  r.den = den;
  // Equal energies give a numerator of 0, so dividing by 1 there gives q = 0.
  // The chosen interval has the smallest pair sum, which keeps |q| <= 15.
  const T divisor = den == 0 ? T{1} : den;
  r.q = static_cast<int>((3 * a3 + a2 - 3 * a4 - a1) * 15 / divisor);
  const int code = r.base + r.q;
  r.code = den == 0 ? 127 : code == 120 ? 0 : code;
  return r;
}

}  // namespace difference_orientation_detail

// Direction code from the energies indexed by sampled code / 30.
inline OrientationEstimate DifferenceOrientation(const DifferenceSums& energy) {
  using difference_orientation_detail::Estimate;
  const uint32_t any =
      uint32_t(energy[0]) | uint32_t(energy[1]) | uint32_t(energy[2]) | uint32_t(energy[3]);
  if (any < difference_orientation_detail::kNarrowEnergy) {
    return Estimate<int32_t>(energy[0], energy[1], energy[2], energy[3]);
  }
  return Estimate<int64_t>(energy[0], energy[1], energy[2], energy[3]);
}

// How clearly the estimated direction stands out: 0..255, small = clear;
// 255 when there is no direction.
inline int DirectionCoherence(const OrientationEstimate& estimate) {
  using difference_orientation_detail::Quotient;
  if (estimate.den == 0) return 255;
  int64_t lo = estimate.e1;
  int64_t hi = estimate.e3;
  if (estimate.e2 < estimate.e1) {
    lo = estimate.e2;
    hi = estimate.e4;
  }
  const int64_t m = Quotient((15 - std::abs(estimate.q)) * (hi - lo), 30);
  const int64_t lo_corrected = m > lo ? 0 : lo - m;
  const int64_t hi_corrected = hi + m;
  if (hi_corrected == 0) return 255;
  return static_cast<int>(Quotient(255 * lo_corrected, hi_corrected));
}

}  // namespace zentrova
