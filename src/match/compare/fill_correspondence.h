// The correspondence record of the correspondence mode.
#pragma once

#include "match/common/match_state.h"

namespace zentrova {

// Lists, for each leader in kept-list order, the two minutia pairings of its
// candidate (first minutiae, then second minutiae), skipping any whose
// minutia is already listed on either side; then the rotation in degrees, the
// shift and the rotation centre (reference point before the shift).
void FillCorrespondence(const MatchState& s, MatchCorrespondence& record);

}  // namespace zentrova
