// Small neighbourhood operations on row images: window means clipped to the
// image, the median of a pixel's eight neighbours, a contrast measure of the
// image centre and a point-in-ellipse test.
#pragma once

#include "image/row_image.h"
#include "image/workspace.h"

namespace zentrova {

// Every pixel becomes the truncated mean of its 3 x 3 neighbourhood clipped
// to the image (9 pixels inside, 6 on an edge, 4 in a corner), computed from
// the image as it was. Left unchanged when the workspace has no room.
void Mean3x3(RowImage& image, Workspace& workspace);

// Every pixel becomes the truncated mean of the (2r+1) x (2r+1) window centred
// on it, clipped to the image (divisor: the pixels inside the clipped window),
// computed from the image as it was. The cost per pixel does not depend on r.
// A radius of 0 or less leaves the image as it is; so does a workspace with
// no room.
void BoxMean(RowImage& image, int radius, Workspace& workspace);

// (4th + 5th) / 2 of the eight neighbours of (x, y) sorted ascending. The
// point must lie at least one pixel inside every edge; any other point
// gives 0.
int NeighbourMedian(const RowImage& image, int y, int x);

// Spread of the neighbour medians over rows 64..H-65 and columns 64..W-65:
// with lo and hi the smallest and largest median, a = lo + (hi - lo) / 10,
// b = hi - (hi - a) / 10, the result is b - a. 0 when the image has no such
// centre.
int ContrastSpread(const RowImage& image);

// 1 when (x, y) lies inside or on the axis-parallel ellipse centred on
// (W / 2, H / 2) with half-axes W / 2 - margin and H / 2 - margin, else 0;
// always 0 for x >= W or y >= H. Exact for every int argument.
int InsideEllipse(int x, int y, int width, int height, int margin);

}  // namespace zentrova
