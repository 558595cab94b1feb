#include "extract/minutiae/detect_minutiae.h"

#include <algorithm>
#include <bit>

#include "extract/minutiae/bifurcation_direction.h"
#include "extract/minutiae/ridge_trace.h"
#include "image/integer_math.h"
#include "image/kernels/kernels.h"

namespace zentrova {
namespace {

constexpr int kEndingSteps = 20;
constexpr int kDeviationRadius = 10;

}  // namespace

int EndingDirection(RowImage& skeleton, int x, int y) {
  PixelTrail trail;
  const EndingTrace trace = TraceEnding(skeleton, {x, y}, kEndingSteps, trail);
  trail.Blacken(skeleton);
  if (trace.steps < kEndingSteps) return kNoReliableDirection;
  return PointDirection(trace.end.y, trace.end.x, y, x);
}

int OrientationDeviation(const RowImage& orientation, int x, int y, int radius) {
  return kernels::BestKernels().point.orientation_deviation(orientation.rows(), orientation.width(),
                                                            orientation.height(), x, y, radius);
}

namespace {

// Lists the ending (crossing number 1) or bifurcation (3) at (x, y) with its
// direction and deviation; false, with nothing listed, when the list is full.
bool ListMinutia(MinutiaList& list, const RowImage& orientation, RowImage& skeleton, int x, int y,
                 int crossing) {
  const bool ending = crossing == 1;
  const int direction =
      ending ? EndingDirection(skeleton, x, y) : BifurcationDirection(skeleton, x, y);
  if (list.count >= kMaxListedMinutiae) return false;
  MinutiaEntry& m = list.entries[list.count++];
  m.x = int16_t(x);
  m.y = int16_t(y);
  m.deviation = uint8_t(OrientationDeviation(orientation, x, y, kDeviationRadius));
  m.kind = uint8_t((ending ? kKindEnding : kKindBifurcation) << kKindShift);
  m.direction = int16_t(direction);
  return true;
}

}  // namespace

// The direction traces paint every pixel back, so the skeleton stays as it
// is through the scan and the minutiae of a row are found a run of pixels at
// a time. A full list ends the scan of the row.
void DetectMinutiae(MinutiaList& list, const RowImage& orientation, RowImage& skeleton) {
  list.count = 0;
  const int last_column = skeleton.width() - 3;
  for (int y = 2; y <= skeleton.height() - 3; ++y) {
    const uint8_t* marks = orientation.Row(y);
    bool full = false;
    for (int first = 2; first <= last_column && !full; first += kCrossingRun) {
      const int last = std::min(last_column, first + kCrossingRun - 1);
      // Crossing numbers 1 (endings) and 3 (bifurcations).
      for (uint64_t found = RowCrossingMask(skeleton, y, first, last, 3, 2); found != 0;
           found &= found - 1) {
        const int x = first + std::countr_zero(found);
        if ((marks[x] & kBackgroundBit) != 0) continue;
        if (!ListMinutia(list, orientation, skeleton, x, y, CrossingNumber(skeleton, x, y))) {
          full = true;
          break;
        }
      }
    }
  }
}

}  // namespace zentrova
