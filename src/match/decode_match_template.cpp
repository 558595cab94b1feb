#include <bit>

#include "match/match_state.h"

namespace zentrova {

// The matcher's entries hold the template value's fields in the same order.
static_assert(sizeof(MatchMinutia) == sizeof(TemplateMinutia));
static_assert(sizeof(MatchSingularPoint) == sizeof(TemplatePoint));

// The matcher's copy of the template's value, in its own field names.
void DecodeMatchTemplate(const uint8_t* feature, MatchTemplate& out) {
  FeatureTemplate value;
  DecodeTemplate(feature, value);
  out.patternClass = value.pattern_class;
  out.ridgeDensity = value.ridge_density;
  out.ridgeSpacing = value.ridge_spacing;
  out.singularCount = value.singular_count;
  out.singular = std::bit_cast<decltype(out.singular)>(value.singular);
  out.minutiaCount = value.minutia_count;
  out.minutiae = std::bit_cast<decltype(out.minutiae)>(value.minutiae);
}

void EncodeMatchTemplate(const MatchTemplate& in, uint8_t* feature) {
  FeatureTemplate value{in.patternClass,
                        in.ridgeDensity,
                        in.singularCount,
                        std::bit_cast<decltype(value.singular)>(in.singular),
                        in.ridgeSpacing,
                        in.minutiaCount,
                        {}};
  for (int k = 0; k < in.minutiaCount; ++k)
    value.minutiae[k] = std::bit_cast<TemplateMinutia>(in.minutiae[k]);
  EncodeTemplate(value, feature);
}

}  // namespace zentrova
