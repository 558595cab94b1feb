// Candidates whose pair lines agree with the estimated rotation.
#pragma once

#include "match/common/match_state.h"

namespace zentrova {

// Keeps (in s.kept, by number) the candidates whose turned first-table line
// direction lies within 10 of the second-table one, lets each vote for the
// shift, and sums the best similarity of every run of kept candidates with
// the same second-table entry into s.secondSum. The candidate that fills the
// kept list votes and stays but is left out of the sum.
void KeepRotationConsistent(MatchState& s);

// The s.secondSum KeepRotationConsistent would give once the first table is
// turned by rotation (binary), from the table not yet turned, for a
// candidate list that holds the candidates of each second-table entry
// together (as the window search makes it); nothing else is touched. Lets
// a comparison whose sum stays below its threshold end before anything is
// turned or voted.
int RotationConsistentSum(const MatchState& s, int rotation);

}  // namespace zentrova
