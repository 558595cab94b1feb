// Finds the second-table and first-table pairs that may correspond.
#pragma once

#include "match/compare/comparison_records.h"

namespace zentrova {

// For every second-table entry, compares the first-table entries whose
// first_angle lies within 10 (circularly), scanning from where the previous
// entry's window began. Fills out: the candidates, the rotation votes and
// the sum of each second-table entry's best similarity. Stops when the
// candidate list is full; the candidate that fills it counts neither for the
// best nor for the histogram.
void SearchPairWindow(const WorkingTemplates& templates, const PairTables& tables,
                      WindowCandidates& out);

}  // namespace zentrova
