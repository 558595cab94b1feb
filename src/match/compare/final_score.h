// The score of a comparison from its grouped correspondences: the sum of the
// group leaders' similarities, normalised and then corrected step by step.
#pragma once

#include "match/common/match_state.h"

namespace zentrova {

// Scores the state after grouping and marking (s.firstCopy and s.secondCopy
// hold the templates as they were before marking). 0 when the comparison
// gives up on the way; the working templates are rewritten to their
// corresponding pairs.
int FinalScore(MatchState& s);

// A quarter off: every reduction of the score.
inline int64_t ThreeQuarters(int64_t score) {
  return score * 3 / 4;
}

}  // namespace zentrova
