// Separates the print from the background by the share of pixels with a
// clear ridge direction around each pixel.
#pragma once

#include "extract/extract_types.h"
#include "image/row_image.h"
#include "image/workspace.h"

namespace zentrova {

struct SegmentByCoherenceParameters {
  // Half-width of the window, (2 half + 1) squared.
  int half = 16;
  // Pixel coherence below which a pixel counts as having a clear direction.
  int limit = 196;
};

// Sets the background bit of every pixel whose (2 half + 1) squared window
// holds no more than half its full size of pixels with coherence below
// `limit` (pixels outside the image count as not clear), unless a listed
// singular point lies closer than 16 pixels. Bits already set stay set.
// When the workspace has no room no pixel is marked.
void SegmentByCoherence(const RowImage& coherence, RowImage& orientation,
                        const SingularList& points, const SegmentByCoherenceParameters& parameters,
                        Workspace& workspace);

}  // namespace zentrova
