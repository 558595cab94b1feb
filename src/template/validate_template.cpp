#include "template/feature_template.h"

namespace zentrova {

// Checks in a fixed order; a negative singular-point or minutia count passes
// (readers treat it as 0). Coordinates, singular points, the reserved field,
// the ridge spacing and the orientation deviation are not examined.
int ValidateTemplate(const uint8_t* feature) {
  if (ReadInt16(feature, kSingularCountOffset) > kMaxSingularPoints) return 0;
  const int density = ReadInt16(feature, kRidgeDensityOffset);
  if (density < 0 || density > 255) return 0;
  const int pattern = ReadInt16(feature, kPatternClassOffset);
  if (pattern < 0 || pattern > 4) return 0;
  const int count = ReadInt16(feature, kMinutiaCountOffset);
  if (count > kMaxMinutiae) return 0;
  for (int i = 0; i < count; ++i) {
    const uint8_t* m = feature + MinutiaOffset(i);
    const int kind = m[kMinutiaKindByte] >> 6;
    const int direction = ReadInt16(m, kMinutiaDirection);
    if (kind >= 2 || direction < 0 || direction >= 360) return 0;
  }
  return 1;
}

}  // namespace zentrova
