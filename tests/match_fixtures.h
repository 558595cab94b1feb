// Small templates for the matcher tests, written as unscrambled records.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "match/compare/comparison_records.h"
#include "template/feature_template.h"
#include "template_builder.h"
#include "zentrova/zentrova.h"

namespace zentrova_test {

using Record = TemplateBytes;

struct FixtureMinutia {
  int x = 0;
  int y = 0;
  int direction = 0;         // degrees
  uint8_t deviation = 10;    // byte 4
  uint8_t kind_byte = 0x20;  // byte 5
};

// Adds no singular points; a test that needs one writes it into the finished record. The default
// class 0 is compatible with every class, so the class gate lets such records through.
inline Record MakeRecord(const std::vector<FixtureMinutia>& minutiae, int pattern_class = 0,
                         int density = 100, int spacing = 20) {
  TemplateBuilder builder;
  builder.PatternClass(pattern_class).RidgeDensity(density).RidgeSpacing(spacing);
  // List order becomes record order, which tests comparing correspondence indices rely on.
  for (const FixtureMinutia& m : minutiae)
    builder.Minutia({m.x, m.y, m.direction, m.deviation, m.kind_byte});
  return builder.Bytes();
}

// A print-like spread of count minutiae inside the image, the same for the
// same seed.
inline std::vector<FixtureMinutia> SyntheticMinutiae(uint32_t seed, int count) {
  std::vector<FixtureMinutia> out;
  // Each call advances the captured seed, so adding, dropping or reordering calls changes every
  // later minutia and the scores tests expect. A shorter list is a prefix of a longer one from the
  // same seed.
  auto next = [&seed](int range) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 8) % uint32_t(range));
  };
  for (int k = 0; k < count; ++k) {
    FixtureMinutia m;
    m.x = 30 + next(220);
    m.y = 30 + next(260);
    m.direction = next(360);
    m.deviation = uint8_t(next(40));
    m.kind_byte = uint8_t((next(2) << 6) | next(64));
    out.push_back(m);
  }
  return out;
}

inline Record SyntheticRecord(uint32_t seed, int count, int pattern_class = 0) {
  return MakeRecord(SyntheticMinutiae(seed, count), pattern_class);
}

// Works on a copy, so the caller's record stays clear. Applied to a scrambled record, it gives
// back the clear one.
inline Record Scrambled(Record r) {
  Encoder(r.data(), zentrova::kTemplateSize);
  return r;
}

inline zentrova::MatchTemplate Decoded(const Record& r) {
  zentrova::MatchTemplate t;
  zentrova::DecodeTemplate(r.data(), t);
  return t;
}

}  // namespace zentrova_test
