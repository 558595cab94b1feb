// Shift votes of one candidate pair on the turned first template.
#pragma once

#include <array>
#include <cstdint>

#include "match/common/match_state.h"

namespace zentrova {

// Adds the candidate's similarity to the x and y bins of the mean offset of
// its two minutia pairs (bin = offset + 500), when the similarity is
// positive, the two offsets agree within 12 on each axis and every offset is
// below 500 in size.
void VoteShift(const PairCandidate& candidate, const PairTable& secondTable,
               const PairTable& firstTable, const MatchTemplate& first, const MatchTemplate& second,
               std::array<int32_t, kShiftBins>& xHistogram,
               std::array<int32_t, kShiftBins>& yHistogram);

}  // namespace zentrova
