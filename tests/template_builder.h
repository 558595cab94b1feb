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

  // The template's value, and its bytes through the library's encoder.
  zentrova::FeatureTemplate Value() const {
    zentrova::FeatureTemplate v;
    v.pattern_class = int16_t(patternClass_);
    v.ridge_density = int16_t(ridgeDensity_);
    v.ridge_spacing = int16_t(ridgeSpacing_);
    v.singular_count = int(singular_.size());
    for (size_t k = 0; k < singular_.size(); ++k)
      v.singular[k] = {int16_t(singular_[k].x), int16_t(singular_[k].y),
                       int16_t(singular_[k].direction)};
    v.minutia_count = int(minutiae_.size());
    for (size_t k = 0; k < minutiae_.size(); ++k) {
      const BuilderMinutia& m = minutiae_[k];
      v.minutiae[k] = {int16_t(m.x), int16_t(m.y), m.deviation, m.kind_byte, int16_t(m.direction)};
    }
    return v;
  }
  TemplateBytes Bytes() const {
    TemplateBytes t{};
    zentrova::EncodeTemplate(Value(), t.data());
    return t;
  }

 private:
  int patternClass_ = 0;
  int ridgeDensity_ = 0;
  int ridgeSpacing_ = 0;
  std::vector<BuilderPoint> singular_;
  std::vector<BuilderMinutia> minutiae_;
};

// The value of unscrambled template bytes, through the library's decoder.
inline zentrova::FeatureTemplate ValueOf(const TemplateBytes& bytes) {
  zentrova::FeatureTemplate v;
  zentrova::DecodeTemplate(bytes.data(), v);
  return v;
}

}  // namespace zentrova_test
