#pragma once

#include <cstdint>

namespace zentrova {

// Pairs the unmarked minutiae of the aligned first template (1/256-turn
// directions) one to one with those of the second (whole degrees), greedily in
// the first template's order, and counts the pairs whose nearest neighbours
// (taken in the unmarked copies) correspond too. Rewrites both templates so
// that minutia k of each is the k-th pair, taken from the copies; count gets
// the number of pairs. Returns the number of confirmed pairs. (cx, cy) is the
// reference point, p the position tolerance.
int MatchNeighbourhoods(uint8_t* first, uint8_t* second, const uint8_t* firstCopy,
                        const uint8_t* secondCopy, int cx, int cy, int& count, int p);

}  // namespace zentrova
