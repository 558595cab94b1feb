#pragma once

#include "match/common/match_state.h"

namespace zentrova {

// The number of minutiae of moved that have a minutia of other within
// squared distance 169 whose direction differs by at most 10 degrees
// (circular over the full turn). Both templates carry whole degrees.
int CountAlignedMinutiae(const MatchTemplate& moved, const MatchTemplate& other);

}  // namespace zentrova
