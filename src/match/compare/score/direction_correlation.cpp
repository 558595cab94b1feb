#include "match/compare/score/direction_correlation.h"

#include <array>
#include <cstdlib>

#include "image/integer_math.h"
#include "match/common/match_geometry.h"

namespace zentrova {
namespace {

constexpr int kNeighbourhood = 400;  // squared distance, bound included
constexpr int kMaxPairs = 60;

// Sum of the binary directions of the unmarked minutiae of t within the
// neighbourhood of m, each moved by a full turn towards the side of the circle
// that wrap names; sets count. Directions of t are converted from degrees
// first when degrees is set.
int64_t LocalSum(const MatchTemplate& t, bool degrees, const MatchMinutia& m, int wrap,
                 int& count) {
  int64_t sum = 0;
  count = 0;
  for (int i = 0; i < t.minutia_count; ++i) {
    const MatchMinutia& other = t.minutiae[i];
    if (IsMarked(other) || SquaredDistance(other, m) > kNeighbourhood) continue;
    int dir = degrees ? ToBinary(Degrees{other.direction}).value : other.direction;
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

int DirectionCorrelation(const MatchTemplate& first_copy, const MatchTemplate& second_copy) {
  std::array<int64_t, kMaxPairs> ma{};
  std::array<int64_t, kMaxPairs> mb{};
  int pairs = 0;
  for (int k = 0; k < first_copy.minutia_count && pairs < kMaxPairs; ++k) {
    const MatchMinutia& m = first_copy.minutiae[k];
    if (IsMarked(m)) continue;
    const int wrap = m.direction < 64 ? -1 : (m.direction > 192 ? 1 : 0);
    int count = 0;
    const int64_t sum_b = LocalSum(second_copy, true, m, wrap, count);
    if (count == 0) continue;
    int64_t b = WrappedMean(sum_b, count);
    const int64_t sum_a = LocalSum(first_copy, false, m, wrap, count);  // m itself included
    const int64_t a = WrappedMean(sum_a, count);
    if (std::abs(a - b) >= 128) b += b < 128 ? 128 : -128;
    ma[pairs] = a;
    mb[pairs] = b;
    ++pairs;
  }
  if (pairs == 0) return 0;
  int64_t mean_a = 0;
  int64_t mean_b = 0;
  for (int k = 0; k < pairs; ++k) {
    mean_a += ma[k];
    mean_b += mb[k];
  }
  mean_a /= pairs;
  mean_b /= pairs;
  int64_t vaa = 0;
  int64_t vbb = 0;
  int64_t vab = 0;
  for (int k = 0; k < pairs; ++k) {
    vaa += (ma[k] - mean_a) * (ma[k] - mean_a);
    vbb += (mb[k] - mean_b) * (mb[k] - mean_b);
    vab += (ma[k] - mean_a) * (mb[k] - mean_b);
  }
  vaa /= pairs;
  vbb /= pairs;
  vab /= pairs;
  if (vaa == 0 || vbb == 0) return 0;
  return IntSqrt(((vab * 100 / vaa) * vab) * 100 / vbb);
}

}  // namespace zentrova
