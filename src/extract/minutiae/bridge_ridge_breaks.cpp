#include "extract/minutiae/bridge_ridge_breaks.h"

#include <algorithm>
#include <bit>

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
// trail and returns true. The window's skeleton stays as it is during the
// search (a partner's trace is painted back at once), so the endings of each
// window row are found in one go.
bool FindBridge(RowImage& skeleton, SkeletonPoint e, int d, PixelTrail& trail) {
  const int last_row = std::min(skeleton.height() - 2, e.y + kSearchReach);
  const int first_column = std::max(1, e.x - kSearchReach);
  const int last_column = std::min(skeleton.width() - 2, e.x + kSearchReach - 1);
  for (int y = std::max(1, e.y - kSearchReach); y <= last_row; ++y) {
    for (uint64_t endings = RowCrossingMask(skeleton, y, first_column, last_column, 1, 0);
         endings != 0; endings &= endings - 1) {
      const SkeletonPoint c{first_column + std::countr_zero(endings), y};
      if (!LineIsClear(skeleton, e, c)) continue;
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

// Traces the ending e and bridges it when a partner faces it; returns whether
// a bridge was drawn (otherwise the skeleton is as it was).
bool BridgeEnding(RowImage& skeleton, SkeletonPoint e) {
  PixelTrail trail;
  const int d = TraceDirection(TraceEnding(skeleton, e, kTraceSteps, trail), e);
  const bool bridged = d >= 0 && FindBridge(skeleton, e, d, trail);
  trail.Blacken(skeleton);
  return bridged;
}

}  // namespace

// The scan finds the endings of up to kCrossingRun pixels of a row at a time.
// Only a drawn bridge changes the skeleton, and then the endings are found
// afresh from the next pixel on.
void BridgeRidgeBreaks(const RowImage& orientation, RowImage& skeleton) {
  const int last_column = skeleton.width() - 2;
  for (int y = 1; y <= skeleton.height() - 2; ++y) {
    const uint8_t* marks = orientation.Row(y);
    for (int first = 1; first <= last_column;) {
      const int last = std::min(last_column, first + kCrossingRun - 1);
      int next = last + 1;
      for (uint64_t endings = RowCrossingMask(skeleton, y, first, last, 1, 0); endings != 0;
           endings &= endings - 1) {
        const int x = first + std::countr_zero(endings);
        if ((marks[x] & kBackgroundBit) != 0) continue;
        if (BridgeEnding(skeleton, {x, y})) {
          next = x + 1;
          break;
        }
      }
      first = next;
    }
  }
}

}  // namespace zentrova
