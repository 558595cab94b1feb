/*
 * Counts by testing each moved minutia against the other template until a first partner is found.
 */
#include "match/compare/count_aligned_minutiae.h"

#include <cstdlib>

#include "match/common/match_geometry.h"

namespace zentrova {
namespace {

// Squared, so no root is needed: offsets of 5 and 12 give exactly 169 and still pass.
constexpr int kNear = 169;
constexpr int kMaxTurn = 10;

bool HasAlignedPartner(const MatchMinutia& m, const MatchTemplate& other) {
  // Partners are not used up, so one may serve several moved minutiae.
  for (int j = 0; j < other.minutiaCount; ++j)
    if (SquaredDistance(m, other.minutiae[j]) <= kNear &&
        Difference(Degrees{m.direction}, Degrees{other.minutiae[j].direction}) <= kMaxTurn)
      return true;
  return false;
}

}  // namespace

int CountAlignedMinutiae(const MatchTemplate& moved, const MatchTemplate& other) {
  int count = 0;
  for (int i = 0; i < moved.minutiaCount; ++i)
    if (HasAlignedPartner(moved.minutiae[i], other)) ++count;
  return count;
}

}  // namespace zentrova
