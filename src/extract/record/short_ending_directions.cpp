/*
 * Gives endings that were left without a reliable direction a second chance, accepting a ridge
 * trace of at least min_steps steps. Other entries are skipped, and the skeleton is whitened only
 * temporarily.
 */
#include "extract/record/short_ending_directions.h"

#include "extract/minutiae/detect_minutiae.h"
#include "extract/minutiae/ridge_trace.h"
#include "image/integer_math.h"
#include "template/feature_template.h"

namespace zentrova {
namespace {

// The detection's trace length (EndingDirection).
constexpr int kEndingSteps = 20;

}  // namespace

void ShortEndingDirections(MinutiaList& list, RowImage& skeleton,
                           const ShortEndingParameters& parameters) {
  const int count = ListedCount(list);
  for (int i = 0; i < count; ++i) {
    MinutiaEntry& m = list.entries[i];
    if (m.direction != kNoReliableDirection || MinutiaKind(m) != kKindEnding) continue;
    PixelTrail trail;
    const EndingTrace trace = TraceEnding(skeleton, {m.x, m.y}, kEndingSteps, trail);
    // Restored before the length test, so even a rejected trace leaves the ridge whole for the
    // next entry.
    trail.Blacken(skeleton);
    if (trace.steps >= parameters.min_steps)
      m.direction = int16_t(PointDirection(trace.end.y, trace.end.x, m.y, m.x));
  }
}

}  // namespace zentrova
