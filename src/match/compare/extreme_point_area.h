#pragma once

#include <cstdint>

#include "match/common/match_state.h"

namespace zentrova {

// Area spanned by the leftmost, rightmost, topmost and bottom-most unmarked
// minutiae (the first of equals each time): (twice the area of triangle
// left-right-top + twice that of left-right-bottom) / 2. 0 when the x or the y
// span is below 1, or no minutia is unmarked.
int64_t ExtremePointArea(const MatchTemplate& t);

}  // namespace zentrova
