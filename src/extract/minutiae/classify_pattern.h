#pragma once

#include <cstdint>

#include "image/row_image.h"
#include "image/workspace.h"
#include "template/feature_template.h"

namespace zentrova {

// The template's pattern class from the ridges that pass in front of each
// core: 1 when both traces turn around the core and come back, 2 when they
// leave on opposite sides, 3 or 4 when they leave on the same side (checked
// against the run of the ridge where they end), 0 when undecided. Reads the
// singular points and minutiae already in the template value, the skeleton (0 ridge,
// 255 elsewhere; traced on a private copy) and the background bit of the
// orientation image.
int ClassifyPattern(const FeatureTemplate& feature, const RowImage& skeleton,
                    const RowImage& orientation, Workspace& workspace);

// 1 if a minutia of the template (within its count) lies exactly at (x, y).
int AtMinutia(int x, int y, const FeatureTemplate& feature);

}  // namespace zentrova
