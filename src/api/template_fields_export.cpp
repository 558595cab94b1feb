// Exported template reading and level thresholds: the tools and the Python
// module read templates through these, never through offsets of their own.
#include <array>

#include "match/compare/match_finger.h"
#include "template/feature_template.h"
#include "template/template_keystream.h"
#include "zentrova/template_fields.h"

extern "C" ZENTROVA_API int32_t ZENTROVA_CALL GetTemplateFields(const uint8_t* feature,
                                                                ZentrovaTemplateFields* fields) {
  if (feature == nullptr || fields == nullptr) return ZENTROVA_INVALID;
  std::array<uint8_t, zentrova::kTemplateSize> clear;
  // The caller's template is only read: kTemplateSize bytes go through the keystream into a local
  // copy, and both decoding and validation work on that copy.
  zentrova::ApplyKeystream(feature, clear.data(), zentrova::kTemplateSize);
  zentrova::FeatureTemplate value;
  zentrova::DecodeTemplate(clear.data(), value);
  *fields = ZentrovaTemplateFields{};
  fields->pattern_class = value.pattern_class;
  fields->ridge_density = value.ridge_density;
  fields->ridge_spacing = value.ridge_spacing;
  fields->singular_count = value.singular_count;
  // Entries at and beyond the count keep the values that the reset of *fields gave them, so
  // nothing from an earlier call remains.
  for (int k = 0; k < value.singular_count; ++k) {
    const zentrova::TemplatePoint& p = value.singular[k];
    fields->singular_points[k] = {p.x, p.y, p.direction};
  }
  fields->minutia_count = value.minutia_count;
  for (int k = 0; k < value.minutia_count; ++k) {
    const zentrova::TemplateMinutia& m = value.minutiae[k];
    fields->minutiae[k] = {m.x, m.y, m.direction, m.Kind(), m.deviation, m.Anisotropy()};
  }
  // Validation decides only the result. When it fails, fields already holds what was decoded,
  // whereas the null check at the top returns with fields untouched.
  return zentrova::ValidateTemplate(clear.data()) == 1 ? ZENTROVA_OK : ZENTROVA_INVALID;
}

extern "C" ZENTROVA_API int32_t ZENTROVA_CALL GetLevelThreshold(int32_t level) {
  return zentrova::LevelThreshold(level);
}
