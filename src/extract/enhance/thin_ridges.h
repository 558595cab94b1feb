#pragma once

#include <array>
#include <cstdint>

#include "image/row_image.h"

namespace zentrova {

// For each neighbour code (bit k set when neighbour k is black, neighbours
// numbered clockwise from the one above), 1 when a black pixel with that
// neighbourhood may be peeled off the ridge, else 0.
extern const std::array<uint8_t, 256> kThinningTable;

// Bit i of the result is kThinningTable of the code whose bit k is bit i of
// n[k]: the table looked up for 64 neighbourhoods at once.
uint64_t DeletableLanes(const std::array<uint64_t, 8>& n);

// Thins the black (0) ridges of the ridge map to lines one pixel wide, in
// place. Each iteration peels with the neighbourhood read clockwise from
// above, then turned by half a turn; each sub-pass decides all its deletions
// from the image as it was at its start and examines only the rows in which
// it deleted something last time. Stops after an iteration that deletes
// nothing or after max_iterations. The image border is never examined.
// Without working memory the ridge map is left unchanged.
void ThinRidges(RowImage& ridge_map, int max_iterations);

}  // namespace zentrova
