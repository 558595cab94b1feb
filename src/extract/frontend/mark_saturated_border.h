// Marks as background the saturated margins of a capture: runs of pure black
// or pure white reaching in from the image edges, with a safety margin.
#pragma once

#include "image/row_image.h"

namespace zentrova {

// How far in from the edges the extraction looks for saturated margins.
struct MarkSaturatedBorderParameters {
  int reach = 32;  // steps scanned in from each end of a row or column
};

// Scans every row from both ends and every column from top and bottom, at
// most `reach` steps each, and sets the counted edge pixels of `orientation`
// to the background value.
void MarkSaturatedBorder(const RowImage& gray, RowImage& orientation,
                         const MarkSaturatedBorderParameters& parameters);

}  // namespace zentrova
