#pragma once

#include "image/row_image.h"
#include "image/workspace.h"

namespace zentrova {

// Blackens the small white specks inside ridges: every 4-connected white
// region of at most 32 pixels, started from a white foreground pixel, that
// neither reaches the image border nor continues above its first row becomes
// black (0). Larger regions are left white. The fill may run through
// background pixels, which WhitenBackground whitens again afterwards.
void FillWhiteIslands(const RowImage& orientation, RowImage& ridge_map, Workspace& workspace);

}  // namespace zentrova
