/*
 * Rotates a template in place about a given centre and then shifts it, treating minutiae and
 * singular points alike except where a point has no direction.
 */
#include "match/transform_template.h"

#include "image/integer_math.h"
#include "match/template_fields.h"

namespace zentrova {
namespace {

// Turns and moves the x and y fields at `offset` of t.
void TransformPoint(uint8_t* t, int offset, int px, int py, int c, int s, int dx, int dy) {
  // Both offsets are taken before either write, because the new y also depends on the old x.
  const int ddx = ReadInt16(t, offset + kPointX) - px;
  const int ddy = ReadInt16(t, offset + kPointY) - py;
  WriteInt16(t, offset + kPointX, px + ddx * c / 1024 + ddy * s / 1024 + dx);
  WriteInt16(t, offset + kPointY, py + ddy * c / 1024 - ddx * s / 1024 + dy);
}

}  // namespace

void TransformTemplate(uint8_t* t, int px, int py, int rot, int dx, int dy) {
  const int c = FixedTrig(rot, kCosine);
  const int s = FixedTrig(rot, kSine);
  for (int i = 0; i < MinutiaCount(t); ++i) {
    TransformPoint(t, MinutiaOffset(i), px, py, c, s, dx, dy);
    SetMinutiaDir(t, i, (MinutiaDir(t, i) + rot) % 360);
  }
  for (int i = 0; i < SingularCount(t); ++i) {
    TransformPoint(t, SingularPointOffset(i), px, py, c, s, dx, dy);
    const int offset = SingularPointOffset(i) + kPointDirection;
    // A negative direction stays untouched, since adding the rotation could make a point without a
    // direction look as if it had one.
    if (SingularHasDirection(t, i)) WriteInt16(t, offset, (SingularDir(t, i) + rot) % 360);
  }
}

}  // namespace zentrova
