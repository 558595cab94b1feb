// Small hand-made templates for the matcher tests.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "template/feature_template.h"

namespace zentrova_test {

using TemplateBytes = std::array<uint8_t, zentrova::kTemplateSize>;

struct TestMinutia {
  int x;
  int y;
  int dir;
};

struct TestSingular {
  int x;
  int y;
  int dir;  // -1: no direction
};

// The bytes are laid out unscrambled. The caller must keep both lists within the template's fixed
// slots, because the counts are written as given and nothing here limits them.
inline TemplateBytes MakeTemplate(const std::vector<TestMinutia>& minutiae,
                                  const std::vector<TestSingular>& singular = {},
                                  int ridgeSpacing = 0) {
  using namespace zentrova;
  // Zero-filling matters: fields not written below, such as deviation and the kind byte, stay 0,
  // so equal arguments give byte-identical templates.
  TemplateBytes t{};
  WriteInt16(t.data(), kSingularCountOffset, int(singular.size()));
  for (size_t i = 0; i < singular.size(); ++i) {
    uint8_t* p = t.data() + SingularPointOffset(int(i));
    WriteInt16(p, kPointX, singular[i].x);
    WriteInt16(p, kPointY, singular[i].y);
    WriteInt16(p, kPointDirection, singular[i].dir);
  }
  WriteInt16(t.data(), kRidgeSpacingOffset, ridgeSpacing);
  WriteInt16(t.data(), kMinutiaCountOffset, int(minutiae.size()));
  for (size_t i = 0; i < minutiae.size(); ++i) {
    uint8_t* m = t.data() + MinutiaOffset(int(i));
    WriteInt16(m, kMinutiaX, minutiae[i].x);
    WriteInt16(m, kMinutiaY, minutiae[i].y);
    WriteInt16(m, kMinutiaDirection, minutiae[i].dir);
  }
  return t;
}

inline int Count(const TemplateBytes& t) {
  return zentrova::ReadInt16(t.data(), zentrova::kMinutiaCountOffset);
}

// Keep i below Count(t): the index is not checked, and an unused slot of a MakeTemplate result
// reads as {0, 0, 0}, which looks like a real minutia.
inline TestMinutia MinutiaAt(const TemplateBytes& t, int i) {
  using namespace zentrova;
  const uint8_t* m = t.data() + MinutiaOffset(i);
  return {ReadInt16(m, kMinutiaX), ReadInt16(m, kMinutiaY), ReadInt16(m, kMinutiaDirection)};
}

// An unused slot reads direction 0 here, not -1, so only the stored singular count tells real
// points from empty ones.
inline TestSingular SingularAt(const TemplateBytes& t, int i) {
  using namespace zentrova;
  const uint8_t* p = t.data() + SingularPointOffset(i);
  return {ReadInt16(p, kPointX), ReadInt16(p, kPointY), ReadInt16(p, kPointDirection)};
}

// Directions compare as plain numbers, without wrapping: 0 and 360 differ.
inline bool operator==(const TestMinutia& a, const TestMinutia& b) {
  return a.x == b.x && a.y == b.y && a.dir == b.dir;
}
inline bool operator==(const TestSingular& a, const TestSingular& b) {
  return a.x == b.x && a.y == b.y && a.dir == b.dir;
}

}  // namespace zentrova_test
