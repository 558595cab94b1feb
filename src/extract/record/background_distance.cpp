#include "extract/record/background_distance.h"

#include <algorithm>

#include "image/orientation_codes.h"

namespace zentrova {
namespace {

// Chamfer steps: 3 along an axis, 4 along a diagonal; the distance in pixels
// is the sum divided by 3. Sums are kept in bytes, saturated at 255 steps,
// so that distances up to 85 pixels are exact in chamfer terms.
constexpr int kAxisStep = 3;
constexpr int kDiagonalStep = 4;
constexpr int kFar = 255;

int Stepped(int value, int step) {
  return std::min(kFar, value + step);
}

}  // namespace

int BackgroundDistance(const RowImage& orientation, RowImage& distance) {
  const int width = orientation.width();
  const int height = orientation.height();
  int foreground = 0;
  // Forward pass: from above and from the left; the outside counts as
  // background one step away.
  for (int y = 0; y < height; ++y) {
    const uint8_t* marks = orientation.Row(y);
    uint8_t* row = distance.Row(y);
    const uint8_t* above = y > 0 ? distance.Row(y - 1) : nullptr;
    for (int x = 0; x < width; ++x) {
      if ((marks[x] & kBackgroundBit) != 0) {
        row[x] = 0;
        continue;
      }
      ++foreground;
      int d = kAxisStep;  // the image edge
      if (x > 0 && y > 0 && x < width - 1 && y < height - 1) {
        d = Stepped(row[x - 1], kAxisStep);
        d = std::min(d, Stepped(above[x], kAxisStep));
        d = std::min(d, Stepped(above[x - 1], kDiagonalStep));
        d = std::min(d, Stepped(above[x + 1], kDiagonalStep));
      }
      row[x] = uint8_t(d);
    }
  }
  // Backward pass: from below and from the right.
  for (int y = height - 2; y >= 1; --y) {
    uint8_t* row = distance.Row(y);
    const uint8_t* below = distance.Row(y + 1);
    for (int x = width - 2; x >= 1; --x) {
      if (row[x] == 0) continue;
      int d = row[x];
      d = std::min(d, Stepped(row[x + 1], kAxisStep));
      d = std::min(d, Stepped(below[x], kAxisStep));
      d = std::min(d, Stepped(below[x - 1], kDiagonalStep));
      d = std::min(d, Stepped(below[x + 1], kDiagonalStep));
      row[x] = uint8_t(d);
    }
  }
  for (int y = 0; y < height; ++y) {
    uint8_t* row = distance.Row(y);
    for (int x = 0; x < width; ++x) row[x] = uint8_t(row[x] / kAxisStep);
  }
  return foreground;
}

}  // namespace zentrova
