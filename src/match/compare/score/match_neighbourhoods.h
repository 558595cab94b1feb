// Refinement by neighbourhoods: corresponding minutiae confirmed by their
// three nearest neighbours.
#pragma once

#include <array>

#include "match/compare/comparison_records.h"

namespace zentrova {

// Pairs the unmarked minutiae of the aligned first template (binary
// directions) one to one with those of the second (whole degrees), greedily in
// the first template's order, and counts the pairs whose nearest neighbours
// (taken in the unmarked copies) correspond too. Rewrites both templates so
// that minutia k of each is the k-th pair, taken from the copies; count gets
// the number of pairs. Returns the number of confirmed pairs. (cx, cy) is the
// reference point, p the position tolerance.
int MatchNeighbourhoods(MatchTemplate& first, MatchTemplate& second,
                        const MatchTemplate& first_copy, const MatchTemplate& second_copy, int cx,
                        int cy, int& count, int p);

// For every minutia, the indices of its three nearest other minutiae.
using NearestNeighbours = std::array<std::array<int, 3>, kMaxMinutiae>;

// Chosen one after the other, each time the strictly nearest not yet chosen
// (the lowest index on equal squared distances). When fewer than three other
// minutiae exist, the missing places hold their place number (0, 1 or 2).
void NearestThree(const MatchTemplate& t, NearestNeighbours& nearest);

}  // namespace zentrova
