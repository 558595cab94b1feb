#pragma once

#include "match/compare/comparison_records.h"

namespace zentrova {

// Checks the corresponding pairs (minutia k of both templates; first template
// aligned, binary directions; second in whole degrees) for agreeing local
// distances and for mutual support of their positions. Returns true when
// enough pairs are well supported; false always for 4 pairs or fewer.
// (cx, cy) is the reference point, p the position tolerance.
bool CheckLocalDistances(const MatchTemplate& first, const MatchTemplate& second, int cx, int cy,
                         int p);

}  // namespace zentrova
