// Hand-made unscrambled templates for the tests of the stages that read or
// reorder a template's singular points and minutiae.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "template/feature_template.h"

namespace zentrova_test {

struct PointSpec {
  int x;
  int y;
  int direction;
};

using TemplateBytes = std::array<uint8_t, zentrova::kTemplateSize>;

// A template with the given singular points and minutiae (minutia byte 4
// holds the entry's index, byte 5 its index + 100, so moves of whole entries
// can be checked).
inline TemplateBytes MakeTemplate(const std::vector<PointSpec>& singular,
                                  const std::vector<PointSpec>& minutiae = {}) {
  using namespace zentrova;
  TemplateBytes t{};
  WriteInt16(t.data(), kSingularCountOffset, int(singular.size()));
  for (size_t i = 0; i < singular.size(); ++i) {
    uint8_t* p = t.data() + SingularPointOffset(int(i));
    WriteInt16(p, kPointX, singular[i].x);
    WriteInt16(p, kPointY, singular[i].y);
    WriteInt16(p, kPointDirection, singular[i].direction);
  }
  WriteInt16(t.data(), kMinutiaCountOffset, int(minutiae.size()));
  for (size_t i = 0; i < minutiae.size(); ++i) {
    uint8_t* m = t.data() + MinutiaOffset(int(i));
    WriteInt16(m, kMinutiaX, minutiae[i].x);
    WriteInt16(m, kMinutiaY, minutiae[i].y);
    m[kMinutiaDeviation] = uint8_t(i);
    m[kMinutiaKindByte] = uint8_t(i + 100);
    WriteInt16(m, kMinutiaDirection, minutiae[i].direction);
  }
  return t;
}

// The original indices (byte 4) of the template's minutiae in their order.
inline std::vector<int> MinutiaOrder(const TemplateBytes& t) {
  std::vector<int> order;
  for (int i = 0; i < zentrova::ReadInt16(t.data(), zentrova::kMinutiaCountOffset); ++i)
    order.push_back(t[zentrova::MinutiaOffset(i) + zentrova::kMinutiaDeviation]);
  return order;
}

}  // namespace zentrova_test
