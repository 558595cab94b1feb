#pragma once

#include "match/common/match_state.h"

namespace zentrova {

// Charges a singular point of either template that lies well inside the other
// template's minutia area with no singular point of its kind nearby: returns
// -20..0 (minus the largest charge).
int SingularProximityPenalty(const MatchTemplate& first, const MatchTemplate& second);

}  // namespace zentrova
