// Groups the kept candidates into distinct matched structures.
#pragma once

#include "match/common/match_state.h"

namespace zentrova {

// Connected components of the kept candidates, joined by a shared
// second-table or first-table entry. Absorbed candidates leave the kept list,
// so it ends with the leaders (s.leaders of them). Each group's best
// candidate (the last of the highest similarity) goes to s.groups and its
// similarity into s.thirdSum, except for the 500th group, which ends the
// grouping without being added.
void GroupCandidates(MatchState& s);

}  // namespace zentrova
