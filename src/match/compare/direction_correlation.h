#pragma once

#include "match/common/match_state.h"

namespace zentrova {

// How well the local mean minutia directions of two aligned templates agree
// around the first template's minutiae: about 100 times the absolute
// correlation of the two local means, 0..100, or 0 when it cannot be computed.
// firstCopy carries binary directions, secondCopy whole degrees.
int DirectionCorrelation(const MatchTemplate& firstCopy, const MatchTemplate& secondCopy);

}  // namespace zentrova
