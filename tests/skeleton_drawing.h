// Small skeletons drawn as runs of ridge pixels on a white image, and a
// matching all-foreground orientation image, for the minutia stage tests.
#pragma once

#include <cstdint>

#include "extract/extract_types.h"
#include "extract/minutiae/detect_minutiae.h"
#include "extract/minutiae/ridge_trace.h"
#include "image/row_image.h"
#include "test_support.h"

namespace zentrova_test {

inline zentrova::RowImage BlankSkeleton(int width, int height) {
  return Filled(zentrova::kSkeletonWhite, width, height);
}

// Blackens count pixels starting at (x, y) and stepping by (dx, dy).
inline void DrawRun(zentrova::RowImage& image, int x, int y, int dx, int dy, int count) {
  for (int i = 0; i < count; ++i) image.At(x + i * dx, y + i * dy) = zentrova::kSkeletonRidge;
}

inline bool SameImage(const zentrova::RowImage& a, const zentrova::RowImage& b) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.At(x, y) != b.At(x, y)) return false;
  return true;
}

inline zentrova::RowImage Copy(const zentrova::RowImage& image) {
  auto copy = zentrova::NewRowImage(image.width(), image.height());
  zentrova::CopyRowImage(*copy, image);
  return std::move(*copy);
}

// A fork at B = (25, 25) on a 60 x 60 skeleton: a stem to the left and two
// diagonal arms to the right, traced in that order (W before NE before SE).
inline zentrova::RowImage Fork(int stem, int upper_arm, int lower_arm) {
  zentrova::RowImage s = BlankSkeleton(60, 60);
  s.At(25, 25) = zentrova::kSkeletonRidge;
  DrawRun(s, 24, 25, -1, 0, stem);
  DrawRun(s, 26, 24, 1, -1, upper_arm);
  DrawRun(s, 26, 26, 1, 1, lower_arm);
  return s;
}

// A list entry of the given kind (kKindEnding or kKindBifurcation).
inline zentrova::MinutiaEntry Minutia(int x, int y, int direction,
                                      int kind = zentrova::kKindEnding) {
  zentrova::MinutiaEntry m;
  m.x = int16_t(x);
  m.y = int16_t(y);
  m.kind = uint8_t(kind << zentrova::kKindShift);
  m.direction = int16_t(direction);
  return m;
}

}  // namespace zentrova_test
