// The overlap phase: the candidates inside both prints' common area, and
// those whose pairs lie where the transform puts them.
#pragma once

#include <array>
#include <cstdint>

#include "match/compare/comparison_records.h"

namespace zentrova {

// Keeps only the minutiae inside the overlap of the two templates' minutia
// bounding boxes, widened by margin on every side (bounds included), and
// brings the pair tables, the candidates (a dropped one gets s or t = -1) and
// the kept list up to date. Boxes that do not overlap strictly on both axes
// leave everything as it is. When a template keeps no minutia, it is left
// empty and the crop stops there.
void CropToCommonBox(std::array<PairCandidate, kMaxCandidates>& candidates,
                     std::array<int32_t, kMaxKept>& kept, int candidate_count, int& kept_count,
                     MatchTemplate& first, MatchTemplate& second, PairTable& first_table,
                     PairTable& second_table, int margin);

// Whether a candidate's minutiae lie where the estimated transform puts them.

// max(400, 12 x min(ridge spacing of first, of second, 50)).
int PositionTolerance(const MatchTemplate& first, const MatchTemplate& second);

// True when both minutia pairs of the candidate (first template aligned)
// agree on each axis within the tolerance allowed at the first minutia's
// distance from the reference point (cx, cy).
bool CheckPairPositions(const PairCandidate& candidate, const PairTable& second_table,
                        const PairTable& first_table, const MatchTemplate& second,
                        const MatchTemplate& first, int cx, int cy, int p);

// The phase: when crop is set, only the minutiae inside both prints' common
// box stay (CropToCommonBox, margin 13); then every kept candidate that fails
// the position check leaves the kept list. Sets kept.after_crop (the count
// after the crop) and alignment.position_tolerance. False when no kept
// candidate is left.
bool KeepOverlapping(bool crop, WorkingTemplates& templates, PairTables& tables,
                     WindowCandidates& window, KeptCandidates& kept, Alignment& alignment);

}  // namespace zentrova
