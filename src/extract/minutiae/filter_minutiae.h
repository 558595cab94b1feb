#pragma once

#include "extract/extract_types.h"
#include "image/row_image.h"

namespace zentrova {

// Direction marks set by the filter (the border rule uses -555).
inline constexpr int16_t kCrowdedMinutia = -15;
inline constexpr int16_t kClosePairMinutia = -45;
inline constexpr int16_t kNearBackgroundMinutia = -25;

// Marks minutiae that are crowded, that form implausible close pairs, that
// lie near the background or a singular point of the front end, or that lie
// near the image border. Each rule sees the marks of the rules before it.
void FilterMinutiae(MinutiaList& list, const RowImage& orientation,
                    const SingularList& singular_points);

}  // namespace zentrova
