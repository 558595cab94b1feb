// The crowding check of a candidate's verification: whether the
// corresponding minutiae crowd into a small part of either print, measured by
// their extent and the area of their extreme points.
#pragma once

#include <cstdint>

#include "match/compare/comparison_records.h"

namespace zentrova {

// Looks for crowded and inconsistent corresponding pairs (minutia k of both
// templates), marks them with -1 in both templates and judges whether enough
// well-spread pairs remain. Thins the two copies to their common minutia area
// first. Returns true to pass; sets crowded_flag (the caller starts it at 0)
// when it fails because too few pairs are left for the size of the copies.
bool CheckCrowding(MatchTemplate& first, MatchTemplate& second, MatchTemplate& first_copy,
                   MatchTemplate& second_copy, bool prealigned, int& crowded_flag);

// Area of the bounding box of the unmarked minutiae, enlarged by margin on
// every side: (max x - min x + 2 margin) x (max y - min y + 2 margin). With no
// unmarked minutia the box runs from 10000 down to -10000 on both axes.
int64_t ExtentArea(const MatchTemplate& t, int margin);

// Area spanned by the leftmost, rightmost, topmost and bottom-most unmarked
// minutiae (the first of equals each time): (twice the area of triangle
// left-right-top + twice that of left-right-bottom) / 2. 0 when the x or the y
// span is below 1, or no minutia is unmarked.
int64_t ExtremePointArea(const MatchTemplate& t);

}  // namespace zentrova
