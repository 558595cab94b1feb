#include "match/compare/estimate_rotation.h"

#include <algorithm>

#include "image/integer_math.h"

namespace zentrova {
namespace {

constexpr int kMinPeakVotes = 20;

// Bin k becomes the sum of bins k-5 .. k+4 (around the circle), kept as a
// running sum over a copy with the circle's ends repeated on both sides.
void SmoothCircular(std::array<int32_t, kRotationBins>& histogram) {
  constexpr int kBefore = 5, kSpan = 10;
  std::array<int32_t, kRotationBins + kSpan> around;
  for (int m = 0; m < kBefore; ++m) around[m] = histogram[kRotationBins - kBefore + m];
  std::copy(histogram.begin(), histogram.end(), around.begin() + kBefore);
  for (int m = 0; m < kSpan - kBefore; ++m) around[kBefore + kRotationBins + m] = histogram[m];
  int32_t sum = 0;
  for (int m = 0; m < kSpan; ++m) sum += around[m];
  for (int k = 0; k < kRotationBins; ++k) {
    histogram[k] = sum;
    sum += around[k + kSpan] - around[k];
  }
}

// Weighted mean position, plus 10, of the bins around the peak that hold
// more than half the peak and more than 20; 0 when none does.
int PeakMean(const std::array<int32_t, kRotationBins>& histogram) {
  // The peak is the first bin holding the largest value: the value first,
  // in a loop the compiler takes several bins at a time, then its place.
  const int32_t largest = *std::max_element(histogram.begin(), histogram.end());
  const int peak =
      static_cast<int>(std::find(histogram.begin(), histogram.end(), largest) - histogram.begin());
  const int64_t half = histogram[peak] / 2;
  int64_t sw = 0, sj = 0;
  for (int j = peak - 10; j <= peak + 9; ++j) {
    const int64_t v = histogram[WrapBinary(j)];
    if (v <= half || v <= kMinPeakVotes) continue;
    sw += v - half;
    sj += (j + 10) * (v - half);
  }
  if (sw == 0) return 0;
  int64_t mean = sj / sw;
  if (2 * (sj % sw) >= sw) ++mean;
  return static_cast<int>(mean);
}

// Turns (x, y) about (cx, cy) by the angle with cosine c and sine s (x 1024).
void TurnPoint(int16_t& x, int16_t& y, int cx, int cy, int c, int s) {
  const int64_t dx = int64_t{x} - cx;
  const int64_t dy = int64_t{y} - cy;
  x = static_cast<int16_t>(cx + dx * c / 1024 + dy * s / 1024);
  y = static_cast<int16_t>(cy + dy * c / 1024 - dx * s / 1024);
}

}  // namespace

int RotationOfVotes(std::array<int32_t, kRotationBins>& histogram) {
  SmoothCircular(histogram);
  return WrapBinary(PeakMean(histogram) - 10);
}

int EstimateRotation(int cx, int cy, std::array<int32_t, kRotationBins>& histogram,
                     PairTable& firstTable, MatchTemplate& first, int& rotation) {
  rotation = RotationOfVotes(histogram);
  return TurnFirstTemplate(cx, cy, rotation, firstTable, first);
}

int TurnFirstTemplate(int cx, int cy, int rotation, PairTable& firstTable, MatchTemplate& first) {
  const int degrees = rotation * 360 / 256;
  const int c = FixedTrig(degrees, kCosine);
  const int s = FixedTrig(degrees, kSine);
  for (int k = 0; k < first.minutiaCount; ++k) {
    MatchMinutia& m = first.minutiae[k];
    TurnPoint(m.x, m.y, cx, cy, c, s);
    m.direction = static_cast<int16_t>(WrapBinary(m.direction + rotation));
  }
  for (int k = 0; k < firstTable.count; ++k) {
    MinutiaPair& p = firstTable.entries[k];
    p.lineDirection = static_cast<int16_t>(WrapBinary(p.lineDirection + rotation));
  }
  for (int k = 0; k < first.singularCount; ++k) {
    MatchSingularPoint& p = first.singular[k];
    TurnPoint(p.x, p.y, cx, cy, c, s);
    if (p.direction >= 0)
      p.direction =
          static_cast<int16_t>(WrapBinary(ToBinary(Degrees{p.direction}).value + rotation));
  }
  return degrees;
}

}  // namespace zentrova
