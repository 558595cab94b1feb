#pragma once

#include "match/common/match_state.h"

namespace zentrova {

// Pairs the unmarked minutiae of the aligned first template (binary
// directions) one to one with those of the second (whole degrees), greedily in
// the first template's order, and counts the pairs whose nearest neighbours
// (taken in the unmarked copies) correspond too. Rewrites both templates so
// that minutia k of each is the k-th pair, taken from the copies; count gets
// the number of pairs. Returns the number of confirmed pairs. (cx, cy) is the
// reference point, p the position tolerance.
int MatchNeighbourhoods(MatchTemplate& first, MatchTemplate& second, const MatchTemplate& firstCopy,
                        const MatchTemplate& secondCopy, int cx, int cy, int& count, int p);

}  // namespace zentrova
