#pragma once

#include "match/common/match_template.h"

namespace zentrova {

// Carries a template onto another by a correspondence record's transform:
// every minutia and singular point is turned about (cx, cy) by rotation whole
// degrees (0..359) and then moved by (dx, dy). Directions get the rotation
// added and lose 360 once when that reaches 360; a singular point without a
// direction (negative) keeps it.
void TransformByCorrespondence(MatchTemplate& t, int rotation, int cx, int cy, int dx, int dy);

}  // namespace zentrova
