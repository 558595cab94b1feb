#pragma once

#include "template/feature_template.h"

namespace zentrova {

// Reorders the template's minutiae so that those nearest the print's centre
// come first: the mean of the cores (singular points with a direction), or
// the minutiae's own centroid when there is no core. An exchange sort on the
// squared distance; equal keys are never exchanged directly. Count and every
// other field stay.
void SortMinutiaeByCentre(FeatureTemplate& feature);

}  // namespace zentrova
