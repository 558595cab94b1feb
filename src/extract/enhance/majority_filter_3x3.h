#pragma once

#include "image/row_image.h"
#include "image/workspace.h"

namespace zentrova {

// 3 x 3 majority vote on the ridge map, in place: an inner pixel becomes white
// (255) when its block, as it was before the pass, sums to at least 1152 (five
// or more white pixels of a black-and-white block) and black (0) otherwise;
// then the image border is made white. Forces gray pixels to 0 or 255 too.
// When the workspace has no room the image is left unchanged, border included.
void MajorityFilter3x3(RowImage& ridge_map, Workspace& workspace);

}  // namespace zentrova
