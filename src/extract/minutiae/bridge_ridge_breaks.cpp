#include "extract/minutiae/bridge_ridge_breaks.h"

#include <algorithm>

#include "extract/extract_types.h"
#include "extract/minutiae/ridge_trace.h"
#include "image/integer_math.h"

namespace zentrova {
namespace {

constexpr int kTraceSteps = 10;
constexpr int kUsableSteps = 4;
constexpr int kSearchReach = 15;
constexpr int kFacingDifference = 165;

// Direction in which the ridge leaves through the ending, or -1 when the
// trace was too short to tell.
int TraceDirection(const EndingTrace& trace, SkeletonPoint ending) {
  if (trace.steps < kUsableSteps) return -1;
  return PointDirection(trace.end.y, trace.end.x, ending.y, ending.x);
}

// Whether the ending at c, traced on the current skeleton, leaves towards e.
// c's trace is painted back at once.
bool EndsFace(RowImage& skeleton, SkeletonPoint c, int direction_c_to_e) {
  PixelTrail trail;
  const int direction = TraceDirection(TraceEnding(skeleton, c, kTraceSteps, trail), c);
  trail.Blacken(skeleton);
  return direction >= 0 &&
         DegreeDifference(direction, (direction_c_to_e + 180) % 360) >= kFacingDifference;
}

// Looks for a partner of ending e whose ridge leaves in direction d; on
// success appends the bridge from e up to, not including, the partner to
// trail and returns true.
bool FindBridge(RowImage& skeleton, SkeletonPoint e, int d, PixelTrail& trail) {
  const int last_row = std::min(skeleton.height() - 2, e.y + kSearchReach);
  const int last_column = std::min(skeleton.width() - 2, e.x + kSearchReach - 1);
  for (int y = std::max(1, e.y - kSearchReach); y <= last_row; ++y) {
    for (int x = std::max(1, e.x - kSearchReach); x <= last_column; ++x) {
      const SkeletonPoint c{x, y};
      if (CrossingNumber(skeleton, x, y) != 1 || !LineIsClear(skeleton, e, c)) continue;
      const int b = PointDirection(c.y, c.x, e.y, e.x);
      if (DegreeDifference(b, d) < kFacingDifference) continue;
      if (!EndsFace(skeleton, c, b)) continue;
      DigitalLine line(e, c);
      for (int i = 0; i < line.length(); ++i, line.Advance()) trail.Add(line.position());
      return true;
    }
  }
  return false;
}

}  // namespace

void BridgeRidgeBreaks(const RowImage& orientation, RowImage& skeleton) {
  for (int y = 1; y <= skeleton.height() - 2; ++y) {
    const uint8_t* ridge = skeleton.Row(y);
    const uint8_t* marks = orientation.Row(y);
    for (int x = 1; x <= skeleton.width() - 2; ++x) {
      // Pixels off the skeleton are passed over before the crossing number
      // (which would find them no ridge) is worked out.
      if (ridge[x] != kSkeletonRidge || (marks[x] & kBackgroundBit) != 0) continue;
      if (CrossingNumber(skeleton, x, y) != 1) continue;
      const SkeletonPoint e{x, y};
      PixelTrail trail;
      const int d = TraceDirection(TraceEnding(skeleton, e, kTraceSteps, trail), e);
      if (d >= 0) FindBridge(skeleton, e, d, trail);
      trail.Blacken(skeleton);
    }
  }
}

}  // namespace zentrova
