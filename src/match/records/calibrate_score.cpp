#include "match/records/calibrate_score.h"

#include <array>
#include <cstdint>

#include "match/records/compare_prepared.h"

namespace zentrova::records {
namespace {

// The raw scores that impostor pairs reach at FMR 10^(-k/10) for k = 0, 2,
// 4, ... 36: measured on all 27,840 impostor pairs of the developers' sets
// (the calibration test measures them again). Between two knots the scale
// is linear; beyond the last (six pairs) it goes on with kTailStep raw
// points per unit, the mean slope from k = 20 on.
constexpr int kKnotStep = 2;
constexpr std::array<int, 19> kKnots = {4624,   23963,  35491,  43016,  48752, 54254,  63449,
                                        71964,  79006,  85774,  91393,  97094, 104755, 114351,
                                        120889, 127779, 134229, 143489, 159041};
constexpr int kTailStep = 4228;

constexpr bool Increasing() {
  for (size_t i = 1; i < kKnots.size(); ++i)
    if (kKnots[i] <= kKnots[i - 1]) return false;
  return true;
}
static_assert(Increasing(), "the calibration knots must increase");

}  // namespace

int CalibrateScore(int raw) {
  if (raw <= kKnots[0]) return 0;
  for (size_t i = 1; i < kKnots.size(); ++i) {
    if (raw < kKnots[i]) {
      const int64_t into = raw - kKnots[i - 1];
      const int64_t width = kKnots[i] - kKnots[i - 1];
      return static_cast<int>((i - 1) * kKnotStep + into * kKnotStep / width);
    }
  }
  const int last = static_cast<int>((kKnots.size() - 1) * kKnotStep);
  return last + (raw - kKnots.back()) / kTailStep;
}

}  // namespace zentrova::records
