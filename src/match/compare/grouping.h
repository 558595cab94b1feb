// The grouping phase: the kept candidates grouped into distinct matched
// structures, the minutiae outside every structure marked, and the
// correspondence record of the correspondence mode.
#pragma once

#include "match/compare/comparison_records.h"

namespace zentrova {

// Connected components of the kept candidates, joined by a shared
// second-table or first-table entry. Absorbed candidates leave the kept list,
// so it ends with the leaders (groups.leaders of them). Each group's best
// candidate (the last of the highest similarity) goes to groups.best and its
// similarity into groups.leader_sum, except for the 500th group, which ends
// the grouping without being added.
void GroupCandidates(const WindowCandidates& window, KeptCandidates& kept, CandidateGroups& groups);

// Marks the minutiae outside every matched structure.

// Sets direction -1 on every minutia of the first template that belongs to
// no group's best first-table pair, and likewise in the second template
// against the groups' best second-table pairs.
void MarkUnmatchedMinutiae(const PairTables& tables, const CandidateGroups& groups,
                           WorkingTemplates& templates);

// The correspondence record of the correspondence mode.

// Lists, for each leader in kept-list order, the two minutia pairings of its
// candidate (first minutiae, then second minutiae), skipping any whose
// minutia is already listed on either side; then the rotation in degrees, the
// shift and the rotation centre (reference point before the shift).
void FillCorrespondence(const WorkingTemplates& templates, const PairTables& tables,
                        const WindowCandidates& window, const KeptCandidates& kept,
                        const Alignment& alignment, MatchCorrespondence& record);

}  // namespace zentrova
