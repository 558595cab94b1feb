#pragma once

#include <array>

#include "match/common/match_state.h"

namespace zentrova {

// For every minutia, the indices of its three nearest other minutiae.
using NearestNeighbours = std::array<std::array<int, 3>, kMaxMinutiae>;

// Chosen one after the other, each time the strictly nearest not yet chosen
// (the lowest index on equal squared distances). When fewer than three other
// minutiae exist, the missing places hold their place number (0, 1 or 2).
void NearestThree(const MatchTemplate& t, NearestNeighbours& nearest);

}  // namespace zentrova
