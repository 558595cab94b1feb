/*
 * Turns the outcome of a singular-point comparison into a score adjustment, scaled by how many
 * points each template has and whether they carry directions.
 */
#include "match/singular_penalty.h"

#include "match/template_fields.h"

namespace zentrova {
namespace {

bool AnyWithDirection(const uint8_t* t) {
  for (int i = 0; i < SingularCount(t); ++i)
    if (SingularHasDirection(t, i)) return true;
  return false;
}

}  // namespace

int SingularPenalty(const uint8_t* first, const uint8_t* second, int flag, int g, int e) {
  const int c1 = SingularCount(first);
  const int c2 = SingularCount(second);
  // The division truncates, so a score of 103 gives a unit of -25.
  const int unit = (flag == 1 && g >= 1 && g <= 4) || g < 0 ? -(e / 4) : 0;
  if (c1 == 0 || c2 == 0) return 0;
  if (c1 == 1 && c2 == 1)
    return SingularHasDirection(first, 0) && SingularHasDirection(second, 0) ? unit : 0;
  // One directed point in each template is enough here, and the deduction doubles: -50 for a score
  // of 103.
  if (c1 == 2 && c2 == 2) return AnyWithDirection(first) && AnyWithDirection(second) ? 2 * unit : 0;
  // One template has one point, the other two.
  const uint8_t* single = c1 == 1 ? first : second;
  const uint8_t* pair = c1 == 1 ? second : first;
  return SingularHasDirection(single, 0) && AnyWithDirection(pair) ? unit : 0;
}

}  // namespace zentrova
