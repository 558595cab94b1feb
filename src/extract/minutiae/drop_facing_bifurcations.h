#pragma once

#include "extract/extract_types.h"
#include "extract/minutiae/ridge_trace.h"
#include "image/row_image.h"

namespace zentrova {

// Mark of an entry to be dropped: a facing bifurcation, or near the border.
inline constexpr int16_t kDroppedMinutia = -555;

// Marks both bifurcations of every pair that point at each other (within 28
// degrees of opposite) and are joined on an arm of the first one. The
// skeleton is left as it came in.
void DropFacingBifurcations(MinutiaList& list, RowImage& skeleton);

// 1 when the second bifurcation lies on one of the two arms of the first
// one's fork, or when a branch of the first one is too short to tell; 0 when
// it lies on the stem or on no branch. The skeleton is left as it came in.
int JoinedOnArm(RowImage& skeleton, SkeletonPoint first, SkeletonPoint second);

}  // namespace zentrova
