/*
 * Unpacks a template record into a MatchTemplate field by field, limiting both counts so that
 * loops over them stay inside the arrays.
 */
#include <algorithm>

#include "match/common/match_template.h"

namespace zentrova {

void DecodeMatchTemplate(const uint8_t* feature, MatchTemplate& out) {
  out.pattern_class = ReadInt16(feature, kPatternClassOffset);
  out.ridge_density = ReadInt16(feature, kRidgeDensityOffset);
  out.ridge_spacing = ReadInt16(feature, kRidgeSpacingOffset);
  out.singular_count =
      std::clamp<int>(ReadInt16(feature, kSingularCountOffset), 0, kMaxSingularPoints);
  // Every slot is read whatever singular_count says; minutiae are read only up to their count, and
  // later entries of out keep their old contents.
  for (int k = 0; k < kMaxSingularPoints; ++k) {
    const uint8_t* p = feature + SingularPointOffset(k);
    out.singular[k] = {ReadInt16(p, kPointX), ReadInt16(p, kPointY), ReadInt16(p, kPointDirection)};
  }
  out.minutia_count = std::clamp<int>(ReadInt16(feature, kMinutiaCountOffset), 0, kMaxMinutiae);
  for (int k = 0; k < out.minutia_count; ++k) {
    const uint8_t* m = feature + MinutiaOffset(k);
    out.minutiae[k] = {ReadInt16(m, kMinutiaX), ReadInt16(m, kMinutiaY), m[kMinutiaDeviation],
                       m[kMinutiaKindByte], ReadInt16(m, kMinutiaDirection)};
  }
}

}  // namespace zentrova
