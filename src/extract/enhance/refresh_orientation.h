#pragma once

#include "extract/extract_types.h"
#include "image/row_image.h"
#include "image/workspace.h"

namespace zentrova {

// Smoothing level 0..7 of a pixel whose direction coherence is f (0..255,
// small = clear direction): with f' = min(f, upper) and
// N = span x (f' - lower) (0 when f' < lower), the level rises from `base` by
// one for each of N, N - step, N - 2 step, ... that is at least step / 2,
// where step = upper - lower.
int SmoothingLevel(int coherence, int upper, int lower, int base, int span);

// The direction window and the SmoothingLevel rule of the refresh.
struct RefreshOrientationParameters {
  // Half-width of the direction window, (2 half + 1) squared.
  int half = 12;
  // The arguments of SmoothingLevel: coherences clip at `upper`, levels
  // count up from `base` at `lower`, and `span` sets how fast they climb.
  int upper = 30;
  int lower = 20;
  int base = 0;
  int span = 4;
};

// Re-estimates every pixel's direction from the difference sums of the
// (2 half + 1)-square window of the gray image around it, foreground and
// background alike:
// - the orientation byte's low seven bits get the new code (bit 7 is kept);
// - the flat-region image is set to 1 where the four directional energies are
//   nearly equal (it is never cleared);
// - the density byte's low three bits are cleared and, at a foreground pixel
//   not within distance 16 of a point of `singular`, receive SmoothingLevel of
//   the direction's coherence.
// The gray image is only read.
void RefreshOrientation(const RowImage& gray, RowImage& density, RowImage& orientation,
                        const SingularList& singular,
                        const RefreshOrientationParameters& parameters, RowImage& flat,
                        Workspace& workspace);

}  // namespace zentrova
