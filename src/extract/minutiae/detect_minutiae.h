#pragma once

#include <algorithm>

#include "extract/extract_types.h"
#include "image/row_image.h"
#include "template/feature_template.h"

namespace zentrova {

inline constexpr int kKindShift = 6;
inline constexpr uint8_t kAnisotropyMask = 0x3F;

// Direction marks of entries without a reliable direction.
inline constexpr int16_t kNoReliableDirection = -20;
inline constexpr int16_t kShortBranch = -666;

inline int MinutiaKind(const MinutiaEntry& m) {
  return m.kind >> kKindShift;
}

// The number of entries a list holds, kept within its capacity.
inline int ListedCount(const MinutiaList& list) {
  return std::clamp(list.count, 0, kMaxListedMinutiae);
}

// Scans the skeleton, off its two outermost rows and columns and on the
// foreground of the orientation image, for ridge endings and bifurcations
// and lists them in scan order with their directions and orientation
// deviation. The skeleton is left as it came in.
void DetectMinutiae(MinutiaList& list, const RowImage& orientation, RowImage& skeleton);

// Direction 0..359 in which the ridge leaves an ending, from a 20-step trace;
// -20 when the ridge ends or forks sooner. The skeleton is left as it came in.
int EndingDirection(RowImage& skeleton, int x, int y);

// Mean difference 0..255 between the direction code at (x, y) and the codes
// of the square of the given radius around it; 0 without a direction there.
int OrientationDeviation(const RowImage& orientation, int x, int y, int radius);

}  // namespace zentrova
