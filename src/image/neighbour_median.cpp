/*
 * Reads the eight pixels around a point through three row pointers and averages their two middle
 * values; the centre pixel takes no part.
 */
#include "image/middle_pair_of_eight.h"
#include "image/neighbourhood_filters.h"

namespace zentrova {

int NeighbourMedian(const RowImage& image, int y, int x) {
  if (x < 1 || y < 1 || x >= image.width() - 1 || y >= image.height() - 1) return 0;
  const uint8_t* above = image.Row(y - 1);
  const uint8_t* row = image.Row(y);
  const uint8_t* below = image.Row(y + 1);
  const MiddlePair middle = MiddlePairOfEight(above[x - 1], above[x], above[x + 1], row[x - 1],
                                              row[x + 1], below[x - 1], below[x], below[x + 1]);
  // The half is dropped: middle values 10 and 13 give 11.
  return (middle.lower + middle.upper) / 2;
}

}  // namespace zentrova
