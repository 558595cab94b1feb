#pragma once

#include "match/match_state.h"

namespace zentrova {

// Lowers or raises *score step by step from the number of confirmed
// correspondences, the local-distance check, the singular-point comparison and
// the crowding check, on templates rewritten to their corresponding pairs.
// above: the score had risen above the base score (kept for the record); n:
// the second pair table's entry count; sb: the base score; t: the threshold;
// prealigned: the singular-point pre-alignment succeeded; doubled: the sum was
// doubled for the score. The copies are thinned on the way.
void VerifyCandidate(MatchTemplate& first, MatchTemplate& second, MatchTemplate& firstCopy,
                     MatchTemplate& secondCopy, int above, int confirmed, int cx, int cy, int p,
                     int n, int sb, int t, int* score, bool prealigned, bool doubled);

}  // namespace zentrova
