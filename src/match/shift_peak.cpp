/*
 * Estimates the dominant shift from a histogram by smoothing it, finding the highest bin and
 * averaging the strong bins around it. A separate step moves the first template's points by the
 * shifts held in the match state.
 */
#include "match/shift_peak.h"

namespace zentrova {

int ShiftPeak(std::array<int32_t, kShiftBins>& histogram) {
  // Bin m becomes the sum of bins m-5 .. m+4 (a running sum) for m = 5 .. 994,
  // 0 at the ends.
  std::array<int32_t, kShiftBins> smoothed;
  int32_t sum = 0;
  for (int k = 0; k < 10; ++k) sum += histogram[k];
  for (int m = 5; m <= kShiftBins - 6; ++m) {
    smoothed[m] = sum;
    if (m + 5 < kShiftBins) sum += histogram[m + 5] - histogram[m - 5];
  }
  for (int m = 0; m < 5; ++m) smoothed[m] = smoothed[kShiftBins - 1 - m] = 0;
  histogram = smoothed;
  int peak = 0;
  // The strict comparison keeps the lowest bin when several share the maximum.
  for (int k = 1; k < kShiftBins; ++k)
    if (histogram[k] > histogram[peak]) peak = k;
  // Only bins above two thirds of the peak count: a peak of 100 gives 66, so 67 is the smallest
  // sum included.
  const int64_t threshold = 2 * int64_t{histogram[peak]} / 3;
  int64_t sw = 0, sk = 0;
  for (int k = peak - 10; k <= peak + 9; ++k) {
    if (k < 0 || k >= kShiftBins || histogram[k] <= threshold) continue;
    sw += histogram[k];
    sk += int64_t{k} * histogram[k];
  }
  // An all-zero histogram leaves no bin above the threshold, which gives shift 0 and avoids
  // dividing by zero.
  return sw == 0 ? 0 : static_cast<int>(sk / sw) - kShiftOffset;
}

void MoveFirstTemplate(MatchState& s) {
  for (int k = 0; k < s.first.minutiaCount; ++k) {
    MatchMinutia& m = s.first.minutiae[k];
    m.x = static_cast<int16_t>(m.x + s.shiftX);
    m.y = static_cast<int16_t>(m.y + s.shiftY);
  }
  for (int k = 0; k < s.first.singularCount; ++k) {
    MatchSingularPoint& p = s.first.singular[k];
    p.x = static_cast<int16_t>(p.x + s.shiftX);
    p.y = static_cast<int16_t>(p.y + s.shiftY);
  }
  s.cx += s.shiftX;
  s.cy += s.shiftY;
}

}  // namespace zentrova
