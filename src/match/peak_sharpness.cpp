/*
 * Rates how sharply each shift histogram peaks: ten times the peak height over the distance
 * between the bins below 1 that bound its run.
 */
#include "match/peak_sharpness.h"

#include <algorithm>

namespace zentrova {
namespace {

int AxisSharpness(const std::array<int32_t, kShiftBins>& h) {
  int peak = 0;
  for (int k = 1; k < kShiftBins; ++k)
    if (h[k] > h[peak]) peak = k;
  if (h[peak] <= 0) return 0;
  int left = peak - 1;
  while (left >= 0 && h[left] >= 1) --left;
  int right = peak + 1;
  while (right < kShiftBins && h[right] >= 1) ++right;
  // Both ends stand just outside the run, so a lone bin of 30 gives 10 * 30 / 2 = 150.
  return 10 * h[peak] / (right - left);
}

}  // namespace

void PeakSharpness(const std::array<int32_t, kShiftBins>& xHistogram,
                   const std::array<int32_t, kShiftBins>& yHistogram, int& xSharpness,
                   int& ySharpness) {
  const auto [xlo, xhi] = std::minmax_element(xHistogram.begin(), xHistogram.end());
  const auto [ylo, yhi] = std::minmax_element(yHistogram.begin(), yHistogram.end());
  const int32_t lo = std::min(*xlo, *ylo);
  const int32_t hi = std::max(*xhi, *yhi);
  xSharpness = 0;
  ySharpness = 0;
  // The range is pooled over both axes, so one failing test leaves both results 0.
  if (lo < 0 || hi > 2000 || hi - lo < 20) return;
  xSharpness = AxisSharpness(xHistogram);
  ySharpness = AxisSharpness(yHistogram);
}

}  // namespace zentrova
