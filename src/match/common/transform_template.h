#pragma once

#include "match/common/match_template.h"

namespace zentrova {

// Turns every minutia and singular point about the pivot (px, py) by rot
// whole degrees (0..359) and then moves it by (dx, dy). Directions, in
// degrees, get rot added modulo 360; a singular point without a direction
// (negative) keeps it.
void TransformTemplate(MatchTemplate& t, int px, int py, int rot, int dx, int dy);

}  // namespace zentrova
