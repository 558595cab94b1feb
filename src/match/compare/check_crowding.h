#pragma once

#include "match/common/match_state.h"

namespace zentrova {

// Looks for crowded and inconsistent corresponding pairs (minutia k of both
// templates), marks them with -1 in both templates and judges whether enough
// well-spread pairs remain. Thins the two copies to their common minutia area
// first. Returns true to pass; sets crowdedFlag (the caller starts it at 0)
// when it fails because too few pairs are left for the size of the copies.
bool CheckCrowding(MatchTemplate& first, MatchTemplate& second, MatchTemplate& firstCopy,
                   MatchTemplate& secondCopy, bool prealigned, int& crowdedFlag);

}  // namespace zentrova
