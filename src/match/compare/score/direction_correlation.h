#pragma once

#include "match/compare/comparison_records.h"

namespace zentrova {

// How well the local mean minutia directions of two aligned templates agree
// around the first template's minutiae: about 100 times the absolute
// correlation of the two local means, 0..100, or 0 when it cannot be computed.
// first_copy carries binary directions, second_copy whole degrees.
int DirectionCorrelation(const MatchTemplate& first_copy, const MatchTemplate& second_copy);

}  // namespace zentrova
