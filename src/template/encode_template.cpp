/*
 * Serialises a template value into its fixed byte layout, writing header fields, singular points
 * and minutiae at their own offsets in the caller's buffer.
 */
#include <algorithm>

#include "template/feature_template.h"

namespace zentrova {

void EncodeTemplate(const FeatureTemplate& value, uint8_t* clear, PastTheCounts past) {
  const bool all = past == PastTheCounts::kFromValue;
  WriteInt16(clear, kPatternClassOffset, value.pattern_class);
  WriteInt16(clear, kRidgeDensityOffset, value.ridge_density);
  // The clamped count is both stored and used as the loop bound, so the two agree: a count of 3 is
  // written as 2, a negative one as 0.
  const int points = std::clamp(value.singular_count, 0, kMaxSingularPoints);
  WriteInt16(clear, kSingularCountOffset, points);
  // With one point and kKept, only bytes 6 to 11 are written and the second entry at 12 to 17
  // keeps its old content.
  for (int k = 0; k < (all ? kMaxSingularPoints : points); ++k) {
    uint8_t* p = clear + SingularPointOffset(k);
    const TemplatePoint& point = value.singular[k];
    WriteInt16(p, kPointX, point.x);
    WriteInt16(p, kPointY, point.y);
    WriteInt16(p, kPointDirection, point.direction);
  }
  WriteInt16(clear, kRidgeSpacingOffset, value.ridge_spacing);
  const int count = std::clamp(value.minutia_count, 0, kMaxMinutiae);
  WriteInt16(clear, kMinutiaCountOffset, count);
  for (int k = 0; k < (all ? kMaxMinutiae : count); ++k) {
    uint8_t* m = clear + MinutiaOffset(k);
    const TemplateMinutia& minutia = value.minutiae[k];
    WriteInt16(m, kMinutiaX, minutia.x);
    WriteInt16(m, kMinutiaY, minutia.y);
    m[kMinutiaDeviation] = minutia.deviation;
    m[kMinutiaKindByte] = minutia.kind_byte;
    WriteInt16(m, kMinutiaDirection, minutia.direction);
  }
}

}  // namespace zentrova
