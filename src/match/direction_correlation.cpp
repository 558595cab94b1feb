#include "match/direction_correlation.h"

#include <array>
#include <cstdlib>

#include "image/integer_math.h"
#include "match/template_fields.h"

namespace zentrova {
namespace {

constexpr int kNeighbourhood = 400;  // squared distance, bound included
constexpr int kMaxPairs = 60;

// Sum of the directions of the unmarked minutiae of `t` within the
// neighbourhood of (x, y), each moved by a full turn towards the side of the
// circle that `wrap` names; sets count. Directions of `t` are converted from
// degrees first when `degrees` is set.
int64_t LocalSum(const uint8_t* t, bool degrees, int x, int y, int wrap, int& count) {
  int64_t sum = 0;
  count = 0;
  for (int i = 0; i < MinutiaCount(t); ++i) {
    if (MinutiaMarked(t, i)) continue;
    if (SquaredDistance(MinutiaX(t, i), MinutiaY(t, i), x, y) > kNeighbourhood) continue;
    int dir = degrees ? DegreesToBinary(MinutiaDir(t, i)) : MinutiaDir(t, i);
    if (wrap > 0 && dir < 64) dir += 256;
    if (wrap < 0 && dir > 192) dir -= 256;
    sum += dir;
    ++count;
  }
  return sum;
}

int64_t WrappedMean(int64_t sum, int count) {
  int64_t mean = sum / count;
  if (mean < 0) mean += 256;
  if (mean > 255) mean -= 256;
  return mean;
}

}  // namespace

int DirectionCorrelation(const uint8_t* firstCopy, const uint8_t* secondCopy) {
  std::array<int64_t, kMaxPairs> ma{};
  std::array<int64_t, kMaxPairs> mb{};
  int pairs = 0;
  for (int m = 0; m < MinutiaCount(firstCopy) && pairs < kMaxPairs; ++m) {
    if (MinutiaMarked(firstCopy, m)) continue;
    const int d = MinutiaDir(firstCopy, m);
    const int wrap = d < 64 ? -1 : (d > 192 ? 1 : 0);
    const int x = MinutiaX(firstCopy, m);
    const int y = MinutiaY(firstCopy, m);
    int count = 0;
    const int64_t sumB = LocalSum(secondCopy, true, x, y, wrap, count);
    if (count == 0) continue;
    int64_t b = WrappedMean(sumB, count);
    const int64_t sumA = LocalSum(firstCopy, false, x, y, wrap, count);  // m itself included
    const int64_t a = WrappedMean(sumA, count);
    if (std::abs(a - b) >= 128) b += b < 128 ? 128 : -128;
    ma[pairs] = a;
    mb[pairs] = b;
    ++pairs;
  }
  if (pairs == 0) return 0;
  int64_t meanA = 0;
  int64_t meanB = 0;
  for (int k = 0; k < pairs; ++k) {
    meanA += ma[k];
    meanB += mb[k];
  }
  meanA /= pairs;
  meanB /= pairs;
  int64_t vaa = 0;
  int64_t vbb = 0;
  int64_t vab = 0;
  for (int k = 0; k < pairs; ++k) {
    vaa += (ma[k] - meanA) * (ma[k] - meanA);
    vbb += (mb[k] - meanB) * (mb[k] - meanB);
    vab += (ma[k] - meanA) * (mb[k] - meanB);
  }
  vaa /= pairs;
  vbb /= pairs;
  vab /= pairs;
  if (vaa == 0 || vbb == 0) return 0;
  return IntSqrt(((vab * 100 / vaa) * vab) * 100 / vbb);
}

}  // namespace zentrova
