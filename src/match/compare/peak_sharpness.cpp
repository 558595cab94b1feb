/*
 * Rates each axis's shift histogram by the height of its peak against the width of the positive
 * run around it, after a check on both histograms together that can leave both ratings at 0.
 */
#include "match/compare/peak_sharpness.h"

#include <algorithm>

namespace zentrova {
namespace {

// Plain loops over whole histograms, which the compiler turns into vector
// code (std::minmax_element hands back positions and stays one bin at a
// time).
int32_t Highest(const std::array<int32_t, kShiftBins>& h) {
  int32_t high = h[0];
  for (int32_t v : h) high = std::max(high, v);
  return high;
}

int32_t Lowest(const std::array<int32_t, kShiftBins>& h) {
  int32_t low = h[0];
  for (int32_t v : h) low = std::min(low, v);
  return low;
}

int AxisSharpness(const std::array<int32_t, kShiftBins>& h) {
  const int32_t highest = Highest(h);
  // One axis can be all zero while the other carries the pair through the shared check.
  if (highest <= 0) return 0;
  const int peak = static_cast<int>(std::find(h.begin(), h.end(), highest) - h.begin());
  int left = peak - 1;
  while (left >= 0 && h[left] >= 1) --left;
  int right = peak + 1;
  while (right < kShiftBins && h[right] >= 1) ++right;
  // Both scans stop one bin outside the run, so the divisor is at least 2: a run of bins 5 to 7
  // with peak 40 gives 400 / (8 - 4) = 100.
  return 10 * h[peak] / (right - left);
}

}  // namespace

void PeakSharpness(const std::array<int32_t, kShiftBins>& xHistogram,
                   const std::array<int32_t, kShiftBins>& yHistogram, int& xSharpness,
                   int& ySharpness) {
  const int32_t lo = std::min(Lowest(xHistogram), Lowest(yHistogram));
  const int32_t hi = std::max(Highest(xHistogram), Highest(yHistogram));
  xSharpness = 0;
  ySharpness = 0;
  if (lo < 0 || hi > 2000 || hi - lo < 20) return;
  xSharpness = AxisSharpness(xHistogram);
  ySharpness = AxisSharpness(yHistogram);
}

}  // namespace zentrova
