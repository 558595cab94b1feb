// Directions for the ridge endings whose ridge ends or forks again within
// the 20 steps the detection traces: the template path drops them, the
// whole-finger record keeps those with a ridge long enough to point along.
#pragma once

#include "extract/extract_types.h"
#include "image/row_image.h"

namespace zentrova {

struct ShortEndingParameters {
  // The fewest steps a ridge must run from the ending to give a direction.
  int min_steps = 10;
};

// Every ending of the list marked as having no reliable direction whose
// ridge runs at least min_steps of the detection's 20-step trace gets the
// direction from the trace's end towards the ending, as the detection
// gives a full trace. The skeleton is left as it came in.
void ShortEndingDirections(MinutiaList& list, RowImage& skeleton,
                           const ShortEndingParameters& parameters = {});

}  // namespace zentrova
