// The rotation that carries the first template onto the second, from the
// votes of the candidate pairs, and the turn of the first template.
#pragma once

#include <array>
#include <cstdint>

#include "match/common/match_state.h"

namespace zentrova {

// Smooths histogram in place, takes the weighted mean around its peak as the
// rotation (binary, written to rotation; 246 when no bin stands out) and
// turns the first template about (cx, cy): minutiae, singular points and the
// line directions of firstTable. Singular directions become binary angles.
// Returns the rotation in whole degrees.
int EstimateRotation(int cx, int cy, std::array<int32_t, kRotationBins>& histogram,
                     PairTable& firstTable, MatchTemplate& first, int& rotation);

// The two halves of EstimateRotation, for a caller that looks at the
// rotation before turning anything: the rotation (binary) of a histogram,
// which is smoothed in place, and the turn by it; TurnFirstTemplate returns
// the rotation in whole degrees.
int RotationOfVotes(std::array<int32_t, kRotationBins>& histogram);
int TurnFirstTemplate(int cx, int cy, int rotation, PairTable& firstTable, MatchTemplate& first);

}  // namespace zentrova
