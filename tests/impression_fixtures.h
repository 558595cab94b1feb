// Print-like impressions of synthetic fingers for matcher tests and
// benchmarks: each finger is a spread of minutiae with a core and sometimes a
// delta; each impression turns and moves it, jitters every minutia, loses some
// and gains a few spurious ones. Integer arithmetic only, so the records are
// the same on every platform.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "image/integer_math.h"
#include "template/feature_template.h"
#include "template_builder.h"

namespace zentrova_test {

struct FingerPoint {
  int x, y, direction;  // direction in degrees, -1 for none
  uint8_t deviation = 0, kind_byte = 0;
};

class FixtureRandom {
 public:
  explicit FixtureRandom(uint32_t seed) : state_(seed * 2654435761u + 1u) {}
  int Below(int range) {
    state_ = state_ * 1103515245u + 12345u;
    return int((state_ >> 8) % uint32_t(range));
  }
  int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }

 private:
  uint32_t state_;
};

struct Finger {
  std::vector<FingerPoint> minutiae;
  std::vector<FingerPoint> singular;
  int pattern_class = 0;
};

inline Finger MakeFinger(uint32_t seed) {
  FixtureRandom random(seed);
  Finger f;
  const int wanted = 32 + random.Below(22);
  for (int tries = 0; tries < 2000 && int(f.minutiae.size()) < wanted; ++tries) {
    const FingerPoint m{random.Between(45, 235), random.Between(45, 275), random.Below(360),
                        uint8_t(random.Below(40)),
                        uint8_t((random.Below(2) << 6) | random.Below(64))};
    bool apart = true;
    for (const FingerPoint& o : f.minutiae)
      apart = apart && (m.x - o.x) * (m.x - o.x) + (m.y - o.y) * (m.y - o.y) >= 144;
    if (apart) f.minutiae.push_back(m);
  }
  f.singular.push_back({random.Between(120, 160), random.Between(130, 180), random.Below(360)});
  if (random.Below(3) == 0)
    f.singular.push_back({random.Between(60, 220), random.Between(200, 270),
                          random.Below(4) == 0 ? -1 : random.Below(360)});
  f.pattern_class = random.Below(5);
  return f;
}

// Impression `index` of finger f as an unscrambled record.
inline TemplateBytes MakeImpression(const Finger& f, uint32_t index) {
  FixtureRandom random(index * 7919u + uint32_t(f.minutiae.size()) * 31u + f.minutiae[0].x);
  const int hard = int(index % 4);  // 0: a clean impression .. 3: a poor one
  const int turn = random.Between(-15 - 10 * hard, 15 + 10 * hard);
  const int c = zentrova::FixedTrig(turn, zentrova::kCosine);
  const int s = zentrova::FixedTrig(turn, zentrova::kSine);
  const int dx = random.Between(-20, 20), dy = random.Between(-20, 20);
  auto place = [&](FingerPoint p, int jitter) {
    const int rx = p.x - 140, ry = p.y - 160;
    p.x = 140 + (rx * c + ry * s) / 1024 + dx + random.Between(-jitter, jitter);
    p.y = 160 + (ry * c - rx * s) / 1024 + dy + random.Between(-jitter, jitter);
    if (p.direction >= 0)
      p.direction = (p.direction + turn + random.Between(-4 - 2 * hard, 4 + 2 * hard) + 720) % 360;
    return p;
  };
  auto inside = [](const FingerPoint& p) {
    return p.x >= 8 && p.x <= 272 && p.y >= 8 && p.y <= 312;
  };
  std::vector<FingerPoint> minutiae;
  for (const FingerPoint& m : f.minutiae) {
    if (random.Below(100) < 20 + 15 * hard) continue;  // lost in this impression
    FingerPoint p = place(m, 2 + 2 * hard);
    p.deviation = uint8_t(std::max(0, int(m.deviation) + random.Between(-3, 3)));
    // Poor impressions show only part of the finger.
    const bool shown = hard < 2 || (hard == 2 ? p.y < 230 : p.x > 90);
    if (inside(p) && shown) minutiae.push_back(p);
  }
  for (int k = random.Below(6 + 5 * hard); k > 0; --k)
    minutiae.push_back({random.Between(20, 260), random.Between(20, 300), random.Below(360),
                        uint8_t(random.Below(40)),
                        uint8_t((random.Below(2) << 6) | random.Below(64))});
  if (minutiae.size() > 57) minutiae.resize(57);

  TemplateBuilder builder;
  builder.PatternClass(f.pattern_class);
  builder.RidgeDensity(100 + random.Between(-6, 6));
  builder.RidgeSpacing(random.Between(8, 12));
  for (const FingerPoint& point : f.singular) {
    const FingerPoint p = place(point, 4);
    builder.Singular({p.x, p.y, p.direction});
  }
  for (const FingerPoint& m : minutiae)
    builder.Minutia({m.x, m.y, m.direction, m.deviation, m.kind_byte});
  return builder.Bytes();
}

}  // namespace zentrova_test
