/*
 * Adds, for each of four lines through a pixel, the absolute differences to its two opposite
 * neighbours.
 */
#include "extract/enhance/difference_orientation.h"

#include <algorithm>
#include <cstdlib>

namespace zentrova {
namespace {

int32_t AbsDiff(int a, int b) {
  return a > b ? a - b : b - a;
}

}  // namespace

DifferenceSums PixelDifferences(const uint8_t* above, const uint8_t* row, const uint8_t* below,
                                int x) {
  const int g = row[x];
  // Order: horizontal, falling diagonal, vertical, rising diagonal; each term is at most 510.
  return {AbsDiff(g, row[x - 1]) + AbsDiff(g, row[x + 1]),
          AbsDiff(g, above[x - 1]) + AbsDiff(g, below[x + 1]),
          AbsDiff(g, above[x]) + AbsDiff(g, below[x]),
          AbsDiff(g, above[x + 1]) + AbsDiff(g, below[x - 1])};
}

}  // namespace zentrova
