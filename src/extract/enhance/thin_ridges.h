#pragma once

#include <array>
#include <cstdint>

#include "image/row_image.h"
#include "image/workspace.h"

namespace zentrova {

// For each neighbour code (bit k set when neighbour k is black, neighbours
// numbered clockwise from the one above), 1 when a black pixel with that
// neighbourhood may be peeled off the ridge, else 0.
extern const std::array<uint8_t, 256> kThinningTable;

// Bit i of the result is kThinningTable of the code whose bit k is bit i of
// n[k]: the table looked up for 64 (or 128) neighbourhoods at once. The 34 deletable
// codes as a sum of products of the neighbour bits (a_k: neighbour k black,
// b_k: white), products with common factors grouped; checked against the
// table for every code. Words may be integers or vectors of them (the
// thinning takes two words at a time). Inline: the thinning calls it for
// every word.
template <class Word>
inline Word DeletableLanes(const std::array<Word, 8>& n) {
  const auto& [a0, a1, a2, a3, a4, a5, a6, a7] = n;
  const Word b0 = ~a0, b1 = ~a1, b2 = ~a2, b3 = ~a3, b4 = ~a4, b5 = ~a5, b6 = ~a6, b7 = ~a7;
  const Word white234 = b2 & b3 & b4;
  const Word white012 = b0 & b1 & b2;
  const Word black234 = a2 & a3 & a4;
  return (a0 & a6 & white234 & (a1 | a5 | a7)) | (a4 & a6 & white012 & (a3 | a5 | a7)) |
         (black234 & b6 & ((a0 & a1) | (b0 & b7))) | (a1 & a2 & b5 & b6 & ((a0 & b4) | (a3 & b7))) |
         (black234 & a5 & a6 & b0) | (a3 & a4 & a5 & b0 & b1 & b7) |
         (a0 & a1 & a7 & b3 & b4 & b5 & b6) | (a5 & a6 & a7 & b1 & white234);
}

struct ThinRidgesParameters {
  // Iterations after which the thinning stops even if it still deletes.
  int max_iterations = 12;
};

// Thins the black (0) ridges of the ridge map to lines one pixel wide, in
// place. Each iteration peels with the neighbourhood read clockwise from
// above, then turned by half a turn; each sub-pass decides all its deletions
// from the image as it was at its start and examines only the rows in which
// it deleted something last time. Stops after an iteration that deletes
// nothing or after max_iterations. The image border is never examined.
// When the workspace has no room the ridge map is left unchanged.
void ThinRidges(RowImage& ridge_map, const ThinRidgesParameters& parameters, Workspace& workspace);

}  // namespace zentrova
