// The score of a comparison from its grouped correspondences: the sum of the
// group leaders' similarities, normalised and then corrected step by step.
#pragma once

#include <array>
#include <cstdint>

#include "match/compare/comparison_records.h"
#include "match/compare/score/score_breakdown.h"

namespace zentrova {

// Scores the marked working templates against the inputs; score 0 when the
// comparison gives up on the way (stop says where). The working templates
// are rewritten to their corresponding pairs and the copies thinned by the
// crowding check.
ScoreTerms FinalScore(const MatchRequest& request, ScoreInputs& in, const Alignment& alignment,
                      WorkingTemplates& templates);

// How sharply the smoothed shift histograms peak.

// For each axis: 10 x the peak value / the width of the run of positive bins
// around the first highest bin. Both are 0 when the histograms together hold
// a negative value, a value above 2000 or a range below 20; an axis without a
// positive value has sharpness 0.
void PeakSharpness(const std::array<int32_t, kShiftBins>& x_histogram,
                   const std::array<int32_t, kShiftBins>& y_histogram, int& x_sharpness,
                   int& y_sharpness);

}  // namespace zentrova
