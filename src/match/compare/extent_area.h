#pragma once

#include <cstdint>

#include "match/common/match_state.h"

namespace zentrova {

// Area of the bounding box of the unmarked minutiae, enlarged by margin on
// every side: (max x - min x + 2 margin) x (max y - min y + 2 margin). With no
// unmarked minutia the box runs from 10000 down to -10000 on both axes.
int64_t ExtentArea(const MatchTemplate& t, int margin);

}  // namespace zentrova
