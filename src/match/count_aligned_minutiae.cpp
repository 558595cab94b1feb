/*
 * Counts the minutiae of one template that have a close, similarly directed partner in the other.
 * Partners are not used up, so one minutia of other may serve several of moved.
 */
#include "match/count_aligned_minutiae.h"

#include <cstdlib>

#include "match/template_fields.h"

namespace zentrova {
namespace {

// Squared distance: 13 pixels, bound included.
constexpr int kNear = 169;
constexpr int kMaxTurn = 10;

int DegreeDifference(int a, int b) {
  // Directions 350 and 10 differ by 340 directly, hence by 20 around the circle.
  const int d = std::abs(a - b);
  return d > 180 ? 360 - d : d;
}

bool HasAlignedPartner(const uint8_t* moved, int i, const uint8_t* other) {
  for (int j = 0; j < MinutiaCount(other); ++j) {
    if (SquaredDistance(MinutiaX(moved, i), MinutiaY(moved, i), MinutiaX(other, j),
                        MinutiaY(other, j)) <= kNear &&
        DegreeDifference(MinutiaDir(moved, i), MinutiaDir(other, j)) <= kMaxTurn)
      return true;
  }
  return false;
}

}  // namespace

int CountAlignedMinutiae(const uint8_t* moved, const uint8_t* other) {
  int count = 0;
  for (int i = 0; i < MinutiaCount(moved); ++i)
    if (HasAlignedPartner(moved, i, other)) ++count;
  return count;
}

}  // namespace zentrova
