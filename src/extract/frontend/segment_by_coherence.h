// Separates the print from the background by the share of pixels with a
// clear ridge direction around each pixel.
#pragma once

#include "extract/extract_types.h"
#include "image/row_image.h"
#include "image/workspace.h"

namespace zentrova {

// Sets the background bit of every pixel whose (2 half + 1) squared window
// holds no more than half its full size of pixels with coherence below
// `limit` (pixels outside the image count as not clear), unless a listed
// singular point lies closer than 16 pixels. Bits already set stay set.
// Without working memory no pixel is marked.
void SegmentByCoherence(const RowImage& coherence, RowImage& orientation,
                        const SingularList& points, int half, int limit, Workspace& workspace);

}  // namespace zentrova
