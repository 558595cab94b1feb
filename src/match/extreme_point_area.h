#pragma once

#include <cstdint>

namespace zentrova {

// Area spanned by the leftmost, rightmost, topmost and bottom-most unmarked
// minutiae (the first of equals each time): the triangles left-right-top and
// left-right-bottom, (twice the one + twice the other) / 2. 0 when the x or
// the y span is below 1, or no minutia is unmarked.
int64_t ExtremePointArea(const uint8_t* t);

}  // namespace zentrova
