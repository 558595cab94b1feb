// The shift that carries the turned first template onto the second.
#pragma once

#include <array>
#include <cstdint>

#include "match/common/match_state.h"

namespace zentrova {

// Smooths histogram in place (10-bin box, zero near the ends) and returns the
// weighted mean shift, -500..499, of the bins around the peak that hold more
// than two thirds of it; 0 when none does.
int ShiftPeak(std::array<int32_t, kShiftBins>& histogram);

// Moves the first template's minutiae and singular points, and the reference
// point, by (s.shiftX, s.shiftY).
void MoveFirstTemplate(MatchState& s);

}  // namespace zentrova
