#include "extract/minutiae/detect_minutiae.h"

#include <algorithm>

#include "extract/minutiae/bifurcation_direction.h"
#include "extract/minutiae/ridge_trace.h"
#include "image/integer_math.h"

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
  const int a = orientation.At(x, y) & kCodeMask;
  if (a == kNoDirection) return 0;
  int64_t sum = 0;
  int64_t count = 0;
  const int last_row = std::min(orientation.height() - 1, y + radius);
  const int last_column = std::min(orientation.width() - 1, x + radius);
  for (int py = std::max(0, y - radius); py <= last_row; ++py) {
    const uint8_t* row = orientation.Row(py);
    for (int px = std::max(0, x - radius); px <= last_column; ++px) {
      const int c = row[px] & kCodeMask;
      if (c == kNoDirection) continue;
      const int d = a > c ? a - c : c - a;
      sum += d <= 60 ? d : 120 - d;
      ++count;
    }
  }
  if (count == 0) return 0;
  // Codes above 119 never come from the orientation stages; they could make
  // the sum negative, so the result is kept in range.
  return int(std::clamp<int64_t>(sum * 255 / (count * 60), 0, 255));
}

void DetectMinutiae(MinutiaList& list, const RowImage& orientation, RowImage& skeleton) {
  list.count = 0;
  for (int y = 2; y <= skeleton.height() - 3; ++y) {
    const uint8_t* ridge = skeleton.Row(y);
    const uint8_t* marks = orientation.Row(y);
    for (int x = 2; x <= skeleton.width() - 3; ++x) {
      // Most pixels are off the skeleton: they are passed over before the
      // crossing number (which would find them no ridge) is worked out.
      if (ridge[x] != kSkeletonRidge || (marks[x] & kBackgroundBit) != 0) continue;
      const int crossing = CrossingNumber(skeleton, x, y);
      int direction;
      int kind;
      if (crossing == 1) {
        direction = EndingDirection(skeleton, x, y);
        kind = kKindEnding;
      } else if (crossing == 3) {
        direction = BifurcationDirection(skeleton, x, y);
        kind = kKindBifurcation;
      } else {
        continue;
      }
      if (list.count >= kMaxListedMinutiae) break;
      MinutiaEntry& m = list.entries[list.count++];
      m.x = int16_t(x);
      m.y = int16_t(y);
      m.deviation = uint8_t(OrientationDeviation(orientation, x, y, kDeviationRadius));
      m.kind = uint8_t(kind << kKindShift);
      m.direction = int16_t(direction);
    }
  }
}

}  // namespace zentrova
