// Finds the second-table and first-table pairs that may correspond.
#pragma once

#include "match/common/match_state.h"

namespace zentrova {

// For every second-table entry, compares the first-table entries whose
// firstAngle lies within 10 (circularly), scanning from where the previous
// entry's window began. Fills s.candidates, s.rotationHistogram and
// s.firstSum (the sum of each second-table entry's best similarity). Stops
// when the candidate list is full; the candidate that fills it counts neither
// for the best nor for the histogram.
void SearchPairWindow(MatchState& s);

}  // namespace zentrova
