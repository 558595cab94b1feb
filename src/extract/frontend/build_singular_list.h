// The front end's singular points: touching singular blocks grouped, one
// point per group where the pixel orientation field disagrees most with
// itself, each with its opening direction.
#pragma once

#include "extract/extract_types.h"
#include "image/row_image.h"

namespace zentrova {

// How much the codes of the 5 x 5 window around (x, y) differ from the code
// at (x, y); 0 within two pixels of the border and where (x, y) has no
// direction.
int OrientationDisagreement(int x, int y, const RowImage& orientation);

// OrientationDisagreement of the `count` pixels of row y from column first
// on, into values[0 ..]; sixteen pixels side by side wherever they all lie
// off the two outermost rows and columns.
void RowDisagreements(const RowImage& orientation, int y, int first, int count, int* values);

// Appends one point per group of same-typed singular blocks to `points`.
// Every block's type is set to 0 as it joins a group.
void BuildSingularList(SingularList& points, SingularBlockList& blocks,
                       const RowImage& orientation);

}  // namespace zentrova
