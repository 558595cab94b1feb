/*
 * Rotates and then shifts a template in place, one Turn carrying the pivot, the sine and cosine in
 * 1/1024 units and the shift for minutiae and singular points alike.
 */
#include "match/common/transform_template.h"

#include <cstdint>

#include "image/integer_math.h"
#include "match/common/match_geometry.h"

namespace zentrova {
namespace {

struct Turn {
  int px, py, c, s, dx, dy;

  // Each product is divided separately, truncating; the result wraps to the
  // 16 bits of a template field.
  template <class Point>
  void Apply(Point& p) const {
    // Both offsets are taken before p.x is overwritten, as the new y needs the old x.
    const int ddx = p.x - px;
    const int ddy = p.y - py;
    // With c = s = 724 and both offsets 1, each quotient is 0, while dividing the sum 1448 would
    // give 1.
    p.x = static_cast<int16_t>(px + ddx * c / 1024 + ddy * s / 1024 + dx);
    p.y = static_cast<int16_t>(py + ddy * c / 1024 - ddx * s / 1024 + dy);
  }
};

}  // namespace

void TransformTemplate(MatchTemplate& t, int px, int py, int rot, int dx, int dy) {
  const Turn turn{px, py, FixedTrig(rot, kCosine), FixedTrig(rot, kSine), dx, dy};
  for (int i = 0; i < t.minutia_count; ++i) {
    MatchMinutia& m = t.minutiae[i];
    turn.Apply(m);
    m.direction = static_cast<int16_t>((m.direction + rot) % 360);
  }
  for (int i = 0; i < t.singular_count; ++i) {
    MatchSingularPoint& p = t.singular[i];
    turn.Apply(p);
    if (HasDirection(p)) p.direction = static_cast<int16_t>((p.direction + rot) % 360);
  }
}

}  // namespace zentrova
