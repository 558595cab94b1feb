// Singular points in the score: how the two templates' singular points
// agree once aligned, and the penalties for disagreeing ones.
#pragma once

#include "match/compare/comparison_records.h"

namespace zentrova {

// Whether the singular points of the aligned first template (binary
// directions) agree with those of the second (whole degrees). Returns a signed
// measure g and sets flag to 1 when a pair of points agrees (the caller starts
// it at 0). (cx, cy) is the reference point, p the position tolerance.
int CompareSingularPoints(const MatchTemplate& first, const MatchTemplate& second, int& flag,
                          int cx, int cy, int p);

// Penalty (0 or less) for the score e from the singular-point comparison g and
// its agreement flag, depending on how many singular points, with and without
// directions, the two templates carry.
int SingularPenalty(const MatchTemplate& first, const MatchTemplate& second, int flag, int g,
                    int e);

// Charges a singular point of either template that lies well inside the other
// template's minutia area with no singular point of its kind nearby: returns
// -20..0 (minus the largest charge).
int SingularProximityPenalty(const MatchTemplate& first, const MatchTemplate& second);

}  // namespace zentrova
