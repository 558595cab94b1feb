// The bytes of the orientation image and the block grid its directions are
// first estimated on: what the extraction stages and the row kernels below
// them both read.
#pragma once

#include <cstdint>
#include <cstdlib>

namespace zentrova {

// Blocks of 16 x 16 pixels.
inline constexpr int kBlockSize = 16;

// Orientation image pixel: bit 7 marks background, the low seven bits hold a
// direction code 0..119 (1.5 degrees each) or 127 for no direction.
inline constexpr uint8_t kBackgroundBit = 0x80;
inline constexpr uint8_t kCodeMask = 0x7F;
inline constexpr uint8_t kNoDirection = 127;

// Difference of two direction codes over the half turn: min(d, 120 - d)
// with d = |a - b| (negative for a code of 127 against a small one).
inline int CodeDifference(int a, int b) {
  const int d = std::abs(a - b);
  return d < 120 - d ? d : 120 - d;
}

}  // namespace zentrova
