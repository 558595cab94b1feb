#pragma once

#include "match/common/match_state.h"

namespace zentrova {

// Penalty (0 or less) for the score e from the singular-point comparison g and
// its agreement flag, depending on how many singular points, with and without
// directions, the two templates carry.
int SingularPenalty(const MatchTemplate& first, const MatchTemplate& second, int flag, int g,
                    int e);

}  // namespace zentrova
