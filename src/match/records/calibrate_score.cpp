#include "match/records/calibrate_score.h"

#include <array>
#include <cstdint>

#include "match/records/compare_prepared.h"

namespace zentrova::records {
namespace {

// The raw scores that impostor pairs reach at FMR 10^(-k/10) for k = 0, 2,
// 4, ... 30 (FMR 1 to 1e-3, 28 pairs and more), measured on all 27,840
// impostor pairs of the developers' sets with ExtractRecord's records
// (RecordCalibration in the tests fits them again and prints the table when
// they have moved). Between two knots the scale is linear; beyond the last
// it goes on by kTailStep raw points a unit, the slope of the least-squares
// line through the measured knots of k = 20 .. 38, where the last pairs are.
constexpr int kKnotStep = 2;
constexpr std::array<int, 16> kKnots = {3648,  20391, 26068, 35206, 42257, 48600,  54382,  62785,
                                        72021, 78151, 84564, 90484, 97196, 107078, 118336, 128053};
constexpr int kTailStep = 4066;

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
