// Marks the minutiae outside every matched structure.
#pragma once

#include "match/common/match_state.h"

namespace zentrova {

// Sets direction -1 on every minutia of the first template that belongs to
// no group's best first-table pair, and likewise in the second template
// against the groups' best second-table pairs.
void MarkUnmatchedMinutiae(MatchState& s);

}  // namespace zentrova
