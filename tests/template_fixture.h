// Hand-made unscrambled templates for the tests of the stages that read or
// reorder a template's singular points and minutiae.
#pragma once

#include <cstdint>
#include <vector>

#include "template/feature_template.h"
#include "template_builder.h"

namespace zentrova_test {

struct PointSpec {
  int x;
  int y;
  int direction;
};

// A template with the given singular points and minutiae (minutia byte 4
// holds the entry's index, byte 5 its index + 100, so moves of whole entries
// can be checked).
inline TemplateBytes MakeTemplate(const std::vector<PointSpec>& singular,
                                  const std::vector<PointSpec>& minutiae = {}) {
  TemplateBuilder builder;
  for (const PointSpec& p : singular) builder.Singular({p.x, p.y, p.direction});
  for (size_t i = 0; i < minutiae.size(); ++i)
    builder.Minutia({minutiae[i].x, minutiae[i].y, minutiae[i].direction, uint8_t(i),
                     uint8_t(i + 100)});
  return builder.Bytes();
}

// The original indices (byte 4) of the template's minutiae in their order.
inline std::vector<int> MinutiaOrder(const TemplateBytes& t) {
  std::vector<int> order;
  for (int i = 0; i < zentrova::ReadInt16(t.data(), zentrova::kMinutiaCountOffset); ++i)
    order.push_back(t[zentrova::MinutiaOffset(i) + zentrova::kMinutiaDeviation]);
  return order;
}

}  // namespace zentrova_test
