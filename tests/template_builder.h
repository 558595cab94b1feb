// One way for the tests to write an unscrambled template: the header fields,
// then singular points and minutiae in the order they are added. Fields
// nobody sets stay 0, as in a zeroed record. Adding more entries than a
// record holds throws, so a fixture cannot write past its slots unnoticed.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "template/feature_template.h"

namespace zentrova_test {

using TemplateBytes = std::array<uint8_t, zentrova::kTemplateSize>;

struct BuilderPoint {
  int x = 0;
  int y = 0;
  int direction = 0;  // degrees, -1 for none
};

struct BuilderMinutia {
  int x = 0;
  int y = 0;
  int direction = 0;      // degrees
  uint8_t deviation = 0;  // byte 4
  uint8_t kind_byte = 0;  // byte 5: kind in bits 6-7, anisotropy in bits 0-5
};

class TemplateBuilder {
 public:
  TemplateBuilder& PatternClass(int value) {
    patternClass_ = value;
    return *this;
  }
  TemplateBuilder& RidgeDensity(int value) {
    ridgeDensity_ = value;
    return *this;
  }
  TemplateBuilder& RidgeSpacing(int value) {
    ridgeSpacing_ = value;
    return *this;
  }
  TemplateBuilder& Singular(const BuilderPoint& point) {
    if (int(singular_.size()) == zentrova::kMaxSingularPoints)
      throw std::length_error("a template holds at most 2 singular points");
    singular_.push_back(point);
    return *this;
  }
  TemplateBuilder& Minutia(const BuilderMinutia& minutia) {
    if (int(minutiae_.size()) == zentrova::kMaxMinutiae)
      throw std::length_error("a template holds at most 57 minutiae");
    minutiae_.push_back(minutia);
    return *this;
  }

  TemplateBytes Bytes() const {
    using namespace zentrova;
    TemplateBytes t{};
    WriteInt16(t.data(), kPatternClassOffset, patternClass_);
    WriteInt16(t.data(), kRidgeDensityOffset, ridgeDensity_);
    WriteInt16(t.data(), kRidgeSpacingOffset, ridgeSpacing_);
    WriteInt16(t.data(), kSingularCountOffset, int(singular_.size()));
    for (size_t k = 0; k < singular_.size(); ++k) {
      uint8_t* p = t.data() + SingularPointOffset(int(k));
      WriteInt16(p, kPointX, singular_[k].x);
      WriteInt16(p, kPointY, singular_[k].y);
      WriteInt16(p, kPointDirection, singular_[k].direction);
    }
    WriteInt16(t.data(), kMinutiaCountOffset, int(minutiae_.size()));
    for (size_t k = 0; k < minutiae_.size(); ++k) {
      const BuilderMinutia& m = minutiae_[k];
      WriteMinutia(t.data() + MinutiaOffset(int(k)), m.x, m.y, m.deviation, m.kind_byte,
                   m.direction);
    }
    return t;
  }

 private:
  int patternClass_ = 0;
  int ridgeDensity_ = 0;
  int ridgeSpacing_ = 0;
  std::vector<BuilderPoint> singular_;
  std::vector<BuilderMinutia> minutiae_;
};

}  // namespace zentrova_test
