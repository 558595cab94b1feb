#pragma once

#include "match/common/match_state.h"

namespace zentrova {

// Whether the singular points of the aligned first template (binary
// directions) agree with those of the second (whole degrees). Returns a signed
// measure g and sets flag to 1 when a pair of points agrees (the caller starts
// it at 0). (cx, cy) is the reference point, p the position tolerance.
int CompareSingularPoints(const MatchTemplate& first, const MatchTemplate& second, int& flag,
                          int cx, int cy, int p);

}  // namespace zentrova
