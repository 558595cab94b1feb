#include <algorithm>

#include "template/feature_template.h"

namespace zentrova {

// Both singular-point entries are read whatever the count (the matcher's
// pre-alignment reads them so); minutiae past the count are left as the
// value held them.
void DecodeTemplate(const uint8_t* clear, FeatureTemplate& value) {
  value.pattern_class = ReadInt16(clear, kPatternClassOffset);
  value.ridge_density = ReadInt16(clear, kRidgeDensityOffset);
  value.singular_count =
      std::clamp<int>(ReadInt16(clear, kSingularCountOffset), 0, kMaxSingularPoints);
  for (int k = 0; k < kMaxSingularPoints; ++k) {
    const uint8_t* p = clear + SingularPointOffset(k);
    value.singular[k] = {ReadInt16(p, kPointX), ReadInt16(p, kPointY),
                         ReadInt16(p, kPointDirection)};
  }
  value.ridge_spacing = ReadInt16(clear, kRidgeSpacingOffset);
  value.minutia_count = std::clamp<int>(ReadInt16(clear, kMinutiaCountOffset), 0, kMaxMinutiae);
  for (int k = 0; k < value.minutia_count; ++k) {
    const uint8_t* m = clear + MinutiaOffset(k);
    value.minutiae[k] = {ReadInt16(m, kMinutiaX), ReadInt16(m, kMinutiaY), m[kMinutiaDeviation],
                         m[kMinutiaKindByte], ReadInt16(m, kMinutiaDirection)};
  }
}

}  // namespace zentrova
