// Reading the singular points and minutiae of a template (or of a header
// group laid out like one) with the counts kept in their valid ranges, so a
// crafted count never reaches past the entries.
#pragma once

#include <cstdint>

#include "template/feature_template.h"

namespace zentrova {

struct TemplatePoint {
  int x = 0;
  int y = 0;
  int direction = 0;
};

// Number of singular-point entries to read: the stored count within 0..2.
inline int SingularPointCount(const uint8_t* header) {
  const int count = ReadInt16(header, kSingularCountOffset);
  return count < 0 ? 0 : (count > kMaxSingularPoints ? kMaxSingularPoints : count);
}

inline TemplatePoint SingularPointAt(const uint8_t* header, int index) {
  const uint8_t* p = header + SingularPointOffset(index);
  return {ReadInt16(p, kPointX), ReadInt16(p, kPointY), ReadInt16(p, kPointDirection)};
}

// Number of minutia entries to read: the stored count within 0..57.
inline int MinutiaCount(const uint8_t* feature) {
  const int count = ReadInt16(feature, kMinutiaCountOffset);
  return count < 0 ? 0 : (count > kMaxMinutiae ? kMaxMinutiae : count);
}

}  // namespace zentrova
