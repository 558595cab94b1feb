// Helpers of the ridge-enhancement tests: random fixtures and plain reference
// computations (whole windows summed afresh) to check the stages against.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>

#include "extract/extract_types.h"
#include "image/row_image.h"

namespace zentrova_test {

// An image of independent uniform values lo..hi.
inline zentrova::RowImage RandomImage(int width, int height, uint32_t seed, int lo = 0,
                                      int hi = 255) {
  auto image = zentrova::NewRowImage(width, height);
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> value(lo, hi);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image->At(x, y) = uint8_t(value(random));
  return std::move(*image);
}

// An orientation image of random codes (0..119 or 127), about one pixel in
// `background_one_in` marked background.
inline zentrova::RowImage RandomOrientation(int width, int height, uint32_t seed,
                                            int background_one_in = 5) {
  auto image = zentrova::NewRowImage(width, height);
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> code(0, 120);
  std::uniform_int_distribution<int> background(1, background_one_in);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int c = code(random);
      uint8_t byte = uint8_t(c == 120 ? zentrova::kNoDirection : c);
      if (background(random) == 1) byte |= zentrova::kBackgroundBit;
      image->At(x, y) = byte;
    }
  }
  return std::move(*image);
}

inline zentrova::RowImage Copy(const zentrova::RowImage& source) {
  auto image = zentrova::NewRowImage(source.width(), source.height());
  zentrova::CopyRowImage(*image, source);
  return std::move(*image);
}

inline bool IsBackground(const zentrova::RowImage& orientation, int x, int y) {
  return (orientation.At(x, y) & zentrova::kBackgroundBit) != 0;
}

// Truncated mean of the (2r+1) x (2r+1) window at (x, y) clipped to the image.
inline int ClippedMean(const zentrova::RowImage& image, int x, int y, int r) {
  int sum = 0;
  int count = 0;
  for (int cy = std::max(0, y - r); cy <= std::min(image.height() - 1, y + r); ++cy) {
    for (int cx = std::max(0, x - r); cx <= std::min(image.width() - 1, x + r); ++cx) {
      sum += image.At(cx, cy);
      ++count;
    }
  }
  return sum / count;
}

// A singular-point list holding one point at (x, y).
inline zentrova::SingularList OnePoint(int x, int y) {
  zentrova::SingularList list;
  list.count = 1;
  list.points[0].x = int16_t(x);
  list.points[0].y = int16_t(y);
  return list;
}

}  // namespace zentrova_test
