// Groups the kept candidates into distinct matched structures.
#pragma once

#include "match/compare/comparison_records.h"

namespace zentrova {

// Connected components of the kept candidates, joined by a shared
// second-table or first-table entry. Absorbed candidates leave the kept list,
// so it ends with the leaders (groups.leaders of them). Each group's best
// candidate (the last of the highest similarity) goes to groups.best and its
// similarity into groups.leader_sum, except for the 500th group, which ends
// the grouping without being added.
void GroupCandidates(const WindowCandidates& window, KeptCandidates& kept, CandidateGroups& groups);

}  // namespace zentrova
