#include "match/shift_peak.h"

namespace zentrova {

int ShiftPeak(std::array<int32_t, kShiftBins>& histogram) {
  std::array<int32_t, kShiftBins> smoothed{};
  for (int m = 5; m <= kShiftBins - 6; ++m) {
    int32_t sum = 0;
    for (int k = m - 5; k <= m + 4; ++k) sum += histogram[k];
    smoothed[m] = sum;
  }
  histogram = smoothed;
  int peak = 0;
  for (int k = 1; k < kShiftBins; ++k)
    if (histogram[k] > histogram[peak]) peak = k;
  const int64_t threshold = 2 * int64_t{histogram[peak]} / 3;
  int64_t sw = 0, sk = 0;
  for (int k = peak - 10; k <= peak + 9; ++k) {
    if (k < 0 || k >= kShiftBins || histogram[k] <= threshold) continue;
    sw += histogram[k];
    sk += int64_t{k} * histogram[k];
  }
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
