#include "match/compare/shift_peak.h"

#include <algorithm>

namespace zentrova {
namespace {

constexpr int kBoxBefore = 5;  // bin m sums bins m-5 .. m+4
constexpr int kBoxAfter = 4;
constexpr int kFirstSmoothed = kBoxBefore;
constexpr int kLastSmoothed = kShiftBins - 1 - kBoxBefore;  // 994

}  // namespace

int ShiftPeak(std::array<int32_t, kShiftBins>& histogram) {
  // Bin m becomes the sum of bins m-5 .. m+4 (a running sum) for m = 5 .. 994,
  // 0 at the ends. Votes fill few bins, and the sums vanish away from them:
  // only bins from 4 before the first filled bin to 5 after the last are
  // summed, the rest of the histogram stays 0.
  int low = 0;
  while (low < kShiftBins && histogram[low] == 0) ++low;
  if (low == kShiftBins) return 0;  // nothing voted: all sums 0, no shift
  int high = kShiftBins - 1;
  while (histogram[high] == 0) --high;
  const int from = std::max(kFirstSmoothed, low - kBoxAfter);
  const int to = std::min(kLastSmoothed, high + kBoxBefore);
  std::array<int32_t, kShiftBins> smoothed;
  if (from <= to) {
    int32_t sum = 0;
    for (int k = from - kBoxBefore; k <= from + kBoxAfter; ++k) sum += histogram[k];
    for (int m = from; m <= to; ++m) {
      smoothed[m] = sum;
      if (m + kBoxBefore < kShiftBins) sum += histogram[m + kBoxBefore] - histogram[m - kBoxBefore];
    }
  }
  std::fill(histogram.begin() + low, histogram.begin() + high + 1, 0);
  std::copy(smoothed.begin() + from, smoothed.begin() + std::max(from, to + 1),
            histogram.begin() + from);
  // The first highest bin; bins outside from .. to hold 0, bin 0 among them.
  int peak = 0;
  for (int k = from; k <= to; ++k)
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
