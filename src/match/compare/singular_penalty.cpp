/*
 * Turns the outcome of the singular-point comparison into a charge of zero, one or two units, a
 * unit being a quarter of the current score. Points without a direction never cause a charge by
 * themselves.
 */
#include "match/compare/singular_penalty.h"

#include "match/common/match_geometry.h"

namespace zentrova {
namespace {

bool AnyWithDirection(const MatchTemplate& t) {
  for (int i = 0; i < t.singularCount; ++i)
    if (HasDirection(t.singular[i])) return true;
  return false;
}

}  // namespace

int SingularPenalty(const MatchTemplate& first, const MatchTemplate& second, int flag, int g,
                    int e) {
  const int c1 = first.singularCount;
  const int c2 = second.singularCount;
  // A weak agreement (flag 1, g 1..4) or any negative g charges; e = 50 gives -12, as the division
  // truncates.
  const int unit = (flag == 1 && g >= 1 && g <= 4) || g < 0 ? -(e / 4) : 0;
  if (c1 == 0 || c2 == 0) return 0;
  if (c1 == 1 && c2 == 1)
    return HasDirection(first.singular[0]) && HasDirection(second.singular[0]) ? unit : 0;
  if (c1 == 2 && c2 == 2) return AnyWithDirection(first) && AnyWithDirection(second) ? 2 * unit : 0;
  // One template has one point, the other two.
  const MatchTemplate& single = c1 == 1 ? first : second;
  const MatchTemplate& pair = c1 == 1 ? second : first;
  // Reached with one count at 1, so singular[0] exists.
  return HasDirection(single.singular[0]) && AnyWithDirection(pair) ? unit : 0;
}

}  // namespace zentrova
