// Whether a candidate's minutiae lie where the estimated transform puts them.
#pragma once

#include "match/common/match_state.h"

namespace zentrova {

// max(400, 12 x min(ridge spacing of first, of second, 50)).
int PositionTolerance(const MatchTemplate& first, const MatchTemplate& second);

// True when both minutia pairs of the candidate (first template aligned)
// agree on each axis within the tolerance allowed at the first minutia's
// distance from the reference point (cx, cy).
bool CheckPairPositions(const PairCandidate& candidate, const PairTable& secondTable,
                        const PairTable& firstTable, const MatchTemplate& second,
                        const MatchTemplate& first, int cx, int cy, int p);

}  // namespace zentrova
