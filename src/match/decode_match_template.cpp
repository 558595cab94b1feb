#include <bit>

#include "match/match_state.h"

namespace zentrova {

static_assert(sizeof(MatchMinutia) == sizeof(TemplateMinutia));

// The matcher's copy of the template's value, in its own field names.
void DecodeMatchTemplate(const uint8_t* feature, MatchTemplate& out) {
  FeatureTemplate value;
  DecodeTemplate(feature, value);
  out.patternClass = value.pattern_class;
  out.ridgeDensity = value.ridge_density;
  out.ridgeSpacing = value.ridge_spacing;
  out.singularCount = value.singular_count;
  for (int k = 0; k < kMaxSingularPoints; ++k)
    out.singular[k] = {value.singular[k].x, value.singular[k].y, value.singular[k].direction};
  out.minutiaCount = value.minutia_count;
  // The two minutia types hold the same fields in the same order.
  for (int k = 0; k < out.minutiaCount; ++k)
    out.minutiae[k] = std::bit_cast<MatchMinutia>(value.minutiae[k]);
}

void EncodeMatchTemplate(const MatchTemplate& in, uint8_t* feature) {
  FeatureTemplate value;
  value.pattern_class = in.patternClass;
  value.ridge_density = in.ridgeDensity;
  value.ridge_spacing = in.ridgeSpacing;
  value.singular_count = in.singularCount;
  for (int k = 0; k < kMaxSingularPoints; ++k)
    value.singular[k] = {in.singular[k].x, in.singular[k].y, in.singular[k].direction};
  value.minutia_count = in.minutiaCount;
  for (int k = 0; k < in.minutiaCount; ++k) {
    const MatchMinutia& m = in.minutiae[k];
    value.minutiae[k] = {m.x, m.y, m.deviation, m.kindByte, m.direction};
  }
  EncodeTemplate(value, feature);
}

}  // namespace zentrova
