#pragma once

#include <array>
#include <cstdint>

#include "match/common/match_state.h"

namespace zentrova {

// Keeps only the minutiae inside the overlap of the two templates' minutia
// bounding boxes, widened by margin on every side (bounds included), and
// brings the pair tables, the candidates (a dropped one gets s or t = -1) and
// the kept list up to date. Boxes that do not overlap strictly on both axes
// leave everything as it is. When a template keeps no minutia, it is left
// empty and the crop stops there.
void CropToCommonBox(std::array<PairCandidate, kMaxCandidates>& candidates,
                     std::array<int32_t, kMaxKept>& kept, int candidateCount, int& keptCount,
                     MatchTemplate& first, MatchTemplate& second, PairTable& firstTable,
                     PairTable& secondTable, int margin);

}  // namespace zentrova
