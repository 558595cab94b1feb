// The score of a comparison from its grouped correspondences: the sum of the
// group leaders' similarities, normalised and then corrected step by step.
#pragma once

#include "match/compare/comparison_records.h"
#include "match/compare/score_breakdown.h"

namespace zentrova {

// Scores the marked working templates against the inputs; score 0 when the
// comparison gives up on the way (stop says where). The working templates
// are rewritten to their corresponding pairs and the copies thinned by the
// crowding check.
ScoreTerms FinalScore(const MatchRequest& request, ScoreInputs& in, const Alignment& alignment,
                      WorkingTemplates& templates);

}  // namespace zentrova
