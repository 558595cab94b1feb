// The alignment phase: the rotation that carries the first template onto the
// second (from the window candidates' votes), the candidates consistent with
// it and their shift votes, and the shift.
#pragma once

#include <array>
#include <cstdint>

#include "match/compare/comparison_records.h"

namespace zentrova {

// Smooths histogram in place, takes the weighted mean around its peak as the
// rotation (binary, written to rotation; 246 when no bin stands out) and
// turns the first template about (cx, cy): minutiae, singular points and the
// line directions of first_table. Singular directions become binary angles.
// Returns the rotation in whole degrees.
int EstimateRotation(int cx, int cy, std::array<int32_t, kRotationBins>& histogram,
                     PairTable& first_table, MatchTemplate& first, int& rotation);

// The two halves of EstimateRotation, for a caller that looks at the
// rotation before turning anything: the rotation (binary) of a histogram,
// which is smoothed in place, and the turn by it; TurnFirstTemplate returns
// the rotation in whole degrees.
int RotationOfVotes(std::array<int32_t, kRotationBins>& histogram);
int TurnFirstTemplate(int cx, int cy, int rotation, PairTable& first_table, MatchTemplate& first);

// Candidates whose pair lines agree with the estimated rotation.

// Keeps (in kept, by number) the window candidates whose turned first-table
// line direction lies within 10 of the second-table one, lets each vote for
// the shift in alignment, and sums the best similarity of every run of kept
// candidates with the same second-table entry into alignment.rotation_sum.
// The candidate that fills the kept list votes and stays but is left out of
// the sum.
void KeepRotationConsistent(const WorkingTemplates& templates, const PairTables& tables,
                            const WindowCandidates& window, KeptCandidates& kept,
                            Alignment& alignment);

// The rotation_sum KeepRotationConsistent would give once the first table is
// turned by rotation (binary), from the table not yet turned, for a
// candidate list that holds the candidates of each second-table entry
// together (as the window search makes it); nothing else is touched. Lets
// a comparison whose sum stays below its threshold end before anything is
// turned or voted.
int RotationConsistentSum(const PairTables& tables, const WindowCandidates& window, int rotation);

// Shift votes of one candidate pair on the turned first template.

// Adds the candidate's similarity to the x and y bins of the mean offset of
// its two minutia pairs (bin = offset + 500), when the similarity is
// positive, the two offsets agree within 12 on each axis and every offset is
// below 500 in size.
void VoteShift(const PairCandidate& candidate, const PairTable& second_table,
               const PairTable& first_table, const MatchTemplate& first,
               const MatchTemplate& second, std::array<int32_t, kShiftBins>& x_histogram,
               std::array<int32_t, kShiftBins>& y_histogram);

// The shift that carries the turned first template onto the second.

// Smooths histogram in place (10-bin box, zero near the ends) and returns the
// weighted mean shift, -500..499, of the bins around the peak that hold more
// than two thirds of it; 0 when none does.
int ShiftPeak(std::array<int32_t, kShiftBins>& histogram);

// Moves the first template's minutiae and singular points, and the reference
// point, by the alignment's shift.
void MoveFirstTemplate(const Alignment& alignment, WorkingTemplates& templates);

}  // namespace zentrova
